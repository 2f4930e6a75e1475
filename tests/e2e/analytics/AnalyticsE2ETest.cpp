// The whole app against a real king-server over HTTPS (the build's local certificate, trusted
// through the platform's CA setting): on the "android" phone a session's analytics events reach
// the server's store with their properties and an uncaught error reaches its error reports, while
// the device's own analytics services record theirs in the data folder; on the desktop ("none")
// the analytics server still gets every event and nothing fails.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "../HeadlessApp.h"
#include "ServerHarness.h"
#include "controllers/BaseGameController.h"
#include "controllers/ErrorController.h"
#include "controllers/MobileAnalyticsController.h"
#include "device/MobileAnalytics.h"
#include "device/WebAnalytics.h"
#include "events/AppEvent.h"
#include "models/AppModel.h"
#include "runtime/Errors.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Rows of one query on the server's database, each row's columns as text.
std::vector<std::vector<std::string>> rows(const std::string& db, const std::string& query) {
    std::vector<std::vector<std::string>> out;
    sqlite3* h = nullptr;
    // Read-only, so a query can't create or change the server's file; the busy timeout waits up to
    // two seconds for a lock the server holds. A failed open or prepare gives an empty result, the
    // same as no rows, which lets callers simply poll again.
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(h, 2000);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(h, query.c_str(), -1, &st, nullptr) == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW) {
                std::vector<std::string> row;
                for (int i = 0; i < sqlite3_column_count(st); ++i) {
                    auto* t = sqlite3_column_text(st, i);
                    // SQLite's text pointer lasts until the next step, so it is copied here. A
                    // NULL column becomes an empty string, and callers can't tell the two apart.
                    row.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
                }
                out.push_back(std::move(row));
            }
            sqlite3_finalize(st);
        }
    }
    // Runs after a failed open too, since SQLite usually hands back a handle even then, and
    // closing a null one does nothing.
    sqlite3_close(h);
    return out;
}

std::vector<json> logLines(const fs::path& file) {
    std::vector<json> out;
    std::ifstream in(file);
    // Each line is a JSON document of its own. A file that can't be opened gives an empty list,
    // while a malformed line throws out of the parse.
    for (std::string line; std::getline(in, line);) out.push_back(json::parse(line));
    return out;
}

// Each test gets its own server process and data folder. The settings go in before the app is
// built, which happens later in startAndCollectTheGift, so the app starts with this server's ports
// and hosts.
class AnalyticsE2E : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(server.httpsPort(), 0) << "king-server runs without https: " << server.log();
        data = server.dir() / "data";
        fs::create_directories(data);
        const std::string host = "https://127.0.0.1:" + std::to_string(server.httpsPort());
        auto& s = runtime::Settings::global();
        s.set(runtime::Settings::DATA_FOLDER, data.string());
        s.set("gameServerPort", std::to_string(server.port()));
        s.set(MobileAnalyticsController::HOST_SETTING, host);
        s.set(ErrorController::HOST_SETTING, host);
    }
    void TearDown() override {
        // The app goes first, while its settings and the server are still there. The settings are
        // global to the process, so they are then unset to keep this test's ports and folder from
        // reaching the next one.
        app.reset();
        auto& s = runtime::Settings::global();
        for (const char* k : {runtime::Settings::DATA_FOLDER, "gameServerPort",
                              MobileAnalyticsController::HOST_SETTING, ErrorController::HOST_SETTING})
            s.unset(k);
    }

    // Frames until `done` or `seconds` of real time: the server and the HTTPS posts run beside.
    template <class F>
    bool runUntil(F done, double seconds) {
        // The limit is wall time, unlike HeadlessApp::runUntil, which counts app time. Each frame
        // advances the app by 1/60 s but sleeps just 2 ms, so app time can run ahead: a 20 s limit
        // allows at most 10,000 frames, about 167 s for the app.
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            app->step();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    void startAndCollectTheGift(const char* profile) {
        // For "android" the pieces join to {"preset": "android"}. The name goes in unescaped, so
        // it must not contain quotes.
        app = std::make_unique<e2e::HeadlessApp>(
            runtime::DeviceProfile::parse(std::string(R"({"preset": ")") + profile + "\"}"));
        ASSERT_TRUE(runUntil(
            [&] {
                // The container is null until the root view exists, and the player is null before
                // login, hence the order of these checks.
                auto* c = app->container();
                return c && c->get<AppModel>()->localPlayer &&
                       c->get<BaseGameController>("gameController")->isInLobby();
            },
            60))
            << "no login";
        auto game = app->container()->get<BaseGameController>("gameController");
        // A copy taken before the request, so that the wait below sees the increase whatever the
        // starting balance is.
        const auto money = app->container()->get<AppModel>()->localPlayer->money;
        game->dispatcher->dispatchEventWith(AppEvent::GIFT_REQ);
        ASSERT_TRUE(
            runUntil([&] { return app->container()->get<AppModel>()->localPlayer->money > money; }, 20))
            << "no gift";
    }
    std::vector<std::vector<std::string>> storedEvents() {
        return rows(server.databasePath(),
                    "SELECT event, segmentation, app_version FROM analytics_events ORDER BY id");
    }

    itest::ServerProcess server;
    fs::path data;
    std::unique_ptr<e2e::HeadlessApp> app;
};

TEST_F(AnalyticsE2E, OnAndroidASessionsEventsAndAnErrorReportReachTheServerOverHttps) {
    startAndCollectTheGift("android");
    // The app goes to the background: its session ends and what waits is posted.
    app->lifecycle.deactivate();
    ASSERT_TRUE(runUntil([&] { return !storedEvents().empty(); }, 20)) << server.log();
    auto events = storedEvents();
    // The wait ends at the first row seen, so this also checks that the session's start and login
    // stored no events of their own.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0][0], "general");
    // Comparing parsed JSON rather than text leaves spacing and key order free.
    EXPECT_EQ(json::parse(events[0][1]), json({{"action", "getGift"}}));
    EXPECT_EQ(events[0][2], "1.0.0");

    runtime::Errors::global().report(std::make_exception_ptr(std::runtime_error("e2e failure")), "e2e");
    ASSERT_TRUE(
        runUntil([&] { return !rows(server.databasePath(), "SELECT text FROM error_reports").empty(); }, 20))
        << server.log();
    // A substring search, so the stored report may hold more than the exception's message.
    EXPECT_NE(rows(server.databasePath(), "SELECT text FROM error_reports")[0][0].find("e2e failure"),
              std::string::npos);
    // Counted again once the report has been stored, so the error has already passed through the
    // app.
    EXPECT_EQ(storedEvents().size(), 1u) << "errors never reach the analytics server";

    // What the phone's own analytics services got.
    auto mobile = logLines(data / device::MobileAnalytics::FILE_NAME);
    auto web = logLines(data / device::WebAnalytics::FILE_NAME);
    // True when some line holds every given field with an equal value; further fields on the line
    // are ignored. The contains check comes first because indexing a const JSON object by a
    // missing key is undefined.
    auto has = [](const std::vector<json>& lines, const json& fields) {
        return std::any_of(lines.begin(), lines.end(), [&](const json& l) {
            for (auto it = fields.begin(); it != fields.end(); ++it)
                if (!l.contains(it.key()) || l[it.key()] != it.value()) return false;
            return true;
        });
    };
    EXPECT_TRUE(has(mobile, {{"what", "sessionStart"}}));
    EXPECT_TRUE(has(mobile, {{"what", "sessionEnd"}}));
    EXPECT_TRUE(has(mobile, {{"what", "event"}, {"event", "general"}, {"action", "getGift"}}));
    EXPECT_TRUE(has(mobile, {{"what", "error"}, {"message", "e2e failure"}}));
    // The same gift event has another shape here: the mobile log keeps action as a key with the
    // value getGift, while this one puts the property's name under action and its content under
    // value.
    EXPECT_TRUE(
        has(web, {{"what", "event"}, {"category", "general"}, {"action", "action"}, {"value", "getGift"}}));
    EXPECT_TRUE(has(web, {{"what", "exception"}, {"description", "e2e failure"}, {"fatal", "true"}}));
}

TEST_F(AnalyticsE2E, OnTheDesktopTheServerStillGetsEveryEventAndNothingElseAppears) {
    startAndCollectTheGift("none");
    // The container knows the controller by its base type, so the cast is needed to read the two
    // support flags; it gives null if another class is registered.
    auto analytics = std::dynamic_pointer_cast<MobileAnalyticsController>(
        app->container()->get<AnalyticsController>("analytics"));
    ASSERT_TRUE(analytics);
    EXPECT_FALSE(analytics->isMobileAnalyticsSupported);
    EXPECT_FALSE(analytics->isWebAnalyticsSupported);
    // No session ends here: the batch goes on the client's own time.
    ASSERT_TRUE(runUntil([&] { return !storedEvents().empty(); }, 60)) << server.log();
    EXPECT_EQ(storedEvents()[0][0], "general");
    // Checked after the event has reached the server, when a device service would have had the
    // same event to record.
    EXPECT_FALSE(fs::exists(data / device::MobileAnalytics::FILE_NAME));
    EXPECT_FALSE(fs::exists(data / device::WebAnalytics::FILE_NAME));
}

}  // namespace
