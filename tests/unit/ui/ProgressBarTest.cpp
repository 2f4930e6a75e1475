/*
 * Checks that the fill of a progress bar follows its value, both when set directly and when a
 * tween drives the property by name. The fill is read right after each change, with no validate()
 * between.
 */
#include <gtest/gtest.h>

#include "display/Quad.h"
#include "tween/Manager.h"
#include "ui/ProgressBar.h"

namespace {

using ui::ProgressBar;

std::shared_ptr<ProgressBar> makeBar(float width) {
    auto bar = std::make_shared<ProgressBar>();
    bar->setBackgroundSkin(std::make_shared<display::Quad>(width, 20, 0x333333));
    // The fill's own width of 10 differs from the lengths expected below, so a bar that fails to
    // resize it is noticed.
    bar->setFillSkin(std::make_shared<display::Quad>(10, 20, 0x33FF33));
    return bar;
}

TEST(ProgressBarTest, FillWidthFollowsTheValue) {
    struct Case {
        double min, max, value;
        float padLeft, padRight;
        float fill;
    };
    // With padding 10 and 30, a value of 25 fills a quarter of 160, which is 40. Values outside
    // the range are held at its ends. An empty range (5 to 5) and padding that uses up the whole
    // width both give 0.
    const Case cases[] = {
        {0, 100, 0, 0, 0, 0},      {0, 100, 50, 0, 0, 100},  {0, 100, 100, 0, 0, 200},
        {0, 100, 25, 10, 30, 40},  {0, 100, 150, 0, 0, 200}, {0, 100, -5, 0, 0, 0},
        {50, 150, 100, 0, 0, 100}, {5, 5, 5, 0, 0, 0},       {0, 1, 0.5, 100, 100, 0},
    };
    for (const Case& c : cases) {
        auto bar = makeBar(200);
        bar->setMaximum(c.max);
        bar->setMinimum(c.min);
        bar->setPadding(0, c.padRight, 0, c.padLeft);
        bar->setValue(c.value);
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " value " << c.value);
        EXPECT_FLOAT_EQ(bar->fillLength(), c.fill);
        EXPECT_EQ(bar->fillSkin()->visible(), c.fill > 0);
        if (c.fill > 0) {
            EXPECT_FLOAT_EQ(bar->fillSkin()->width(), c.fill);
            EXPECT_FLOAT_EQ(bar->fillSkin()->x(), c.padLeft);
        }
        EXPECT_FLOAT_EQ(bar->width(), 200);
    }
}

TEST(ProgressBarTest, ValueIsTweenable) {
    tween::ScopedManager clock;
    auto bar = makeBar(300);
    bar->setMaximum(100);
    tween::to(bar, 0.2, {{"value", 60}}, {.ease = tween::ease::linear});
    clock.advance(0.1);
    // Halfway through a linear tween to 60 the value is 30, and 30 of 100 on a bar of 300 is 90.
    EXPECT_NEAR(bar->value(), 30, 1e-6);
    EXPECT_NEAR(bar->fillSkin()->width(), 90, 1e-3);
    clock.advance(0.1);
    EXPECT_DOUBLE_EQ(bar->value(), 60);
    EXPECT_NEAR(bar->fillSkin()->width(), 180, 1e-3);
}

}  // namespace
