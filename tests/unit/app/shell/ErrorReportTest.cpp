/*
 * Checks that errors end up as plain text posts at a local listener, at most four per reporter.
 * The frame loop catches what a step throws and hands it to the error sink, the subscribed
 * reporter turns it into a message, and the loader posts it. The loader is attached to the same
 * loop, so frames must keep running after an error for its report to go out.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "ShellTestKit.h"
#include "controllers/ErrorController.h"
#include "runtime/AppFolder.h"
#include "runtime/Errors.h"
#include "runtime/FrameLoop.h"
#include "runtime/UrlLoader.h"

namespace {

class ErrorReportFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
        ::setenv("no_proxy", "127.0.0.1,localhost", 1);
        http.serve(ErrorController::PATH, "");
        reporter = std::make_unique<ErrorController>(http.url(ErrorController::PATH), loader);
        // Connects the reporter to the sink; messages passed to logErrorMessage() don't need this.
        reporter->subscribe(errors);
        handle = loader->attach(loop);
    }
    // Runs frames until the listener has `n` reports and the loader is idle.
    bool delivered(std::size_t n) {
        // Waiting for an idle loader matters as much as the count: a report beyond the limit would
        // have arrived by then, and the exact size checks after this would catch it.
        return shelltest::pumpUntil([&] { return http.requests().size() >= n && loader->pending() == 0; },
                                    [&] {
                                        loader->wait(5);
                                        // Stepping the loop is what polls the loader here, since
                                        // it is attached as a step.
                                        loop.step(0.016);
                                    });
    }

    shelltest::HttpListener http;
    // Members are destroyed in reverse order, so the sink outlives the loop, the loader and the
    // reporter, and the loader's step handle goes first.
    runtime::Errors errors;
    runtime::FrameLoop loop{errors};
    shelltest::TempDir dir;
    std::shared_ptr<runtime::UrlLoader> loader =
        std::make_shared<runtime::UrlLoader>(runtime::AppFolder(dir.path()), errors);
    std::unique_ptr<ErrorController> reporter;
    runtime::StepHandle handle;
};

TEST_F(ErrorReportFixture, UncaughtErrorsArePostedAsRawTextFourTimesPerRun) {
    // Six frames whose steps throw: the loop hands each error to the sink the reporter hears.
    int frame = 0;
    auto step = loop.add(runtime::FramePhase::EnterFrame, [&frame](double) {
        // Throws "boom 1" to "boom 6" and then stops, so the extra frames run while waiting add no
        // errors.
        if (++frame <= 6) throw std::runtime_error("boom " + std::to_string(frame));
    });
    for (int i = 0; i < 6; ++i) loop.step(0.016);
    ASSERT_TRUE(delivered(4));
    const auto requests = http.requests();
    ASSERT_EQ(requests.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(requests[i].method, "POST");
        EXPECT_EQ(requests[i].path, "/errors/errorLogger.php");
        // Report i carries error i + 1, so the first four errors are kept in order and the last
        // two are dropped.
        EXPECT_NE(requests[i].body.find("boom " + std::to_string(i + 1)), std::string::npos)
            << requests[i].body;
        EXPECT_EQ(requests[i].body.find("="), std::string::npos);  // no form fields, the text itself
        EXPECT_EQ(requests[i].contentType.rfind("text/plain", 0), 0u);
    }
    EXPECT_EQ(reporter->reportsSent(), 4);
}

TEST_F(ErrorReportFixture, OnlyExceptionsAndDescribedFailuresCount) {
    // A thrown int has no message to report. It is ignored and doesn't use up one of the four
    // reports.
    errors.report(std::make_exception_ptr(42), "frame step input");  // not an error object
    EXPECT_EQ(reporter->reportsSent(), 0);
    errors.report(std::string("socket closed with no listener"), "server client");
    reporter->logErrorMessage("friends model: bad buddy list");
    ASSERT_TRUE(delivered(2));
    const auto requests = http.requests();
    ASSERT_EQ(requests.size(), 2u);
    // For a described failure the context comes first, then a space and the description. A
    // directly logged message is sent as it stands.
    EXPECT_EQ(requests[0].body, "server client socket closed with no listener");
    EXPECT_EQ(requests[1].body, "friends model: bad buddy list");
}

// The limit is counted per reporter object, so replacing the object starts a new count: 4 of 5
// messages go out each time, 8 in all.
TEST_F(ErrorReportFixture, ANewRunAllowsFourMore) {
    for (int i = 0; i < 5; ++i) reporter->logErrorMessage("first run");
    // The first four posts may still be pending here. They belong to the loader, so destroying the
    // old reporter doesn't cancel them.
    reporter = std::make_unique<ErrorController>(http.url(ErrorController::PATH), loader);
    for (int i = 0; i < 5; ++i) reporter->logErrorMessage("second run");
    ASSERT_TRUE(delivered(8));
    EXPECT_EQ(http.requests().size(), 8u);
}

TEST(ErrorReportHost, TheAppReportsOverHttpsOnly) {
    const std::string endpoint = ErrorController::getInstance().endpoint();
    // An empty endpoint is accepted and leaves nothing to check. Otherwise it must begin with
    // https and end with the reporter's path.
    if (!endpoint.empty()) {
        EXPECT_EQ(endpoint.rfind("https://", 0), 0u);
        EXPECT_EQ(endpoint.substr(endpoint.size() - std::string(ErrorController::PATH).size()),
                  ErrorController::PATH);
    }
}

}  // namespace
