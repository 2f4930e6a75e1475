/*
 * Checks layout arithmetic with percentages of a 1280 by 720 stage: conversion and snapping first,
 * then alignment, then fitting a quad into a rectangle. Expected values are worked out by hand, so
 * a change in rounding order shows up as a one-unit difference.
 */
#include <gtest/gtest.h>

#include "controllers/LayoutController.h"
#include "display/Quad.h"

namespace {

struct Case {
    const char* what;
    double got;
    double want;
};

TEST(LayoutController, ConversionsSnapHalvesTowardsPlusInfinity) {
    LayoutController l(1280, 720);
    LayoutController::Rect half{0, 0, 2, 5};  // 2% of 2.5 is a half unit
    // 4% of 720 is 28.8 and snaps to 29; 125% of the small rect's width 2 is 2.5 and snaps to 3,
    // while -2.5 goes up to -2.
    const Case cases[] = {
        {"relX(50)", l.relX(50), 640},    {"relHeight(4)", l.relHeight(4), 29},
        {"relY(-24)", l.relY(-24), -173}, {"relWidth(2.5)", l.relWidth(2.5), 32},
        {"snap 50.5", l.snapX(50.5), 51}, {"snap -2.5", l.snapX(-2.5), -2},
        {"snap 2.5", l.snapX(2.5), 3},    {"relWidth of a small rect", l.relWidth(125, &half), 3},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(c.got, c.want) << c.what;

    l.setPixelSnapping(false);
    EXPECT_DOUBLE_EQ(l.relHeight(4), 28.8);

    LayoutController halfRes(640, 360, 1280, 720);  // half a stage unit per device pixel
    EXPECT_DOUBLE_EQ(halfRes.relHeight(4), 14.5);   // 14.4 to the nearest half
    // 33.3% of 640 is 213.12, and the nearest half is 213.
    EXPECT_DOUBLE_EQ(halfRes.relX(33.3), 213.0);
}

TEST(LayoutController, AlignmentsPlaceTheBoxAndKeepThePivot) {
    LayoutController l(1280, 720);
    auto q = std::make_shared<display::Quad>(101, 40);
    l.horizontalAlignCenter(*q);
    // The exact centre is 589.5, yet 589 is expected, not 590.
    EXPECT_FLOAT_EQ(q->x(), 589);
    auto button = std::make_shared<display::Quad>(256, 100);
    l.horizontalAlignRight(*button, nullptr, 30);
    // The 30 is a percentage: 1280 - 384 - 256 = 640.
    EXPECT_FLOAT_EQ(button->x(), 640);
    l.verticalAlignBottom(*button, nullptr, 0);
    EXPECT_FLOAT_EQ(button->y(), 620);
    button->setPivot(128, 50);
    l.verticalAlignMiddle(*button);
    // The box's top is at 310, and y adds the pivot's 50.
    EXPECT_FLOAT_EQ(button->y(), 360);
}

TEST(LayoutController, PutInRectFitsKeepingTheAspect) {
    LayoutController l(1280, 720);
    auto img = std::make_shared<display::Quad>(200, 100);
    l.putInRect(*img, {0, 0, 18, 9});
    // The box is 230 by 65 after snapping. Height limits the 2:1 image, giving width 130 and a
    // left gap of (230 - 130) / 2 = 50.
    EXPECT_FLOAT_EQ(img->height(), 65);
    EXPECT_FLOAT_EQ(img->width(), 130);
    EXPECT_FLOAT_EQ(img->y(), 0);
    EXPECT_FLOAT_EQ(img->x(), 50);

    // Equal aspects scale to the box height.
    auto same = std::make_shared<display::Quad>(230, 65);
    l.putInRect(*same, {10, 10, 18, 9});
    EXPECT_FLOAT_EQ(same->height(), 65);
    EXPECT_FLOAT_EQ(same->x(), 128);

    // Margins shrink the box on every side: (28.5, 2.5, 69, 18) of the screen.
    auto wide = std::make_shared<display::Quad>(1000, 100);
    l.putInRect(*wide, {28, 2, 70, 19}, nullptr, 0.5, 0.5);
    EXPECT_FLOAT_EQ(wide->x(), 365);
    // Here width limits: 69% of 1280 is 883.2, snapped to 883.
    EXPECT_FLOAT_EQ(wide->width(), 883);
}

}  // namespace
