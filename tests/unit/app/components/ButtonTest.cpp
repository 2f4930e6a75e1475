/*
 * Taps a button on the shared stage and follows it until its TRIGGERED event, which comes 0.35 s
 * after the tap. The fixture puts a new button on the screen for each test and counts the events.
 * Time moves only when a test advances the tween clock, so a check can fall just before or just
 * after the delay.
 */
#include <gtest/gtest.h>

#include "ComponentKit.h"
#include "components/BaseButton.h"
#include "controllers/UserInterfaceFactory.h"
#include "display/Filter.h"
#include "tween/Manager.h"

namespace {

using comptest::kit;

class ButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        button = kit().factory->getButton(18, 9, std::string("OK"));
        button->setPosition(100, 100);
        kit().screen->addChild(button);
        button->on(display::Event::TRIGGERED, [this](di::Event&) { ++triggered; });
    }
    void TearDown() override { kit().clearScreen(); }
    // The button stands at (100, 100), so this point is ten pixels inside its top left corner.
    void tap() { kit().stage().touchProcessor().tap(110, 110); }

    tween::ScopedManager clock;
    std::shared_ptr<BaseButton> button;
    int triggered = 0;
};

TEST_F(ButtonTest, ReportsTheTap035SecondsLaterAndShinesMeanwhile) {
    tap();
    EXPECT_EQ(triggered, 0);
    EXPECT_TRUE(button->tapPending());
    EXPECT_FALSE(button->touchable()) << "no second tap in the meantime";
    // This pointer keeps the filter alive after the button lets go of it, so that its disposal can
    // be checked at the end.
    auto shine = std::dynamic_pointer_cast<display::SimpleShineFilter>(button->defaultSkin()->filter());
    ASSERT_TRUE(shine);
    clock.advance(0.15);
    EXPECT_FLOAT_EQ(shine->intensity, 2);
    // 0.15 + 0.19 = 0.34 s, just short of the delay; the next 0.01 s reaches it.
    clock.advance(0.19);
    EXPECT_EQ(triggered, 0);
    clock.advance(0.01);
    EXPECT_EQ(triggered, 1);
    EXPECT_TRUE(button->touchable());
    EXPECT_FALSE(button->defaultSkin()->filter());
    EXPECT_TRUE(shine->disposed());
}

TEST_F(ButtonTest, LeavingTheStageCancelsThePendingReport) {
    tap();
    clock.advance(0.2);
    button->removeFromParent();
    clock.advance(1.0);
    EXPECT_EQ(triggered, 0);
    EXPECT_FALSE(button->tapPending());
    EXPECT_FALSE(button->defaultSkin()->filter());

    // Back on the stage it works again.
    kit().screen->addChild(button);
    tap();
    clock.advance(0.35);
    EXPECT_EQ(triggered, 1);
}

}  // namespace
