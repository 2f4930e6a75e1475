#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "FakeTarget.h"
#include "tween/Manager.h"

namespace {

using tween::Prop;
using tween::Vars;
namespace ease = tween::ease;

class TweenTest : public ::testing::Test {
protected:
    // Replaces the current manager for one test, so no tween is left over for the next.
    tween::ScopedManager clock;
    std::shared_ptr<FakeTarget> target = makeTarget();

    void advanceInSteps(double total, double step) {
        // The margin absorbs rounding: ten steps of 0.1 sum to slightly less than 1.0, and a plain
        // t < total would run an eleventh.
        for (double t = 0; t < total - 1e-12; t += step) clock.advance(step);
    }
};

TEST_F(TweenTest, ToTweenUsesTheDefaultEaseAndEndsExactlyOnItsValues) {
    int completed = 0;
    tween::to(target, 1.0, {{"x", 100}, {"y", -40}}, {.onComplete = [&] { ++completed; }});
    clock.advance(0.5);
    EXPECT_DOUBLE_EQ((*target)["x"], 75.0);  // quadratic ease-out at half time
    EXPECT_DOUBLE_EQ((*target)["y"], -30.0);
    EXPECT_TRUE(tween::isTweening(target));
    clock.advance(0.5);
    EXPECT_EQ((*target)["x"], 100.0);
    EXPECT_EQ((*target)["y"], -40.0);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(tween::isTweening(target));
    // A finished tween must not report completion again when time goes on.
    clock.advance(1.0);
    EXPECT_EQ(completed, 1);
}

TEST_F(TweenTest, StartValuesAreReadWhenTheDelayEnds) {
    int started = 0;
    tween::to(target, 1.0, {{"x", 100}}, {.delay = 1.0, .ease = ease::linear, .onStart = [&] { ++started; }});
    // Changed twice before the delay ends; only the later value of 60 may count as the start.
    target->props["x"] = 20;
    clock.advance(0.5);
    EXPECT_EQ(started, 0);
    EXPECT_EQ((*target)["x"], 20.0);
    EXPECT_FALSE(tween::isTweening(target));  // waiting is not running
    EXPECT_EQ(tween::tweensOf(target).size(), 1u);
    target->props["x"] = 60;
    clock.advance(1.0);  // 0.5 s into the tween
    EXPECT_EQ(started, 1);
    // 60 + (100 - 60) * 0.5 = 80. A start read at creation would give 50.
    EXPECT_DOUBLE_EQ((*target)["x"], 80.0);
}

TEST_F(TweenTest, TenSmallStepsEndTheTweenLikeOneBigStep) {
    int completed = 0;
    tween::to(target, 1.0, {{"x", 10}}, {.onComplete = [&] { ++completed; }});
    // The ten steps add up to just under 1.0 in floating point. The tween must still complete,
    // without needing another frame.
    advanceInSteps(1.0, 0.1);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ((*target)["x"], 10.0);
}

TEST_F(TweenTest, ZeroDurationAndZeroDtApplyEndValuesOnTheNextAdvance) {
    int completed = 0;
    tween::to(target, 0.0, {{"x", 5}}, {.onComplete = [&] { ++completed; }});
    // Creating the tween writes nothing, even with no duration; the value arrives with the next
    // advance.
    EXPECT_EQ((*target)["x"], 0.0);
    clock.advance(0.0);
    EXPECT_EQ((*target)["x"], 5.0);
    EXPECT_EQ(completed, 1);
}

TEST_F(TweenTest, MalformedInputIsIgnored) {
    // A negative duration and a NaN delay both act as zero, and the unknown property does not keep
    // x from being tweened.
    tween::to(target, -3.0, {{"nosuch", 1}, {"x", 7}}, {.delay = std::nan("")});
    clock.advance(std::nan(""));
    EXPECT_EQ((*target)["x"], 7.0);
    // Time does not run backwards, and the NaN step before it has not spoilt the clock either.
    clock.advance(-5.0);
    EXPECT_EQ(clock->time(), 0.0);
}

// repeat counts the extra passes, so a tween with repeat 3 runs four times.
struct RepeatCase {
    int repeat;
    bool yoyo;
    double endX;
};

// Joins the shared fixture with gtest's parameter access, so GetParam works beside clock and
// target.
class RepeatTest : public TweenTest, public ::testing::WithParamInterface<RepeatCase> {};

TEST_P(RepeatTest, EndValueAndCallbackCountsDependOnRepeatAndYoyo) {
    const auto c = GetParam();
    // Runs each case twice, with a new target each time, because a long frame must give the same
    // end value and callback counts as many short ones.
    for (bool oneBigStep : {false, true}) {
        SCOPED_TRACE(oneBigStep ? "one big step" : "small steps");
        auto t = makeTarget();
        t->props["x"] = 10;
        int repeats = 0, completed = 0;
        tween::to(t, 0.5, {{"x", 20}},
                  {.ease = ease::cubicOut,
                   .repeat = c.repeat,
                   .yoyo = c.yoyo,
                   .onRepeat = [&] { ++repeats; },
                   .onComplete = [&] { ++completed; }});
        // Ten seconds exceed the longest case, 12 passes of 0.5 s. The small steps of 0.125 are
        // exact in binary and land on each pass end.
        if (oneBigStep)
            clock.advance(10.0);
        else
            advanceInSteps(0.5 * (c.repeat + 1), 0.125);
        EXPECT_EQ((*t)["x"], c.endX);
        EXPECT_EQ(repeats, c.repeat);
        EXPECT_EQ(completed, 1);
    }
}

// With yoyo an odd repeat ends on a backward pass, at the start value 10, and an even one at 20.
// Without yoyo the end is 20 even for an odd count.
INSTANTIATE_TEST_SUITE_P(Passes, RepeatTest,
                         ::testing::Values(RepeatCase{0, true, 20}, RepeatCase{1, true, 10},
                                           RepeatCase{2, true, 20}, RepeatCase{3, true, 10},
                                           RepeatCase{10, true, 20}, RepeatCase{11, true, 10},
                                           RepeatCase{3, false, 20}),
                         [](const auto& info) {
                             // gtest needs unique names made of letters, digits and underscores.
                             // The suffix keeps the two cases with repeat 3 apart.
                             return "repeat" + std::to_string(info.param.repeat) +
                                    (info.param.yoyo ? "Yoyo" : "Plain");
                         });

TEST_F(TweenTest, YoyoPassRunsTheSameCurveBackwards) {
    tween::to(target, 1.0, {{"x", 100}}, {.ease = ease::quadOut, .repeat = 1, .yoyo = true});
    clock.advance(0.25);
    // 43.75 here: quadOut at 0.25 is 1 - 0.75 * 0.75 = 0.4375.
    const double forward = (*target)["x"];
    clock.advance(1.5);  // 0.75 s into the backward pass: the mirror of 0.25 s
    EXPECT_DOUBLE_EQ((*target)["x"], forward);
}

TEST_F(TweenTest, RepeatForEverKeepsGoingAndCompleteEndsAtTheForwardEnd) {
    int repeats = 0;
    auto t = tween::to(target, 0.5, {{"alpha", 0}},
                       {.ease = ease::linear, .repeat = -1, .yoyo = true, .onRepeat = [&] { ++repeats; }});
    // 100.25 s are 200 full passes and half of another. Pass 200, counted from 0, runs forward, so
    // alpha is halfway from 1 to 0.
    clock.advance(100.25);
    EXPECT_EQ(repeats, 200);
    EXPECT_DOUBLE_EQ((*target)["alpha"], 0.5);
    EXPECT_TRUE(t->active());
    // An endless tween has no last pass, so completing it uses the end of a forward one.
    t->complete();
    EXPECT_EQ((*target)["alpha"], 0.0);
    EXPECT_FALSE(t->active());
}

TEST_F(TweenTest, NewTweenTakesOverOnlyTheSharedPropertiesOfRunningTweens) {
    int firstCompleted = 0;
    auto first = tween::to(target, 2.0, {{"x", 100}, {"y", 100}},
                           {.ease = ease::linear, .onComplete = [&] { ++firstCompleted; }});
    auto other = makeTarget();
    tween::to(other, 2.0, {{"x", 100}}, {.ease = ease::linear});
    clock.advance(0.5);
    // Shares only x with the first tween. The takeover happens when this one starts, in the next
    // advance, not here.
    tween::to(target, 1.0, {{"x", -100}}, {.ease = ease::linear});
    clock.advance(0.5);  // the first tween reaches x 50, then the new one takes x over from there
    // From 50 toward -100, half done: 50 - 150 * 0.5 = -25.
    EXPECT_DOUBLE_EQ((*target)["x"], -25.0);
    EXPECT_EQ(first->properties(), std::vector<std::string>{"y"});
    clock.advance(1.0);
    EXPECT_EQ((*target)["x"], -100.0);
    EXPECT_EQ((*target)["y"], 100.0);  // the first tween kept y and finished it
    EXPECT_EQ((*other)["x"], 100.0);   // another target is not touched
    // Losing x did not end the first tween, so its completion is still reported.
    EXPECT_EQ(firstCompleted, 1);
}

TEST_F(TweenTest, ATweenThatLosesEveryPropertyEndsWithoutItsCallbacks) {
    int fadeOutEnded = 0;
    bool eventRaised = false;
    auto fadeOut = tween::to(target, 2.0, {{"autoAlpha", 0}}, {.onComplete = [&] { ++fadeOutEnded; }});
    // The event is watched as well as the callback, since either could report an end that was
    // never reached.
    fadeOut->on(tween::Animation::COMPLETE, [&](di::Event&) { eventRaised = true; });
    clock.advance(0.5);
    // autoAlpha and alpha name the same value, so this tween takes the only property the fade-out
    // has.
    tween::to(target, 0.2, {{"alpha", 1}});
    clock.advance(0.1);
    clock.advance(2.0);
    // The state is Killed, not Completed, and the target is not hidden, as the fade never reached
    // its end.
    EXPECT_EQ(fadeOut->state(), tween::Animation::State::Killed);
    EXPECT_EQ(fadeOutEnded, 0);
    EXPECT_FALSE(eventRaised);
    EXPECT_EQ((*target)["alpha"], 1.0);
    EXPECT_TRUE(target->visible);
}

TEST_F(TweenTest, TweensStillInTheirDelayAreNotOverwritten) {
    // Fade in now and fade out later, made together: the fade-in must not cancel the fade-out.
    target->props["alpha"] = 0;
    tween::to(target, 0.2, {{"alpha", 1}}, {.ease = ease::linear});
    auto fadeOut = tween::to(target, 0.2, {{"alpha", 0}}, {.delay = 3.0, .ease = ease::linear});
    clock.advance(0.1);
    EXPECT_DOUBLE_EQ((*target)["alpha"], 0.5);
    clock.advance(1.0);
    EXPECT_EQ((*target)["alpha"], 1.0);
    EXPECT_TRUE(fadeOut->active());
    // The clock passes 3.2, where the delayed fade-out ends.
    clock.advance(2.2);
    EXPECT_EQ((*target)["alpha"], 0.0);
}

TEST_F(TweenTest, OverwriteCanBeSwitchedOff) {
    auto first = tween::to(target, 1.0, {{"x", 100}}, {.ease = ease::linear});
    clock.advance(0.5);
    // Both tweens now write x. With the default setting the first would lose x and, having nothing
    // else, be killed.
    tween::to(target, 1.0, {{"y", 10}, {"x", 0}}, {.overwrite = false});
    clock.advance(0.1);
    EXPECT_TRUE(first->active());
    EXPECT_TRUE(first->animates("x"));
}

TEST_F(TweenTest, AutoAlphaHidesAtTheEndOfAFadeToZero) {
    auto plain = makeTarget();
    tween::to(target, 0.3, {{"autoAlpha", 0}});
    tween::to(plain, 0.3, {{"alpha", 0}});
    // At 0.2 of 0.3 s the target must still show; visibility is switched off only with the final
    // value.
    clock.advance(0.2);
    EXPECT_TRUE(target->visible);
    clock.advance(0.1);
    EXPECT_EQ((*target)["alpha"], 0.0);
    EXPECT_FALSE(target->visible);
    EXPECT_TRUE(plain->visible);  // a plain alpha tween leaves visibility alone
}

TEST_F(TweenTest, AutoAlphaShowsAHiddenTargetWhenTheFadeStarts) {
    target->props["alpha"] = 0;
    target->visible = false;
    tween::to(target, 0.2, {{"autoAlpha", 1}}, {.delay = 0.5});
    clock.advance(0.4);
    EXPECT_FALSE(target->visible);
    // The delay ends exactly here. The target is shown although alpha is still 0, so the fade is
    // visible from its first frame.
    clock.advance(0.1);
    EXPECT_TRUE(target->visible);
    clock.advance(0.2);
    EXPECT_EQ((*target)["alpha"], 1.0);
    EXPECT_TRUE(target->visible);
}

TEST_F(TweenTest, AutoAlphaFadeKilledHalfwayLeavesTheTargetVisible) {
    auto t = tween::to(target, 1.0, {{"autoAlpha", 0}});
    clock.advance(0.5);
    // Hiding belongs to the end of the fade. A kill never reaches it, so a half-faded target stays
    // on screen.
    t->kill();
    clock.advance(1.0);
    EXPECT_GT((*target)["alpha"], 0.0);
    EXPECT_TRUE(target->visible);
}

TEST_F(TweenTest, AutoAlphaFromZeroHidesAtCreationAndShowsAtStart) {
    target->props["alpha"] = 0.8;
    // The current alpha of 0.8 is kept as the end value before 0 is written, and an alpha of 0
    // hides the target even during the delay.
    tween::from(target, 0.2, {{"autoAlpha", 0}}, {.delay = 1.0});
    EXPECT_EQ((*target)["alpha"], 0.0);
    EXPECT_FALSE(target->visible);
    clock.advance(1.0);
    EXPECT_TRUE(target->visible);
    clock.advance(0.2);
    EXPECT_EQ((*target)["alpha"], 0.8);
}

TEST_F(TweenTest, FromTweenWritesItsStartValuesAtCreationEvenWithADelay) {
    target->props["x"] = 300;
    target->props["y"] = 40;
    tween::from(target, 1.0, {{"x", 1000}, {"y", 0}}, {.delay = 1.5, .ease = ease::linear});
    EXPECT_EQ((*target)["x"], 1000.0);
    EXPECT_EQ((*target)["y"], 0.0);
    clock.advance(1.0);
    EXPECT_EQ((*target)["x"], 1000.0);
    clock.advance(1.0);
    // The clock is at 2.0, 0.5 s past the delay: halfway from 1000 back to 300.
    EXPECT_DOUBLE_EQ((*target)["x"], 650.0);
    clock.advance(1.0);
    EXPECT_EQ((*target)["x"], 300.0);
    EXPECT_EQ((*target)["y"], 40.0);
}

TEST_F(TweenTest, FromTweenCanWaitToWriteItsStartValues) {
    target->props["x"] = 300;
    tween::from(target, 1.0, {{"x", 1000}}, {.delay = 1.0, .immediateRender = false});
    EXPECT_EQ((*target)["x"], 300.0);
    target->props["x"] = 200;  // the end is what the target holds when the tween starts
    clock.advance(1.0);
    // The step ends exactly at the delay, so the start value has been written but no movement has
    // been made yet.
    EXPECT_EQ((*target)["x"], 1000.0);
    clock.advance(1.0);
    EXPECT_EQ((*target)["x"], 200.0);
}

TEST_F(TweenTest, FromToUsesBothGivenValues) {
    // y has no start value in the first list, so it runs from the 0 it holds: 2.5 at half time.
    tween::fromTo(target, 1.0, {{"x", 10}}, {{"x", 20}, {"y", 5}}, {.delay = 1.0, .ease = ease::linear});
    EXPECT_EQ((*target)["x"], 10.0);
    clock.advance(1.5);
    EXPECT_DOUBLE_EQ((*target)["x"], 15.0);
    EXPECT_DOUBLE_EQ((*target)["y"], 2.5);
}

TEST_F(TweenTest, ColourTweensMoveEachChannelOnItsOwn) {
    target->props["color"] = 0x000000;
    tween::to(target, 1.0, {Prop::colour("color", 0xFF8040)}, {.ease = ease::linear});
    clock.advance(0.5);
    // 0xFF, 0x80 and 0x40 are halved one by one, with 127.5 rounded up to 0x80. Halving the whole
    // number would give 0x7FC020, where bits spill from one channel into the next.
    EXPECT_EQ((*target)["color"], static_cast<double>(0x804020));
    clock.advance(0.5);
    EXPECT_EQ((*target)["color"], static_cast<double>(0xFF8040));

    // Overshooting eases stay inside each channel's range.
    target->props["color"] = 0xFFFFFF;
    tween::to(target, 1.0, {Prop::colour("color", 0xCCCCCC)}, {.ease = ease::backIn});
    clock.advance(0.3);
    // backIn is below 0 here, which would push each channel above 0xFF. It is held at 0xFF, so no
    // carry reaches the next channel.
    EXPECT_EQ((*target)["color"], static_cast<double>(0xFFFFFF));
    clock.advance(0.7);
    EXPECT_EQ((*target)["color"], static_cast<double>(0xCCCCCC));
}

TEST_F(TweenTest, AccessorPropertiesTweenPlainValuesAndOverwriteByKeyAndName) {
    double money = 100;
    int owner = 0;
    // Builds the property around a getter and a setter that refer to the local money, so the
    // tweens must not run after this test returns.
    auto prop = [&](double to) {
        return Prop::accessor(
            "money", [&] { return money; }, [&](double v) { money = v; }, to);
    };
    // With no target to identify it, the tween is found by its key, here the address of owner.
    auto first = tween::to(nullptr, 2.0, {prop(200)}, {.ease = ease::linear, .key = tween::keyOf(&owner)});
    clock.advance(0.5);
    EXPECT_DOUBLE_EQ(money, 125.0);
    EXPECT_TRUE(tween::isTweening(&owner));
    tween::to(nullptr, 1.0, {prop(0)}, {.ease = ease::linear, .key = tween::keyOf(&owner)});
    clock.advance(0.5);
    EXPECT_EQ(first->state(), tween::Animation::State::Killed);
    // The first tween moves money to 150 in this frame, then the second starts from there and is
    // half done: 75. Same key and same name are enough for the takeover.
    EXPECT_DOUBLE_EQ(money, 75.0);
}

TEST_F(TweenTest, CompleteJumpsToTheEndAndRunsEveryCallback) {
    std::vector<std::string> log;
    auto t = tween::to(target, 1.0, {{"x", 100}, {"autoAlpha", 0}},
                       {.delay = 2.0,
                        .repeat = 3,
                        .yoyo = true,
                        .onStart = [&] { log.push_back("start"); },
                        .onUpdate = [&] { log.push_back("update"); },
                        .onComplete = [&] { log.push_back("complete"); }});
    t->on(tween::Animation::COMPLETE, [&](di::Event&) { log.push_back("event"); });
    // Called during the delay, so nothing has run yet. The start callback still comes first, and
    // one update stands for all skipped frames.
    t->complete();
    EXPECT_EQ(log, (std::vector<std::string>{"start", "update", "complete", "event"}));
    // Three repeats with yoyo end where they began, as a tween left to run would.
    EXPECT_EQ((*target)["x"], 0.0);
    EXPECT_EQ((*target)["alpha"], 1.0);
    EXPECT_EQ(t->state(), tween::Animation::State::Completed);
    // An ended tween ignores further complete and kill calls: no more callbacks, and the state
    // stays Completed.
    t->complete();
    t->kill();
    clock.advance(5.0);
    EXPECT_EQ(log.size(), 4u);
    EXPECT_EQ(t->state(), tween::Animation::State::Completed);
}

TEST_F(TweenTest, KillStopsWhereItIsWithoutCallbacks) {
    int calls = 0;
    auto t = tween::to(target, 1.0, {{"x", 100}},
                       {.ease = ease::linear, .onUpdate = [&] { ++calls; }, .onComplete = [&] { ++calls; }});
    clock.advance(0.25);
    // Updates before the kill are expected, so the count starts afresh here.
    calls = 0;
    t->kill();
    // A killed tween cannot be completed afterwards; x stays at 25.
    t->complete();
    clock.advance(1.0);
    EXPECT_EQ(calls, 0);
    EXPECT_DOUBLE_EQ((*target)["x"], 25.0);
    EXPECT_EQ(t->state(), tween::Animation::State::Killed);
}

TEST_F(TweenTest, PauseHoldsTheTweenUntilResumed) {
    auto t = tween::to(target, 1.0, {{"x", 100}}, {.ease = ease::linear});
    clock.advance(0.25);
    t->pause();
    // A paused tween does not count as running, though it can still go on later.
    EXPECT_FALSE(tween::isTweening(target));
    clock.advance(5.0);
    EXPECT_DOUBLE_EQ((*target)["x"], 25.0);
    // The five seconds of pause are not made up: x continues from 25 as if no time had passed.
    t->resume();
    clock.advance(0.25);
    EXPECT_DOUBLE_EQ((*target)["x"], 50.0);

    // Created paused, it does not start on its own, not even without a delay.
    auto waiting = tween::to(makeTarget(), 1.0, {{"x", 1}}, {.paused = true});
    clock.advance(2.0);
    EXPECT_FALSE(waiting->started());
}

TEST_F(TweenTest, KillTweensOfATargetKillsAllOrOnlyNamedProperties) {
    auto a = tween::to(target, 1.0, {{"x", 100}, {"y", 100}}, {.ease = ease::linear});
    auto waiting = tween::to(target, 1.0, {{"scale", 2}}, {.delay = 5.0});
    auto other = makeTarget();
    auto b = tween::to(other, 5.0, {{"x", 100}});
    clock.advance(0.5);
    // Only x is taken away. The tween goes on with y and ends as Completed.
    tween::killTweensOf(target, {"x"});
    clock.advance(0.5);
    EXPECT_DOUBLE_EQ((*target)["x"], 50.0);
    EXPECT_EQ((*target)["y"], 100.0);
    EXPECT_EQ(a->state(), tween::Animation::State::Completed);

    // Without names, the tweens still in their delay are killed too; those of other targets stay.
    tween::killTweensOf(target);
    EXPECT_FALSE(waiting->active());
    EXPECT_TRUE(tween::tweensOf(target).empty());
    EXPECT_EQ(tween::tweensOf(other).size(), 1u);
}

// A target reached through either of its bases is one target.
struct Named {
    virtual ~Named() = default;
    std::string name = "card";
};
// The two bases lie at different places in the object, so pointers to them can differ in value for
// the same card.
struct Card : Named, FakeTarget {};

TEST_F(TweenTest, TargetIdentityDoesNotDependOnThePointerType) {
    auto card = std::make_shared<Card>();
    tween::to(card, 1.0, {{"x", 1}});
    // Named has no link to the tween types, yet it has to lead to the same tweens and be enough to
    // kill them.
    const Named* asNamed = card.get();
    const tween::Target* asTarget = card.get();
    EXPECT_EQ(tween::tweensOf(asNamed).size(), 1u);
    EXPECT_EQ(tween::tweensOf(asTarget).size(), 1u);
    tween::killTweensOf(asNamed);
    EXPECT_TRUE(tween::tweensOf(card).empty());
}

TEST_F(TweenTest, DelayedCallFiresOnceAfterItsDelay) {
    int calls = 0;
    tween::delayedCall(0.35, [&] { ++calls; });
    clock.advance(0.3);
    EXPECT_EQ(calls, 0);
    clock.advance(0.05);
    EXPECT_EQ(calls, 1);
    clock.advance(1.0);
    EXPECT_EQ(calls, 1);
}

TEST_F(TweenTest, RepeatingDelayedCallCatchesUpInOneBigStep) {
    int calls = 0, forever = 0;
    // Three repeats after the first call make four calls, at 0.25, 0.5, 0.75 and 1.0 s.
    tween::delayedCall(
        0.25, [&] { ++calls; }, {}, 3);
    tween::delayedCall(
        0.5, [&] { ++forever; }, {}, -1);
    clock.advance(10.0);
    EXPECT_EQ(calls, 4);
    // 10 s at 0.5 s each. The length of the step bounds the catch-up, so even an endless call
    // returns.
    EXPECT_EQ(forever, 20);
}

TEST_F(TweenTest, DelayedCallsAreCancelledPerOwnerOrPerFunction) {
    // The type is empty, but two separate objects still have different addresses, and those serve
    // as the owners.
    struct Owner {
    } button, other;
    std::vector<std::string> fired;
    auto call = [&](const void* owner, const std::string& name) {
        // name is copied because the call fires long after this helper has returned.
        tween::delayedCall(1.0, [&fired, name] { fired.push_back(name); },
                           {static_cast<const Owner*>(owner), name});
    };
    call(&button, "report");
    call(&button, "report");
    call(&button, "enable");
    call(&other, "report");
    // Owner and name must both match: both of the button's reports go, while its enable and the
    // other owner's report stay.
    tween::killDelayedCallsTo({&button, "report"});
    clock.advance(1.0);
    EXPECT_EQ(fired, (std::vector<std::string>{"enable", "report"}));

    fired.clear();
    call(&button, "report");
    call(&button, "enable");
    call(&other, "enable");
    // An owner without a name cancels all of its calls, so only the other owner's enable is left.
    tween::killDelayedCallsTo(&button);
    clock.advance(1.0);
    EXPECT_EQ(fired, std::vector<std::string>{"enable"});
}

TEST_F(TweenTest, CompletingADelayedCallRunsItNow) {
    int calls = 0;
    auto c = tween::delayedCall(5.0, [&] { ++calls; });
    // Runs the function at once and uses the call up, so it does not fire again when the 5 s are
    // over.
    c->complete();
    EXPECT_EQ(calls, 1);
    clock.advance(10.0);
    EXPECT_EQ(calls, 1);
}

TEST_F(TweenTest, CallbacksMayKillCompleteAndCreateTweensDuringAnUpdate) {
    auto b = makeTarget();
    auto c = makeTarget();
    std::shared_ptr<tween::Tween> tb, tc, chained;
    int bDone = 0, cDone = 0;
    // This tween is made first and updates first, so its callback reaches the other two before
    // their turn. It refers to variables that are filled before the clock moves.
    tween::to(target, 1.0, {{"x", 1}}, {.onUpdate = [&] {
                  tb->kill();
                  tc->complete();
                  // The callback runs again in the next frame; without the check it would make a
                  // second tween of y.
                  if (!chained) chained = tween::to(target, 1.0, {{"y", 5}});
              }});
    tb = tween::to(b, 1.0, {{"x", 1}}, {.onComplete = [&] { ++bDone; }});
    tc = tween::to(c, 1.0, {{"x", 1}}, {.onComplete = [&] { ++cDone; }});
    clock.advance(0.5);
    EXPECT_EQ((*b)["x"], 0.0);  // killed before its turn in this frame
    EXPECT_EQ((*c)["x"], 1.0);
    EXPECT_EQ(cDone, 1);
    EXPECT_EQ((*target)["y"], 0.0);  // a tween made during the frame starts counting next frame
    // The callback kills and completes the same tweens again in this frame, which must change no
    // count.
    clock.advance(1.0);
    EXPECT_EQ(bDone, 0);
    EXPECT_EQ(cDone, 1);
    EXPECT_EQ((*target)["y"], 5.0);
}

TEST_F(TweenTest, ATweenMayEndItselfFromItsOwnCallbacks) {
    int completed = 0;
    std::shared_ptr<tween::Tween> self;
    self = tween::to(target, 1.0, {{"x", 100}},
                     {.ease = ease::linear,
                      .onUpdate = [&] { self->complete(); },
                      .onComplete =
                          [&] {
                              ++completed;
                              self->complete();
                          }});
    clock.advance(0.1);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ((*target)["x"], 100.0);

    // The tween is not known until to returns, so the callback reaches it through a shared holder
    // filled afterwards.
    auto killer = std::make_shared<std::shared_ptr<tween::Tween>>();
    *killer = tween::to(target, 1.0, {{"y", 100}},
                        {.ease = ease::linear, .onUpdate = [killer] { (*killer)->kill(); }});
    clock.advance(0.5);
    clock.advance(0.5);
    // Killed by its first update at 50; the second advance no longer moves it.
    EXPECT_DOUBLE_EQ((*target)["y"], 50.0);
    // The holder owns the tween and the callback owns the holder. Emptying it makes sure they do
    // not keep each other alive.
    killer->reset();
}

TEST_F(TweenTest, ATargetStaysAliveUntilItsLastTweenHasFinishedWithIt) {
    std::weak_ptr<FakeTarget> watch;
    bool aliveInCallback = false;
    {
        // The local pointer goes at the end of this block, which leaves the tween as the only
        // owner of the target.
        auto only = makeTarget();
        watch = only;
        tween::to(only, 1.0, {{"x", 1}}, {.onComplete = [&] { aliveInCallback = !watch.expired(); }});
    }
    EXPECT_FALSE(watch.expired());
    clock.advance(1.0);
    EXPECT_TRUE(aliveInCallback);
    EXPECT_TRUE(watch.expired());  // the finished tween is dropped with the frame
}

// What a tween lets go of may use the manager as it goes: a window released by its fade holds the
// controller, whose destructor cancels its delayed calls and may start a last tween.
struct CancelsOnRelease : FakeTarget {
    tween::Manager* manager = nullptr;
    int* released = nullptr;
    ~CancelsOnRelease() override {
        manager->killDelayedCallsTo(this);
        manager->killTweensOf(this);
        manager->delayedCall(1, [] {});
        ++*released;
    }
};

TEST_F(TweenTest, WhatAManagerLetsGoOfAtItsEndMayStillUseIt) {
    int released = 0;
    for (bool early : {true, false}) {
        SCOPED_TRACE(early ? "releaseAll, then the end" : "the end alone");
        auto own = std::make_unique<tween::Manager>();
        {
            auto held = std::make_shared<CancelsOnRelease>();
            held->manager = own.get();
            held->released = &released;
            own->to(held, 1.0, {{"x", 1}});
            own->delayedCall(5, [held] {}, {held.get(), "later"});
            own->timeline()->to(held, 1.0, {{"y", 1}}, {}, 0.5);
        }
        own->advance(0.25);
        const int before = released;
        if (early) {
            own->releaseAll();
            EXPECT_EQ(released, before + 1);
            EXPECT_EQ(own->activeCount(), 0u);
        }
        own.reset();
        EXPECT_EQ(released, before + 1);
    }
}

TEST_F(TweenTest, CallbacksAreReleasedOnceATweenHasEnded) {
    auto captured = std::make_shared<int>(0);
    std::weak_ptr<int> watch = captured;
    auto t = tween::to(target, 0.1, {{"x", 1}}, {.onComplete = [captured] {}});
    // Now the copy inside the callback is the only owner, so watch tells when the callback itself
    // is destroyed.
    captured.reset();
    clock.advance(0.1);
    EXPECT_TRUE(watch.expired());  // even though `t` is still held
    EXPECT_EQ(t->state(), tween::Animation::State::Completed);
}

TEST_F(TweenTest, AThrowingCallbackDoesNotStopTheClock) {
    // The frame loop reports the exception and goes on; so must the tweens.
    tween::to(target, 0.5, {{"x", 1}}, {.onComplete = [] { throw std::runtime_error("boom"); }});
    tween::to(target, 2.0, {{"y", 10}}, {.ease = ease::linear});
    // The exception reaches the caller of advance, but the clock must be left in a state that can
    // go on.
    EXPECT_THROW(clock.advance(0.5), std::runtime_error);
    clock.advance(1.5);
    EXPECT_EQ((*target)["x"], 1.0);
    EXPECT_EQ((*target)["y"], 10.0);
    // The tween whose callback threw has been removed as well, not left to run or throw again.
    EXPECT_EQ(clock->activeCount(), 0u);
}

TEST(TweenManager, ATweenOutlivingItsManagerIsInert) {
    std::shared_ptr<tween::Tween> t;
    auto target = makeTarget();
    {
        tween::ScopedManager clock;
        t = tween::to(target, 1.0, {{"x", 1}});
        clock.advance(0.5);
    }
    // The manager is gone with the block, and the tween has to know it: complete and kill may
    // neither touch the manager nor write to the target.
    EXPECT_FALSE(t->active());
    t->complete();
    t->kill();
    EXPECT_LT((*target)["x"], 1.0);
}

TEST(TweenManager, AScopedManagerReplacesTheCurrentOneAndRestoresIt) {
    tween::Manager& before = tween::Manager::current();
    {
        tween::ScopedManager clock;
        // Compares addresses, since the point is which manager is current and not what it holds.
        EXPECT_EQ(&tween::Manager::current(), &*clock);
        auto t = tween::to(makeTarget(), 1.0, {{"x", 1}});
        EXPECT_EQ(t->manager(), &*clock);
        EXPECT_EQ(clock->activeCount(), 1u);
        before.advance(5.0);  // a different clock does not move it
        EXPECT_FALSE(t->started());
    }
    // Leaving the block restores the very manager that was current before.
    EXPECT_EQ(&tween::Manager::current(), &before);
}

}  // namespace
