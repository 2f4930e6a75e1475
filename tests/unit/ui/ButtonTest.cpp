/*
 * Drives buttons on a small stage with touches injected into the stage's touch processor, and
 * counts the events that come back. The fixture's listeners add to two counters, so a test plays
 * its touches and then compares totals. State carries over from one gesture to the next within a
 * test, so the order of the steps matters. The last test replaces the trigger hook in a subclass
 * to part the tap from its event.
 */
#include <gtest/gtest.h>

#include "display/Quad.h"
#include "display/Stage.h"
#include "ui/Button.h"

namespace {

using display::TouchPhase;

// One touch event in stage coordinates, not the button's own.
struct Step {
    TouchPhase phase;
    float x, y;
};

class ButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        stage = std::make_shared<display::Stage>(400, 300);
        button = std::make_shared<ui::ToggleButton>(std::make_shared<display::Quad>(100, 40),
                                                    std::make_shared<display::Quad>(100, 40, 0xFF0000));
        // The button now covers x 50 to 150 and y 50 to 90, so (60, 60) and (140, 80) hit it while
        // (300, 200) hits only the stage.
        button->setPosition(50, 50);
        stage->addChild(button);
        button->on(ui::Event::TRIGGERED, [this](di::Event&) { ++triggered; });
        button->on(ui::Event::CHANGE, [this](di::Event&) { ++changed; });
    }
    void play(std::initializer_list<Step> steps) {
        for (const Step& s : steps) stage->touchProcessor().inject(s.phase, s.x, s.y);
    }

    std::shared_ptr<display::Stage> stage;
    std::shared_ptr<ui::ToggleButton> button;
    int triggered = 0, changed = 0;
};

TEST_F(ButtonTest, TriggersOnlyWhenTheTouchEndsOnTheButton) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int expected;
    };
    // Both ends of the touch count: it must begin on the button and end there, whatever it crosses
    // in between.
    const std::vector<Case> cases = {
        {"tap", {{TouchPhase::BEGAN, 60, 60}, {TouchPhase::ENDED, 60, 60}}, 1},
        {"slide off",
         {{TouchPhase::BEGAN, 60, 60}, {TouchPhase::MOVED, 300, 200}, {TouchPhase::ENDED, 300, 200}},
         0},
        {"off and back",
         {{TouchPhase::BEGAN, 60, 60},
          {TouchPhase::MOVED, 300, 200},
          {TouchPhase::MOVED, 140, 80},
          {TouchPhase::ENDED, 140, 80}},
         1},
        {"began elsewhere",
         {{TouchPhase::BEGAN, 300, 200}, {TouchPhase::MOVED, 60, 60}, {TouchPhase::ENDED, 60, 60}},
         0},
    };
    for (const Case& c : cases) {
        // The cases share one button, so the count starts afresh and each case must finish its
        // touch with ENDED.
        triggered = 0;
        for (const Step& s : c.steps) stage->touchProcessor().inject(s.phase, s.x, s.y);
        EXPECT_EQ(triggered, c.expected) << c.name;
        EXPECT_FALSE(button->isDown()) << c.name;
    }
    button->setEnabled(false);
    triggered = 0;
    play({{TouchPhase::BEGAN, 60, 60}, {TouchPhase::ENDED, 60, 60}});
    EXPECT_EQ(triggered, 0);
}

TEST_F(ButtonTest, ToggleFlipsOnEachTapAndShowsTheSelectedSkinOverTheDefault) {
    EXPECT_FALSE(button->selectedSkin()->visible());
    // A higher child index is drawn later, hence on top.
    EXPECT_LT(button->getChildIndex(button->defaultSkin().get()),
              button->getChildIndex(button->selectedSkin().get()));
    play({{TouchPhase::BEGAN, 60, 60}, {TouchPhase::ENDED, 60, 60}});
    EXPECT_TRUE(button->isSelected());
    EXPECT_TRUE(button->selectedSkin()->visible());
    EXPECT_TRUE(button->defaultSkin()->visible());
    play({{TouchPhase::BEGAN, 60, 60}, {TouchPhase::ENDED, 60, 60}});
    EXPECT_FALSE(button->isSelected());
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(triggered, 2);
    button->setSelected(false);  // no change, no event
    EXPECT_EQ(changed, 2);
    // As a plain button it still reports the tap, taking the total from 2 to 3, but the selection
    // stays false.
    button->setIsToggle(false);
    play({{TouchPhase::BEGAN, 60, 60}, {TouchPhase::ENDED, 60, 60}});
    EXPECT_FALSE(button->isSelected());
    EXPECT_EQ(triggered, 3);
}

// A subclass that holds the tap back until it is released by hand, as the app's buttons do.
class HeldButton : public ui::Button {
public:
    using ui::Button::Button;
    int held = 0;
    // The qualified call skips the override below; a plain trigger() would only raise held again
    // and send no event.
    void release() { ui::Button::trigger(); }

protected:
    void trigger() override { ++held; }
};

TEST(ButtonTriggerTest, ASubclassDecidesWhenTheTapIsReported) {
    auto stage = std::make_shared<display::Stage>(200, 200);
    auto b = std::make_shared<HeldButton>(std::make_shared<display::Quad>(50, 50), "OK");
    stage->addChild(b);
    int triggered = 0;
    b->on(ui::Event::TRIGGERED, [&](di::Event&) { ++triggered; });
    // The button was never moved from the origin, so (10, 10) lies within its 50 x 50 skin.
    stage->touchProcessor().tap(10, 10);
    EXPECT_EQ(b->held, 1);
    EXPECT_EQ(triggered, 0);
    b->release();
    EXPECT_EQ(triggered, 1);
    // The label fills the button and takes no touches.
    ASSERT_TRUE(b->label());
    EXPECT_FLOAT_EQ(b->label()->width(), 50);
    EXPECT_FALSE(b->label()->touchable());
}

}  // namespace
