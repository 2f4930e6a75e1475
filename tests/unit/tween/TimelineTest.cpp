/*
 * Runs timelines on a clock that the test moves by hand and checks which values and callbacks
 * result. Callbacks made by note write their label into one shared log, so the order of events can
 * be compared as a list. The tests place children by default or by explicit offset, advance in
 * small steps or one large jump, and then end, kill or nest timelines. Times passed to children
 * count from the start of their timeline, not from the clock.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeTarget.h"
#include "tween/Manager.h"

namespace {

namespace ease = tween::ease;
using Log = std::vector<std::string>;

class TimelineTest : public ::testing::Test {
  protected:
    // Stands in as the current manager for the length of one test, so tweens made here run on this
    // clock alone.
    tween::ScopedManager clock;
    std::shared_ptr<FakeTarget> target = makeTarget();
    Log log;
    // Copies the label but reaches the log through this, so the callback must not run after the
    // fixture is gone.
    std::function<void()> note(std::string what) {
        return [this, what] { log.push_back(what); };
    }
};

TEST_F(TimelineTest, ChildrenWithoutOffsetsRunOneAfterAnother) {
    auto tl = tween::timeline({.onComplete = note("timeline")});
    tl->to(target, 1.0, {{"x", 100}}, {.ease = ease::linear, .onComplete = note("x")});
    tl->call(note("call"));
    tl->to(target, 0.5, {{"y", 10}}, {.ease = ease::linear, .onStart = note("y starts")});
    // 1.0 for x, nothing for the call and 0.5 for y.
    EXPECT_DOUBLE_EQ(tl->duration(), 1.5);
    clock.advance(0.5);
    EXPECT_DOUBLE_EQ((*target)["x"], 50.0);
    EXPECT_EQ((*target)["y"], 0.0);
    // The clock is now at 1.25. x ended and y started at 1.0, so y is 0.25 s into its 0.5 s:
    // halfway to 10.
    clock.advance(0.75);
    EXPECT_EQ(log, (Log{"x", "call", "y starts"}));
    EXPECT_DOUBLE_EQ((*target)["y"], 5.0);
    clock.advance(0.25);
    EXPECT_EQ(log, (Log{"x", "call", "y starts", "timeline"}));
}

TEST_F(TimelineTest, OffsetsMakeChildrenOverlapAndTheLaterOneWinsInACatchUp) {
    auto tl = tween::timeline({.onComplete = note("timeline")});
    // Added out of order on purpose: the timeline orders by offset.
    tl->to(target, 1.0, {{"x", 50}}, {.onStart = note("second")}, 1.0);
    tl->to(target, 2.0, {{"x", 100}}, {.onStart = note("first")}, 0.0);
    tl->call(note("at 0.5"), 0.5);
    // One jump past both tweens, which end together at 2.0. The tween with the later offset has to
    // write last, so x ends at 50 and not at 100.
    clock.advance(10.0);
    EXPECT_EQ((*target)["x"], 50.0);
    EXPECT_EQ(log, (Log{"first", "at 0.5", "second", "timeline"}));
}

TEST_F(TimelineTest, FadeInThenFadeOutOfOneIconPlaysBoth) {
    // One icon of a reward flight: in over 0.2 s, across, out over the last 0.2 s, then removed.
    target->props["alpha"] = 0;
    bool removed = false;
    auto tl = tween::timeline({.onComplete = [&] { removed = true; }});
    tl->to(target, 0.2, {{"autoAlpha", 1}}, {.ease = ease::linear}, 0.1);
    tl->to(target, 0.2, {{"autoAlpha", 0}}, {.ease = ease::linear}, 1.3);
    tl->to(target, 1.2, {{"x", 300}}, {.ease = ease::cubicInOut}, 0.3);
    // The fade-in began at 0.1 and is half done at 0.2.
    clock.advance(0.2);
    EXPECT_DOUBLE_EQ((*target)["alpha"], 0.5);
    clock.advance(1.0);
    EXPECT_EQ((*target)["alpha"], 1.0);
    // Now at 1.4, halfway through the fade-out that began at 1.3. The summed steps are not exact,
    // hence the tolerance.
    clock.advance(0.2);
    EXPECT_NEAR((*target)["alpha"], 0.5, 1e-9);
    EXPECT_TRUE(target->visible);
    EXPECT_FALSE(removed);
    clock.advance(0.1);
    EXPECT_EQ((*target)["alpha"], 0.0);
    EXPECT_FALSE(target->visible);
    EXPECT_EQ((*target)["x"], 300.0);
    EXPECT_TRUE(removed);
}

TEST_F(TimelineTest, CompletingATimelineCompletesEveryChildInOrder) {
    auto tl = tween::timeline({.delay = 1.0, .onComplete = note("timeline")});
    tl->to(target, 1.0, {{"x", 100}}, {.onComplete = note("x")});
    tl->call(note("call"), 3.0);
    tl->to(target, 1.0, {{"x", -5}}, {.onComplete = note("x again")}, 2.0);
    // The delay takes the first second, so the timeline is 0.5 s in when it is completed.
    clock.advance(1.5);
    tl->complete();
    // Order follows the offsets 0, 2 and 3, not the order of adding, and the timeline's own
    // callback comes last.
    EXPECT_EQ(log, (Log{"x", "x again", "call", "timeline"}));
    EXPECT_EQ((*target)["x"], -5.0);
    // A completed timeline must not play its children a second time.
    clock.advance(10.0);
    EXPECT_EQ(log.size(), 4u);
}

TEST_F(TimelineTest, KillingATimelineStopsEverythingInIt) {
    auto tl = tween::timeline({.onComplete = note("timeline")});
    auto x = tl->to(target, 1.0, {{"x", 100}}, {.ease = ease::linear});
    tl->call(note("call"), 2.0);
    clock.advance(0.5);
    tl->kill();
    clock.advance(5.0);
    EXPECT_TRUE(log.empty());
    // The child is ended with its parent and keeps the value it had reached.
    EXPECT_FALSE(x->active());
    EXPECT_DOUBLE_EQ((*target)["x"], 50.0);
    EXPECT_FALSE(tween::isTweening(target));
}

TEST_F(TimelineTest, KillingOneChildLeavesTheRestOfTheTimeline) {
    auto other = makeTarget();
    auto tl = tween::timeline({.onComplete = note("timeline")});
    tl->to(target, 1.0, {{"x", 100}});
    tl->to(other, 1.0, {{"x", 100}}, {}, 0.0);
    clock.advance(0.5);
    EXPECT_TRUE(tween::isTweening(target));
    // Only the child on target goes. The timeline still runs to 1.0 and reports its own
    // completion.
    tween::killTweensOf(target);
    clock.advance(0.5);
    EXPECT_LT((*target)["x"], 100.0);
    EXPECT_EQ((*other)["x"], 100.0);
    EXPECT_EQ(log, Log{"timeline"});
}

TEST_F(TimelineTest, AScheduledTweenAndANestedTimelineCanBeMovedIn) {
    auto tl = tween::timeline({.onComplete = note("outer")});
    auto loose = tween::to(target, 1.0, {{"x", 10}}, {.onComplete = note("loose")});
    auto inner = tween::timeline({.onComplete = note("inner")});
    inner->call(note("inner call"), 0.5);
    EXPECT_TRUE(tl->add(loose, 1.0));
    EXPECT_TRUE(tl->add(inner, 0.0));
    EXPECT_FALSE(tl->add(loose));  // already in a timeline
    EXPECT_FALSE(inner->add(tl));  // would be its own ancestor
    // Both moved animations have left the manager's own list; it drives the outer timeline, which
    // drives them.
    EXPECT_EQ(clock->activeCount(), 1u);
    clock.advance(1.0);
    EXPECT_EQ((*target)["x"], 0.0);  // its clock is the timeline's now: starts at 1 s
    clock.advance(1.0);
    // inner ends at 0.5 with its only call. loose runs from 1.0 to 2.0 and so also ends the outer
    // timeline.
    EXPECT_EQ(log, (Log{"inner call", "inner", "loose", "outer"}));
}

TEST_F(TimelineTest, FromTweenInATimelineWritesItsStartValuesAtOnce) {
    target->props["y"] = 50;
    auto tl = tween::timeline();
    // The offset of 1.5 delays the movement but not the first write, so y does not show 50 until
    // then.
    tl->from(target, 1.0, {{"y", 500}}, {}, 1.5);
    EXPECT_EQ((*target)["y"], 500.0);
    clock.advance(3.0);
    EXPECT_EQ((*target)["y"], 50.0);
}

TEST_F(TimelineTest, ChildCallbacksMayEndTheTimeline) {
    std::shared_ptr<tween::Timeline> tl = tween::timeline({.onComplete = note("timeline")});
    // Completes the timeline from inside its own update. The remaining children must still finish
    // in order, and none may finish twice when the interrupted update goes on.
    tl->call([&] { tl->complete(); }, 0.5);
    tl->to(target, 1.0, {{"x", 100}}, {.onComplete = note("x")}, 0.0);
    tl->call(note("late call"), 2.0);
    clock.advance(1.0);
    EXPECT_EQ(log, (Log{"x", "late call", "timeline"}));
    EXPECT_EQ((*target)["x"], 100.0);
}

}  // namespace
