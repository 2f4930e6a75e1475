/*
 * Exercises the per-frame machinery: a FrameLoop that runs registered steps phase by phase, the
 * Errors hub that takes what a step throws, Timers driven by hand or by the loop, and the activate
 * and deactivate events made from SDL window events. Time is mostly fed in by the test, as step
 * lengths, timer advances or a hand-moved clock, so expected counts and start times can be worked
 * out beforehand. One pacing test uses the loop's default clock and therefore checks only bounds
 * and the frame count.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "TestSupport.h"
#include "runtime/Errors.h"
#include "runtime/FrameLoop.h"
#include "runtime/Lifecycle.h"
#include "runtime/Timer.h"
#include "runtime/WallClock.h"

namespace {

using runtime::ErrorReport;
using runtime::FrameLoop;
using runtime::FramePhase;

class FrameLoopTest : public ::testing::Test {
  protected:
    FrameLoopTest() {
        errors.subscribe([this](const ErrorReport& r) { reports.push_back(r); });
    }
    runtime::Errors errors;
    std::vector<ErrorReport> reports;
    // The loop is built on errors, so errors is declared before it and destroyed after it.
    FrameLoop loop{errors};
    std::vector<std::string> order;
    testsupport::TraceCapture quiet;
};

TEST_F(FrameLoopTest, PhasesRunInFixedOrderWhateverTheRegistrationOrder) {
    std::vector<runtime::StepHandle> handles;
    // The list is out of phase order. Tweens appears twice to show that steps of one phase keep
    // their registration order: "tweens" before "delayedCalls".
    const std::vector<std::pair<FramePhase, std::string>> steps = {
        {FramePhase::Render, "render"},       {FramePhase::Tweens, "tweens"},
        {FramePhase::PollInput, "input"},     {FramePhase::EnterFrame, "enterFrame"},
        {FramePhase::PollHttp, "http"},       {FramePhase::Timers, "timers"},
        {FramePhase::AdvanceClock, "clock"},  {FramePhase::PollNetwork, "network"},
        {FramePhase::Tweens, "delayedCalls"},
    };
    for (auto& [phase, name] : steps) {
        handles.push_back(loop.add(phase, [this, name = name](double) { order.push_back(name); }));
    }
    loop.step(1.0 / 60);
    EXPECT_EQ(order, (std::vector<std::string>{"input", "network", "http", "clock", "timers", "tweens",
                                               "delayedCalls", "enterFrame", "render"}));
}

TEST_F(FrameLoopTest, ThrowingStepIsReportedAndTheFrameGoesOn) {
    auto a = loop.add(
        FramePhase::Tweens, [](double) { throw std::logic_error("tween target gone"); }, "tweens");
    auto b = loop.add(FramePhase::Tweens, [](double) { throw 42; });
    auto c = loop.add(FramePhase::Render, [this](double) { order.push_back("render"); });
    loop.runFrames(3, 0.016);
    EXPECT_EQ(order.size(), 3u);
    // Two throwing steps over three frames give 3 * 2 = 6 reports, and the first two come from the
    // first frame. The thrown int is not a std::exception, so its report has the kind Other.
    ASSERT_EQ(reports.size(), 6u);
    EXPECT_EQ(reports[0].kind, ErrorReport::Kind::Exception);
    EXPECT_NE(reports[0].message.find("tween target gone"), std::string::npos);
    EXPECT_NE(reports[0].message.find("logic_error"), std::string::npos);
    EXPECT_NE(reports[0].where.find("tweens"), std::string::npos);
    EXPECT_EQ(reports[1].kind, ErrorReport::Kind::Other);
}

TEST_F(FrameLoopTest, StepsRemovedOrAddedDuringAFrame) {
    runtime::StepHandle later, victim, added;
    auto first = loop.add(FramePhase::PollInput, [&](double) {
        order.push_back("first");
        // Render comes after PollInput in the same frame, so a reset here must keep the victim
        // from running at all.
        victim.reset();
        if (!added.active())
            added = loop.add(FramePhase::PollInput, [&](double) { order.push_back("added"); });
    });
    victim = loop.add(FramePhase::Render, [&](double) { order.push_back("victim"); });
    loop.step(0);
    EXPECT_EQ(order, std::vector<std::string>{"first"});
    order.clear();
    loop.step(0);
    // The step added in the first frame did not run in it, even though its phase was still in
    // progress; it joins from the second frame on.
    EXPECT_EQ(order, (std::vector<std::string>{"first", "added"}));
}

TEST_F(FrameLoopTest, HandleOutlivingTheLoopIsHarmless) {
    runtime::StepHandle h;
    {
        FrameLoop shortLived(errors);
        h = shortLived.add(FramePhase::Render, [](double) {});
        EXPECT_TRUE(h.active());
    }
    // The handle must notice that the loop is gone, and the reset that follows has nothing left to
    // remove.
    EXPECT_FALSE(h.active());
    h.reset();
}

TEST_F(FrameLoopTest, PostedCallsFromAnotherThreadRunAtTheNextFrame) {
    int ran = 0;
    std::thread([&] { loop.post([&] { ++ran; }); }).join();
    // The join has finished, so a zero here shows that post only queues the call. The second step
    // below shows that a call leaves the queue once it has run.
    EXPECT_EQ(ran, 0);
    loop.step(0);
    EXPECT_EQ(ran, 1);
    loop.step(0);
    EXPECT_EQ(ran, 1);
}

TEST_F(FrameLoopTest, QuitStopsRunFrames) {
    auto h = loop.add(FramePhase::EnterFrame, [&](double) {
        // The count already includes the frame in progress, so this quits during the second frame,
        // and two frames of 0.5 s give an elapsed time of 1.0.
        if (loop.frameCount() == 2) loop.quit();
    });
    loop.runFrames(10, 0.5);
    EXPECT_EQ(loop.frameCount(), 2u);
    EXPECT_DOUBLE_EQ(loop.elapsed(), 1.0);
}

TEST_F(FrameLoopTest, RunPacesFramesUntilQuit) {
    auto h = loop.add(FramePhase::EnterFrame, [&](double dt) {
        EXPECT_GE(dt, 0);
        EXPECT_LE(dt, 0.25);
        if (loop.frameCount() == 3) loop.quit();
    });
    loop.setTargetFps(1000);
    loop.run();
    EXPECT_EQ(loop.frameCount(), 3u);
}

// A clock that only moves when a frame "costs" time or the loop sleeps.
struct HandClock : runtime::FrameClock {
    double t = 100;
    std::vector<double> sleeps;  // how long each wait was
    double now() override { return t; }
    void sleepUntil(double until) override {
        // The requested wait is logged before t moves. A time already past would log a negative
        // wait, and max keeps the clock from running backwards.
        sleeps.push_back(until - t);
        t = std::max(t, until);
    }
};

// Frame start times under each pacing: the cap without vsync, none with a present that waits,
// twice the rate with a present that returns at once, and no catch-up after a late frame.
TEST_F(FrameLoopTest, PacingStartsEachFrameInItsSlot) {
    struct Case {
        const char* what;
        bool vsync;
        std::vector<double> costs;   // seconds each frame takes (its present included)
        std::vector<double> starts;  // expected, from the first frame's start
    };
    const double p = 1.0 / 60;
    // In the late case the second frame starts at p, about 16.7 ms, and takes 50 ms, well past the
    // next slot at 33.3 ms. The third therefore starts at once, at p + 0.05, and the fourth a full
    // p after that.
    const std::vector<Case> cases = {
        {"cap at 60", false, {0.004, 0.004, 0.004, 0.004}, {0, p, 2 * p, 3 * p}},
        {"late frame, then the count starts again",
         false,
         {0.004, 0.05, 0.004, 0.004},
         {0, p, p + 0.05, 2 * p + 0.05}},
        {"present waits for the refresh", true, {p, p, p, p}, {0, p, 2 * p, 3 * p}},
        {"present that does not wait", true, {0.001, 0.001, 0.001, 0.001}, {0, p / 2, p, 1.5 * p}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HandClock clock;
        FrameLoop paced(errors);
        paced.setClock(&clock);
        paced.setVsync(c.vsync);
        std::vector<double> starts;
        auto h = paced.add(FramePhase::Render, [&](double) {
            starts.push_back(clock.t);
            // The start is recorded first, so size() - 1 is this frame's index. Quitting after the
            // last cost keeps the index inside costs.
            clock.t += c.costs[starts.size() - 1];
            if (starts.size() == c.costs.size()) paced.quit();
        });
        paced.run();
        ASSERT_EQ(starts.size(), c.starts.size());
        for (std::size_t i = 0; i < starts.size(); ++i)
            EXPECT_NEAR(starts[i] - starts[0], c.starts[i], 1e-9) << i;
    }
}

// A server at a tenth of real time: frames of 1/60 s of app time at 600 a second, each one drawn.
TEST_F(FrameLoopTest, PacedStepsRunAppTimeAtAScale) {
    HandClock clock;
    loop.setClock(&clock);
    loop.setTargetFps(60 / 0.1);
    int drawn = 0;
    auto h = loop.add(FramePhase::Render, [&](double dt) {
        EXPECT_DOUBLE_EQ(dt, 1.0 / 60);
        ++drawn;
        clock.t += 0.0005;
    });
    const double start = clock.t;
    for (int i = 0; i < 600; ++i) loop.stepPaced(1.0 / 60);
    EXPECT_EQ(drawn, 600);
    EXPECT_NEAR(loop.elapsed(), 10.0, 1e-9);
    // Each slot lasts 1/600 s: the frame uses 0.5 ms and the loop sleeps the other 1.17 ms. So 600
    // slots take 1 s on the clock, while 600 steps of 1/60 s make 10 s of app time.
    EXPECT_NEAR(clock.t - start, 1.0, 1e-6) << "ten seconds of app time in one second";
    // A frame slower than its slot is followed at once, not by a burst.
    auto slow = loop.add(FramePhase::Render, [&](double) { clock.t += 0.01; });
    clock.sleeps.clear();
    loop.stepPaced(1.0 / 60);
    slow.reset();
    loop.stepPaced(1.0 / 60);
    // The slow frame costs 10.5 ms against a slot of 1.67 ms and gets no sleep. The next one
    // sleeps its normal remainder, which it would not if the loop still owed the lost time.
    ASSERT_EQ(clock.sleeps.size(), 1u);
    EXPECT_NEAR(clock.sleeps[0], 1.0 / 600 - 0.0005, 1e-9);
}

TEST(Errors, ListenerFailureAndReentryAreContained) {
    testsupport::TraceCapture quiet;
    runtime::Errors errors;
    int heard = 0;
    errors.subscribe([&](const ErrorReport&) {
        ++heard;
        // This nested report reaches no listener, or heard would pass 2. The throw after it must
        // not keep the second listener from being called.
        errors.report(std::string("again"));  // a reporter that fails by reporting
        throw std::runtime_error("reporter broke");
    });
    auto token = errors.subscribe([&](const ErrorReport& r) {
        ++heard;
        EXPECT_EQ(r.kind, ErrorReport::Kind::Message);
    });
    errors.report(std::string("first"));
    EXPECT_EQ(heard, 2);
    errors.unsubscribe(token);
    // Only the first listener is left to count this one, taking heard from 2 to 3.
    EXPECT_FALSE(runtime::guarded([] { throw std::runtime_error("x"); }, errors));
    EXPECT_EQ(heard, 3);
    EXPECT_TRUE(runtime::guarded([] {}, errors));
}

TEST(Timer, FiresOncePerPeriodWithHandDrivenTime) {
    int ticks = 0;
    runtime::Timer timer(1.0, [&] { ++ticks; });
    timer.advance(5);  // not started
    EXPECT_EQ(ticks, 0);
    timer.start();
    for (int i = 0; i < 59; ++i) timer.advance(1.0 / 60);
    EXPECT_EQ(ticks, 0);
    // Sixty additions of 1/60 may fall just short of 1 in floating point, so a nanosecond is added
    // to cross the period for certain.
    timer.advance(1.0 / 60 + 1e-9);
    EXPECT_EQ(ticks, 1);
    timer.stop();
    timer.advance(0.9);
    timer.start();
    timer.advance(0.5);
    EXPECT_EQ(ticks, 1);  // the 0.9 s while stopped did not count
    timer.advance(0.5);
    EXPECT_EQ(ticks, 2);
}

TEST(Timer, FallingBehindFiresOnceAndTheWallClockTellsWhatWasMissed) {
    // What the app's one-second timer does: count missed seconds from the wall clock.
    runtime::ManualWallClock clock(1'000'000);
    const auto start = clock.nowMs();
    std::vector<std::int64_t> elapsedAtTicks;
    runtime::Timer timer(1.0, [&] { elapsedAtTicks.push_back((clock.nowMs() - start) / 1000); });
    timer.start();
    // The wall clock moves first because the callback reads it during advance. 40,500 ms divided
    // by 1000 in whole numbers gives 40.
    clock.advance(40'500);  // the app was suspended
    timer.advance(40.5);
    ASSERT_EQ(elapsedAtTicks.size(), 1u);
    EXPECT_EQ(elapsedAtTicks[0], 40);
    clock.advance(500);
    timer.advance(0.5);  // the left-over half period is kept
    EXPECT_EQ(elapsedAtTicks.size(), 2u);
}

TEST(Timer, RepeatCountStopsAndCallbackMayStopOrResetTheTimer) {
    int ticks = 0;
    runtime::Timer limited(
        0.1, [&] { ++ticks; }, 2);
    limited.start();
    for (int i = 0; i < 10; ++i) limited.advance(0.1);
    EXPECT_EQ(ticks, 2);
    EXPECT_FALSE(limited.running());

    // The callback needs the timer that is being constructed, so it goes through a pointer filled
    // in afterwards. Advancing by 0.2 covers two periods, and a reset made inside the callback
    // must still leave the timer stopped.
    runtime::Timer* self = nullptr;
    runtime::Timer selfStopping(0.1, [&] { self->reset(); });
    self = &selfStopping;
    selfStopping.start();
    selfStopping.advance(0.2);
    EXPECT_FALSE(selfStopping.running());
    EXPECT_THROW(runtime::Timer(0, [] {}), std::invalid_argument);
}

TEST(Timer, AttachedTimerRunsInTheTimerPhase) {
    FrameLoop loop;
    std::vector<std::string> order;
    runtime::Timer timer(1.0, [&] { order.push_back("timer"); });
    timer.start();
    auto tick = timer.attach(loop);
    auto tweens = loop.add(FramePhase::Tweens, [&](double) { order.push_back("tweens"); });
    loop.runFrames(2, 0.5);
    // The first half second is short of the period; in the second frame the timer fires ahead of
    // the tweens because its phase comes earlier.
    EXPECT_EQ(order, (std::vector<std::string>{"tweens", "timer", "tweens"}));
}

TEST(Lifecycle, WindowEventsRaiseEachChangeOnce) {
    runtime::Lifecycle life;
    std::vector<std::string> events;
    life.on(runtime::Lifecycle::ACTIVATE, [&](di::Event& e) { events.push_back(e.type); });
    life.on(runtime::Lifecycle::DEACTIVATE, [&](di::Event& e) { events.push_back(e.type); });
    auto window = [](Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        return e;
    };
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    EXPECT_FALSE(life.handleSdlEvent(key));
    EXPECT_TRUE(life.handleSdlEvent(window(SDL_WINDOWEVENT_FOCUS_GAINED)));
    life.handleSdlEvent(window(SDL_WINDOWEVENT_RESTORED));  // already active
    life.handleSdlEvent(window(SDL_WINDOWEVENT_MINIMIZED));
    life.handleSdlEvent(window(SDL_WINDOWEVENT_FOCUS_LOST));  // already inactive
    life.activate();
    // The first entry shows that a new Lifecycle starts inactive, since gaining focus counted as a
    // change.
    EXPECT_EQ(events, (std::vector<std::string>{"activate", "deactivate", "activate"}));
    EXPECT_TRUE(life.active());
}

}  // namespace
