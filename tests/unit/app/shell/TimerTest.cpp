/*
 * Drives countdowns and the timer controller with a hand-moved wall clock and checks the order of
 * the events they raise. In the fixture the one-second timer decides when to look, while the wall
 * clock decides how many seconds have gone by. Countdown events and bus ticks land in one Recorder
 * list, so an assertion fixes their relative order as well as their number.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controllers/TimerController.h"
#include "di/EventBus.h"
#include "events/TimeEvent.h"
#include "models/Countdown.h"
#include "runtime/FrameLoop.h"
#include "runtime/WallClock.h"

namespace {

// Records "TYPE:seconds" of a countdown's events, and "BUS" for the timer's tick on the bus.
struct Recorder {
    std::vector<std::string> seen;
    // The listeners keep references to this recorder and to the countdown, so both must be alive
    // whenever the countdown raises an event. The value is read when the event arrives:
    // "COMPLETE:5" means that a listener still saw 5 at that moment.
    void watch(Countdown& c, const std::string& name = "") {
        for (const char* t : {TimeEvent::TICK, TimeEvent::COMPLETE, TimeEvent::RESET})
            c.on(t, [this, &c, name](di::Event& e) {
                seen.push_back(name + e.type + ":" + std::to_string(c.getSecondsRemaining()));
            });
    }
};

TEST(CountdownEvents, OrderOfSetAndReset) {
    Countdown c(2);
    Recorder r;
    r.watch(c);
    c.setSecondsRemaining(5);            // no event
    c.setSecondsRemaining(0);            // COMPLETE before the value changes
    c.setSecondsRemaining(0);            // again, although already at 0
    // The entry "RESET:0" shows that a listener still reads 0 at this point, not the 2 the
    // countdown was built with.
    c.reset();                           // RESET only
    c.setSecondsRemaining64(1LL << 40);  // kept within 32 bits
    EXPECT_EQ(c.getSecondsRemaining(), 2147483647);
    c.setSecondsRemaining64(-(1LL << 40));
    // The literal 2147483648 does not fit a 32-bit int, so the lowest value is written as a
    // subtraction that stays in int.
    EXPECT_EQ(c.getSecondsRemaining(), -2147483647 - 1);
    c.decrementBy(1);  // negative: never ticks, never complete
    EXPECT_FALSE(c.isComplete());
    EXPECT_EQ(r.seen, (std::vector<std::string>{"COMPLETE:5", "COMPLETE:0", "RESET:0"}));
}

TEST(CountdownEvents, LargeStepStopsAtZero) {
    Countdown c(3);
    Recorder r;
    r.watch(c);
    // Ten seconds off three give one TICK with the value held at 0, not -7, and then COMPLETE. The
    // further step finds the countdown at 0 and adds no entry.
    c.decrementBy(10);
    c.decrementBy(1);
    EXPECT_EQ(r.seen, (std::vector<std::string>{"TICK:0", "COMPLETE:0"}));
}

class TimerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        timer = std::make_shared<TimerController>(clock);
        timer->dispatcher = bus;
        bus->on(TimeEvent::TICK, [this](di::Event&) { r.seen.push_back("BUS"); });
    }
    // One event of the one-second timer, the wall clock having moved by `ms`.
    void second(std::int64_t ms = 1000) {
        // The clock has to move first: the timer event makes the controller look at it, and in the
        // other order the event would find no time gone by.
        clock->advance(ms);
        timer->timer().advance(1.0);
    }

    std::shared_ptr<runtime::ManualWallClock> clock =
        std::make_shared<runtime::ManualWallClock>(1700000000000);
    std::shared_ptr<di::EventBus> bus = std::make_shared<di::EventBus>();
    std::shared_ptr<TimerController> timer;
    Recorder r;
};

TEST_F(TimerFixture, ThreeSecondCountdownTicksThriceThenCompletes) {
    auto c = std::make_shared<Countdown>(3);
    r.watch(*c);
    timer->registerCountdown(c);
    timer->registerCountdown(c);  // once is enough
    // The fourth event finds the countdown at 0, so just the bus ticks. Were the second
    // registration counted, "TICK:1" would come before the first "BUS".
    for (int i = 0; i < 4; ++i) second();
    EXPECT_EQ(r.seen, (std::vector<std::string>{"TICK:2", "BUS", "TICK:1", "BUS", "TICK:0", "COMPLETE:0",
                                                "BUS", "BUS"}));
}

TEST_F(TimerFixture, SuspensionIsCaughtUpSecondBySecondBeforeTheBusTick) {
    auto turn = std::make_shared<Countdown>(100);
    auto gift = std::make_shared<Countdown>(2);
    timer->registerCountdown(turn);
    timer->registerCountdown(gift);
    Recorder g;
    g.watch(*gift, "gift ");
    bus->on(TimeEvent::TICK,
            [&](di::Event&) { g.seen.push_back("BUS turn=" + std::to_string(turn->getSecondsRemaining())); });

    // A single timer event has to make up for 40 seconds. Taking them off in one step would record
    // "gift TICK:0" without "gift TICK:1" before it.
    second(40000);  // 40 s without timer events
    EXPECT_EQ(turn->getSecondsRemaining(), 60);
    EXPECT_EQ(g.seen,
              (std::vector<std::string>{"gift TICK:1", "gift TICK:0", "gift COMPLETE:0", "BUS turn=60"}));
    EXPECT_EQ(timer->secondsApplied(), 40);
}

TEST_F(TimerFixture, EarlyEventAppliesNothingButStillTicksTheBus) {
    auto c = std::make_shared<Countdown>(10);
    timer->registerCountdown(c);
    // 999 ms make no full second, but they are not lost: the single millisecond that follows
    // completes it.
    second(999);
    EXPECT_EQ(c->getSecondsRemaining(), 10);
    second(1);     // the second completes on the wall clock
    second(1500);  // late: 2.5 s elapsed in all, two applied
    EXPECT_EQ(c->getSecondsRemaining(), 8);
    EXPECT_EQ(r.seen, (std::vector<std::string>{"BUS", "BUS", "BUS"}));

    clock->advance(-60000);  // the clock was set back: nothing until it has caught up again
    timer->tick();
    EXPECT_EQ(c->getSecondsRemaining(), 8);
}

TEST_F(TimerFixture, CountdownsDropOutWhenNobodyHoldsThem) {
    auto kept = std::make_shared<Countdown>(5);
    auto dropped = std::make_shared<Countdown>(5);
    timer->registerCountdown(kept);
    timer->registerCountdown(dropped);
    Countdown* raw = dropped.get();
    dropped.reset();
    EXPECT_FALSE(timer->isRegistered(*raw));
    // Here the countdown is still held, so it is the unregistering that keeps it at 5 while a
    // second goes by.
    timer->unregisterCountdown(kept);
    second();
    EXPECT_EQ(kept->getSecondsRemaining(), 5);
}

TEST_F(TimerFixture, ListenerMayReplaceCountdownsDuringATick) {
    auto first = std::make_shared<Countdown>(1);
    auto next = std::make_shared<Countdown>(3);
    first->on(TimeEvent::COMPLETE, [&](di::Event&) {
        timer->unregisterCountdown(first);
        timer->registerCountdown(next);
    });
    timer->registerCountdown(first);
    // The first second completes the old countdown and brings in the new one, which then loses the
    // two seconds left: 3 - 2 = 1.
    second(3000);  // the new countdown takes part in the seconds that follow
    EXPECT_EQ(next->getSecondsRemaining(), 1);
}

TEST_F(TimerFixture, YearsOfSuspensionDoNotSpin) {
    auto c = std::make_shared<Countdown>(3);
    timer->registerCountdown(c);
    // The LL suffix makes the product 64-bit, as 315,360,000,000 ms would overflow an int. The
    // same span in seconds, 315,360,000, fits.
    second(10LL * 365 * 24 * 3600 * 1000);
    EXPECT_TRUE(c->isComplete());
    EXPECT_EQ(timer->secondsApplied(), 10 * 365 * 24 * 3600);
}

TEST_F(TimerFixture, RunsOnTheFrameLoopOnceAttached) {
    runtime::FrameLoop loop;
    auto handle = timer->attach(loop);
    auto c = std::make_shared<Countdown>(5);
    timer->registerCountdown(c);
    clock->advance(2000);
    // Four frames of 0.5 s make 2.0 s, hence two bus ticks. The clock has already moved by 2000
    // ms, so the first event applies both seconds and the second none.
    loop.runFrames(4, 0.5);  // two timer events
    EXPECT_EQ(c->getSecondsRemaining(), 3);
    EXPECT_EQ(r.seen.size(), 2u);
}

}  // namespace
