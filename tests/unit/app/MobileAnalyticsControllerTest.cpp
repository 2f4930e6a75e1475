// The analytics fan-out: which service gets what, on devices with and without the native services.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "controllers/MobileAnalyticsController.h"
#include "runtime/Errors.h"
#include "runtime/Lifecycle.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Each test gets its own directory; the services write their logs there as one JSON object per
// line, and the tests read those lines back. The controller does not exist until a test calls
// make, because the choice of native services differs from case to case.
class MobileAnalyticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep parallel runs apart. Clearing the directory first
        // also matters because some tests call SetUp again by hand.
        dir = fs::temp_directory_path() / ("king-analytics-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        // The controller goes first, since the services it holds write into the directory removed
        // next.
        controller.reset();
        fs::remove_all(dir);
    }

    // Needs the directory from SetUp. The keys, host and tracking ids are filled in before attach
    // and postConstruct, since the tests expect start-up records such as "sessionStart" and
    // "tracker" to be in the logs by the time make returns.
    MobileAnalyticsController& make(bool mobile, bool web, bool ios = false) {
        MobileAnalyticsController::Services s{
            std::make_shared<device::MobileAnalytics>(mobile, device::AnalyticsLog(dir / "mobile.log")),
            std::make_shared<device::WebAnalytics>(web, device::AnalyticsLog(dir / "web.log")),
            std::make_shared<device::AnalyticsServerClient>(dir / "device-id"), ios};
        controller = std::make_shared<MobileAnalyticsController>(s);
        controller->ANALYTICS_SERVER_APP_KEY = std::string(40, 'a');
        // A loopback host, so an attempt at delivery stays on this machine.
        controller->ANALYTICS_SERVER_HOST = "https://127.0.0.1:1";
        controller->WEB_ANALYTICS_ID_ANDROID = "UA-1-android";
        controller->WEB_ANALYTICS_ID_IOS = "UA-1-ios";
        controller->attach(lifecycle, errors);
        controller->postConstruct();
        return *controller;
    }
    // The records of one log with `what`, in order.
    std::vector<json> lines(const char* log, const std::string& what) const {
        std::vector<json> out;
        // A log that was not created gives an empty list: the stream fails to open and getline
        // stops at once. A line that is not JSON throws from parse and fails the test.
        std::ifstream in(dir / log);
        for (std::string line; std::getline(in, line);) {
            auto j = json::parse(line);
            if (j["what"] == what) out.push_back(j);
        }
        return out;
    }
    // Reads the live queue of the current controller, so make must have run first.
    const std::deque<device::AnalyticsServerClient::Event>& server() const {
        return controller->services().server->pending();
    }

    fs::path dir;
    // These two outlive each controller: a second make within one test attaches to the same
    // lifecycle and errors. The controller is declared after them and so is destroyed before them.
    runtime::Lifecycle lifecycle;
    runtime::Errors errors;
    std::shared_ptr<MobileAnalyticsController> controller;
};

TEST_F(MobileAnalyticsTest, EveryEventReachesTheServerAndTheTrackerGetsOneEventPerProperty) {
    struct Case {
        const char* name;
        bool mobile, web;
    } devices[] = {{"no native service", false, false},
                   {"mobile only", true, false},
                   {"web only", false, true},
                   {"both", true, true}};
    for (const auto& d : devices) {
        // The framework has already run SetUp once, and it runs TearDown once more after the loop.
        // Both repeats are harmless, because resetting an empty pointer and removing a missing
        // directory do nothing.
        SetUp();
        auto& a = make(d.mobile, d.web);
        EXPECT_EQ(a.isMobileAnalyticsSupported, d.mobile) << d.name;
        EXPECT_EQ(a.isWebAnalyticsSupported, d.web) << d.name;

        a.logEvent("purchase", {{"action", "purchaseSuccess"}, {"coins", "5000"}});
        a.logEvent("purchaseItem", {{"item", "deck"}});
        // An event without properties still counts for the server and the mobile service, but
        // gives the tracker nothing to send.
        a.logEvent("general", {});

        ASSERT_EQ(server().size(), 3u) << d.name;
        EXPECT_EQ(server()[0].key, "purchase");
        EXPECT_EQ(server()[0].count, 1);
        EXPECT_EQ(server()[0].segmentation,
                  (std::map<std::string, std::string>{{"action", "purchaseSuccess"}, {"coins", "5000"}}));
        EXPECT_EQ(server()[1].key, "purchaseItem") << "the server gets it; only the tracker does not";
        EXPECT_TRUE(server()[2].segmentation.empty());

        auto tracked = lines("web.log", "event");
        if (d.web) {
            ASSERT_EQ(tracked.size(), 2u) << d.name << ": one per property of \"purchase\", none else";
            // For the tracker the event's name becomes the category, the property's name becomes
            // both action and label, and the property's text becomes the value.
            for (const auto& t : tracked) {
                EXPECT_EQ(t["category"], "purchase");
                EXPECT_EQ(t["label"], t["action"]);
            }
            EXPECT_EQ(tracked[0]["action"], "action");
            EXPECT_EQ(tracked[0]["value"], "purchaseSuccess");
            EXPECT_EQ(tracked[1]["action"], "coins");
            EXPECT_EQ(tracked[1]["value"], "5000");
        } else {
            EXPECT_TRUE(tracked.empty()) << d.name;
        }
        auto mobile = lines("mobile.log", "event");
        EXPECT_EQ(mobile.size(), d.mobile ? 3u : 0u) << d.name;
        if (d.mobile) {
            // The mobile record carries the properties as fields of its own, next to "what".
            EXPECT_EQ(mobile[0]["coins"], "5000");
        }
        TearDown();
    }
}

// Two routes lead to the same services: a direct logError, and an exception reported through the
// errors object that make attached. Each one adds a record to both logs.
TEST_F(MobileAnalyticsTest, ErrorsReachTheNativeServicesAndNeverTheServer) {
    auto& a = make(true, true);
    a.logError("extensionError", "T_NotEnoughMoney");
    errors.report(std::make_exception_ptr(std::runtime_error("boom")), "frame step tweens");
    EXPECT_TRUE(server().empty());

    auto logged = lines("mobile.log", "error");
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0]["errorId"], "extensionError");
    EXPECT_EQ(logged[0]["message"], "T_NotEnoughMoney");
    EXPECT_EQ(logged[1]["message"], "boom");
    auto exceptions = lines("web.log", "exception");
    ASSERT_EQ(exceptions.size(), 2u);
    EXPECT_EQ(exceptions[0]["description"], "T_NotEnoughMoney");
    // The flag is logged as text, so it is compared with a string and not with a JSON boolean.
    EXPECT_EQ(exceptions[0]["fatal"], "true");
    EXPECT_EQ(exceptions[0]["errorId"], "extensionError");
}

TEST_F(MobileAnalyticsTest, WithoutTheMobileServiceUncaughtErrorsGoToNoAnalytics) {
    make(false, true);
    errors.report(std::make_exception_ptr(std::runtime_error("boom")), "frame step tweens");
    // The web service is present and could take exceptions, as the test before shows, yet an
    // uncaught error is passed on only when the mobile service is there as well.
    EXPECT_TRUE(lines("web.log", "exception").empty());
    EXPECT_TRUE(server().empty());
}

TEST_F(MobileAnalyticsTest, SessionsFollowTheAppsActivationWhereTheMobileServiceIs) {
    make(true, false);
    lifecycle.activate();
    lifecycle.deactivate();
    lifecycle.activate();
    auto starts = lines("mobile.log", "sessionStart"), ends = lines("mobile.log", "sessionEnd");
    // One start from make and two from the activations give 3. The third session is still open,
    // which leaves 2 ends.
    EXPECT_EQ(starts.size(), 3u) << "one at construction, one per activation";
    EXPECT_EQ(ends.size(), 2u) << "a new session closes the one before";
    EXPECT_EQ(starts[0]["version"], "1.0.0");

    // A fresh directory for the second half; otherwise the log of the first half would still exist
    // and the last check would fail.
    TearDown();
    SetUp();
    make(false, false);
    lifecycle.deactivate();
    lifecycle.activate();
    EXPECT_FALSE(fs::exists(dir / "mobile.log"));
}

TEST_F(MobileAnalyticsTest, TheTrackerTakesThePlatformsTrackingId) {
    // The web service is the same in both passes; only the platform flag differs, so it alone
    // decides which of the two ids is used.
    for (bool ios : {false, true}) {
        SetUp();
        make(false, true, ios);
        auto trackers = lines("web.log", "tracker");
        ASSERT_EQ(trackers.size(), 1u);
        EXPECT_EQ(trackers[0]["trackingId"], ios ? "UA-1-ios" : "UA-1-android");
        EXPECT_EQ(lines("web.log", "adIdCollection").size(), 1u);
        TearDown();
    }
}

}  // namespace
