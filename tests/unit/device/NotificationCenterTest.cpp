/*
 * Drives a notification center with a hand-set wall clock, a tween manager stepped by hand and a
 * lifecycle switched by the tests, so that no test waits in real time. Every center a test opens
 * reads the same file, so opening another one plays the part of an app restart. The wall clock
 * decides what is due, while advancing the tweens gives an attached center the chance to notice
 * it. Delivered events are recorded as "type:title" strings and trace lines are collected beside
 * them.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "device/NotificationCenter.h"
#include "runtime/Log.h"
#include "tween/Manager.h"

namespace {

namespace fs = std::filesystem;
using device::LocalNotification;
using device::NotificationCenter;

struct NotificationCenterTest : ::testing::Test {
    // The sink captures this fixture, so the destructor puts the previous one back before the
    // members go.
    NotificationCenterTest() {
        dir = fs::temp_directory_path() / ("king-notif-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        previousSink = runtime::setTraceSink([this](std::string_view l) { traces.emplace_back(l); });
    }
    ~NotificationCenterTest() override {
        runtime::setTraceSink(previousSink);
        fs::remove_all(dir);
    }
    fs::path file() const { return dir / NotificationCenter::FILE_NAME; }
    // Listens to both delivery events before returning, so that even what a center delivers on
    // attach is recorded. The listeners write into the fixture, so a center must not outlive it.
    std::unique_ptr<NotificationCenter> open(bool permitted = true) {
        auto c = std::make_unique<NotificationCenter>(file(), permitted, clock);
        for (const char* type : {NotificationCenter::RECEIVED, NotificationCenter::RESUMED})
            c->on(type, [this](di::Event& e) {
                delivered.push_back(e.type + ":" + e.dataAs<LocalNotification>()->title);
            });
        return c;
    }
    // Moves only the tweens, in quarter-second steps: run(0.5) is two steps. The wall clock stays
    // where the test set it.
    void run(double seconds) {
        for (double t = 0; t < seconds; t += 0.25) tweens->advance(0.25);
    }

    // Declared first and so destroyed last, after the other members.
    tween::ScopedManager tweens;
    fs::path dir;
    runtime::TraceSink previousSink;
    std::vector<std::string> traces, delivered;
    // Shared by all centers of a test, so time does not jump back at a "restart". The due times in
    // the tests are absolute values on this clock, which starts at 1,000,000.
    std::shared_ptr<runtime::ManualWallClock> clock = std::make_shared<runtime::ManualWallClock>(1'000'000);
    runtime::Lifecycle lifecycle;
};

TEST_F(NotificationCenterTest, ScheduledNotificationsAndTheBadgeSurviveARestart) {
    {
        auto c = open();
        ASSERT_TRUE(c->requestAuthorization());
        c->schedule({0, 5'000'000, "Gift", "text", 1});
        c->schedule({1, 9'000'000, "Game", "text", 2});
        c->schedule({0, 6'000'000, "Gift again", "text", 1});  // the same id replaces
        c->setIconBadge(3);
    }
    auto c = open();
    EXPECT_TRUE(c->registered());
    EXPECT_EQ(c->iconBadge(), 3);
    // The replaced id 0 moved to the end although it is due before id 1: the list keeps the order
    // of scheduling, not of due times.
    EXPECT_EQ(c->scheduled(), (std::vector<LocalNotification>{{1, 9'000'000, "Game", "text", 2},
                                                              {0, 6'000'000, "Gift again", "text", 1}}));
    c->cancelAll();
    // Opened while the first center still exists, so the cancellation must already be in the file.
    EXPECT_TRUE(open()->scheduled().empty());
}

// Without permission, scheduling is silently ignored rather than kept for later.
TEST_F(NotificationCenterTest, ARefusalDropsWhatIsScheduled) {
    auto c = open(false);
    EXPECT_FALSE(c->requestAuthorization());
    c->schedule({0, 5'000'000, "Gift", "text", 1});
    EXPECT_TRUE(c->scheduled().empty());
}

TEST_F(NotificationCenterTest, DueInFrontIsReceivedDueInTheBackgroundOrWhileClosedIsResumed) {
    {
        auto c = open();
        c->requestAuthorization();
        c->schedule({0, 2'000'000, "closed", "", 1});
    }
    clock->set(3'000'000);  // fell due while the app was closed
    auto c = open();
    // The app is active before the center is attached, yet the notification that fell due while
    // closed still counts as resumed, not received.
    lifecycle.activate();
    c->attach(lifecycle);
    c->schedule({1, 4'000'000, "front", "", 2});
    c->schedule({2, 6'000'000, "background", "", 3});
    run(0.5);
    EXPECT_EQ(delivered, std::vector<std::string>{"appResumedFromNotification:closed"});

    // Exactly the due time of "front": a notification is due at its time, not only after it.
    clock->set(4'000'000);
    run(1.5);
    EXPECT_EQ(delivered.back(), "notificationReceived:front");
    // The badge is now the one "front" carries, the last value in its entry.
    EXPECT_EQ(c->iconBadge(), 2);

    lifecycle.deactivate();
    clock->set(6'000'000);
    run(3);
    EXPECT_EQ(delivered.size(), 2u) << "delivered while in the background";
    // No tween step follows, so the delivery must happen within activate() itself.
    lifecycle.activate();
    EXPECT_EQ(delivered.back(), "appResumedFromNotification:background");
    EXPECT_TRUE(c->scheduled().empty());
    EXPECT_TRUE(open()->scheduled().empty()) << "a delivered notification stays delivered";
}

TEST_F(NotificationCenterTest, ADamagedFileStartsEmptyWithOneTraceAndIsReplacedOnTheNextChange) {
    // Covers broken syntax, missing fields, a wrongly typed entry and a wrong top-level type. One
    // bad entry discards the whole file: "registered" is true in the third text, yet the center
    // must come up unregistered.
    const std::vector<std::string> damaged = {
        "{not json", R"({"registered": true})",
        R"({"registered": true, "badge": 1, "scheduled": [{"id": "x"}]})", R"([1, 2, 3])", ""};
    for (const auto& text : damaged) {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // open() reads it.
        std::ofstream(file(), std::ios::trunc) << text;
        traces.clear();
        auto c = open();
        EXPECT_TRUE(c->scheduled().empty()) << text;
        EXPECT_FALSE(c->registered()) << text;
        EXPECT_EQ(traces.size(), 1u) << text;
        c->requestAuthorization();
        c->schedule({0, 5'000'000, "Gift", "text", 1});
        traces.clear();
        // The reopened center finds the new entry and traces nothing, so the damaged text has been
        // replaced by a readable file.
        EXPECT_EQ(open()->scheduled().size(), 1u) << text;
        EXPECT_TRUE(traces.empty()) << text;
    }
}

}  // namespace
