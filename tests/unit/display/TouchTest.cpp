/*
 * Injects synthetic touches into a stage's touch processor and checks which display object hears
 * of them, in which phase and with which tap count or position. SetUp builds the display tree and
 * gives each quad a listener that appends to one shared log, which the tests read after injecting.
 * Where time matters, a test lets it pass with advanceFrame before the next touch, since tap
 * counts and swipe velocity depend on it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/Quad.h"
#include "display/Stage.h"
#include "display/SwipeGesture.h"

using namespace display;

namespace {

// Two side-by-side quads in a group on a 200 x 100 stage; every touch event is logged per object.
class TouchFixture : public ::testing::Test {
protected:
    void SetUp() override {
        stage = std::make_shared<Stage>(200, 100);
        group = stage->addChild(std::make_shared<Sprite>());
        left = group->addChild(std::make_shared<Quad>(100, 100));
        right = group->addChild(std::make_shared<Quad>(100, 100));
        right->setX(100);
        for (auto* o : {left.get(), right.get()}) {
            // The raw pointer is captured because a shared_ptr to the quad inside its own listener
            // would form an ownership cycle.
            o->on(Event::TOUCH, [this, o](di::Event& e) {
                auto& te = static_cast<TouchEvent&>(e);
                if (const Touch* t = te.getTouch(*o)) log.push_back({o, t->phase, t->tapCount});
            });
        }
    }
    TouchProcessor& touch() { return stage->touchProcessor(); }

    struct Entry {
        DisplayObject* who;
        TouchPhase phase;
        int taps;
    };
    std::shared_ptr<Stage> stage;
    std::shared_ptr<Sprite> group;
    std::shared_ptr<Quad> left, right;
    std::vector<Entry> log;
};

}  // namespace

TEST_F(TouchFixture, ATouchStaysWithTheObjectWhereItBegan) {
    touch().inject(TouchPhase::BEGAN, 50, 50);
    // x = 150 lies over the right quad, which spans 100 to 200, yet the move is logged for the
    // left one.
    touch().inject(TouchPhase::MOVED, 150, 50);
    touch().inject(TouchPhase::ENDED, 160, 50);
    ASSERT_EQ(log.size(), 3u);
    for (auto& e : log) EXPECT_EQ(e.who, left.get());
    EXPECT_EQ(log[1].phase, TouchPhase::MOVED);
    EXPECT_EQ(log[2].phase, TouchPhase::ENDED);
    EXPECT_TRUE(touch().currentTouches().empty());
}

TEST_F(TouchFixture, TouchesBubbleAndCarryPositions) {
    const Touch* seen = nullptr;
    Touch copy;
    group->on(Event::TOUCH, [&](di::Event& e) {
        seen = static_cast<TouchEvent&>(e).getTouch(*group, TouchPhase::MOVED);
        // Copied because the checks run after dispatch has ended. The BEGAN event yields null
        // through the MOVED filter and leaves the copy untouched.
        if (seen) copy = *seen;
    });
    touch().inject(TouchPhase::BEGAN, 120, 10);
    touch().inject(TouchPhase::MOVED, 130, 30);
    EXPECT_EQ(copy.target.get(), right.get());
    EXPECT_FLOAT_EQ(copy.previousGlobalX, 120);
    EXPECT_FLOAT_EQ(copy.globalY, 30);
    // The right quad starts at x = 100, so global 130 becomes local 30.
    Point local = copy.getLocation(*right);
    EXPECT_FLOAT_EQ(local.x, 30);
    Point move = copy.getMovement(*right);
    EXPECT_FLOAT_EQ(move.y, 20);
}

TEST_F(TouchFixture, HiddenAndUntouchableObjectsLetTouchesThrough) {
    right->setTouchable(false);
    touch().tap(150, 50);
    EXPECT_TRUE(log.empty());  // it reached the stage
    right->setTouchable(true);
    // The left quad itself stays visible; hiding its parent is enough to take it out of the hit
    // test.
    group->setVisible(false);
    touch().tap(50, 50);
    EXPECT_TRUE(log.empty());
}

TEST_F(TouchFixture, TapsCloseInTimeAndSpaceCountUp) {
    struct Case {
        double pause;
        float x;
        int expected;
    } cases[] = {{0.1, 52, 2}, {0.1, 54, 3}, {0.5, 54, 1}, {0.1, 90, 1}};
    // The rows build on this tap and on each other, so their order matters: the last one fails on
    // distance alone, 36 units from the tap before.
    touch().tap(50, 50);
    ASSERT_EQ(log.back().taps, 1);
    for (const auto& c : cases) {
        stage->advanceFrame(c.pause);
        touch().tap(c.x, 50);
        EXPECT_EQ(log.back().taps, c.expected) << c.pause << " " << c.x;
    }
}

TEST_F(TouchFixture, HoverTellsTheObjectThatTheMouseLeft) {
    touch().inject(TouchPhase::HOVER, 50, 50);
    touch().inject(TouchPhase::HOVER, 150, 50);
    // Guards front() and back(); the exact number of hover entries is left open.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log.front().who, left.get());
    EXPECT_EQ(log.front().phase, TouchPhase::HOVER);
    EXPECT_EQ(log.back().who, right.get());
    // A press takes the hover touch over.
    touch().inject(TouchPhase::BEGAN, 150, 50);
    EXPECT_EQ(log.back().phase, TouchPhase::BEGAN);
    EXPECT_EQ(touch().currentTouches().size(), 1u);
}

TEST_F(TouchFixture, SwipesNeedOffsetOrVelocity) {
    SwipeGesture swipe(group);
    swipe.minOffset = 40;
    swipe.minVelocity = 0.5f;  // units per millisecond
    std::vector<SwipeEvent> seen;
    swipe.on(SwipeGesture::RECOGNIZED, [&](di::Event& e) { seen.push_back(static_cast<SwipeEvent&>(e)); });

    auto drag = [&](float x0, float y0, float x1, float y1, double seconds) {
        touch().inject(TouchPhase::BEGAN, x0, y0);
        stage->advanceFrame(seconds);
        touch().inject(TouchPhase::MOVED, x1, y1);
        touch().inject(TouchPhase::ENDED, x1, y1);
    };
    // 50 units pass the offset limit of 40, while 50 units in 500 ms is only 0.1 per ms. The 5
    // units of vertical drift are reported as 0.
    drag(150, 50, 100, 55, 0.5);  // far enough, slow
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].direction, SWIPE_LEFT);
    EXPECT_FLOAT_EQ(seen[0].offsetX, -50);
    EXPECT_FLOAT_EQ(seen[0].offsetY, 0);

    // 30 units stay below 40, and 30 in 500 ms is 0.06 per ms, so neither limit is met.
    drag(50, 50, 80, 50, 0.5);  // short and slow
    EXPECT_EQ(seen.size(), 1u);
    drag(50, 50, 80, 50, 0.02);  // short but fast: 1.5 units per ms
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].direction, SWIPE_RIGHT);
    drag(50, 10, 52, 90, 0.5);  // vertical: no horizontal offset
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_FLOAT_EQ(seen[2].offsetX, 0);
    EXPECT_EQ(seen[2].direction, SWIPE_DOWN);
    drag(50, 50, 51, 51, 0);  // a tap is no swipe
    EXPECT_EQ(seen.size(), 3u);
}
