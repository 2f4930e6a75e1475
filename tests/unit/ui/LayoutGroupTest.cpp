/*
 * Checks how a layout group measures itself and places its children, with plain quads of known
 * size as items. One test lets a padded column find its own size and grow; the other gives a row a
 * fixed size and varies the alignment. Expected values are written as sums of padding, items and
 * gaps, so a failure shows which part is off.
 */
#include <gtest/gtest.h>

#include "display/Quad.h"
#include "ui/LayoutGroup.h"

namespace {

using display::Quad;

std::shared_ptr<Quad> box(float w, float h) {
    return std::make_shared<Quad>(w, h);
}

TEST(LayoutGroupTest, VerticalColumnCentresItemsAndMeasuresWithPadding) {
    auto layout = std::make_shared<ui::VerticalLayout>();
    // Padding runs top, right, bottom, left: the width is 40 + 100 + 20 = 160, and b is centred in
    // the 100 left between the paddings, at 40 + (100 - 60) / 2 = 60.
    layout->gap = 5;
    layout->padding = {10, 20, 30, 40};
    layout->horizontalAlign = ui::HAlign::Center;
    ui::LayoutGroup column(layout);
    auto a = column.addChild(box(100, 10));
    auto b = column.addChild(box(60, 20));
    EXPECT_FLOAT_EQ(column.width(), 40 + 100 + 20);
    EXPECT_FLOAT_EQ(column.height(), 10 + 10 + 5 + 20 + 30);
    EXPECT_FLOAT_EQ(a->x(), 40);
    EXPECT_FLOAT_EQ(b->x(), 40 + 20);
    EXPECT_FLOAT_EQ(b->y(), 25);

    // Added after measuring: it goes below the others at the next measure.
    auto c = column.addChild(box(80, 8));
    EXPECT_FLOAT_EQ(column.height(), 10 + 10 + 5 + 20 + 5 + 8 + 30);
    EXPECT_FLOAT_EQ(c->y(), 50);
    // An item with a pivot is placed by its bounds.
    c->setPivot(40, 4);
    column.validate();
    EXPECT_FLOAT_EQ(c->getBounds(&column).y, 50);
}

TEST(LayoutGroupTest, HorizontalRowAlignmentTable) {
    struct Case {
        ui::VAlign v;
        ui::HAlign h;
        float y, firstX;
    };
    for (Case c :
         {Case{ui::VAlign::Top, ui::HAlign::Left, 0, 0}, Case{ui::VAlign::Middle, ui::HAlign::Center, 15, 70},
          Case{ui::VAlign::Bottom, ui::HAlign::Right, 30, 140}}) {
        auto layout = std::make_shared<ui::HorizontalLayout>();
        layout->gap = 10;
        layout->verticalAlign = c.v;
        layout->horizontalAlign = c.h;
        ui::LayoutGroup row(layout);
        // The items and the gap take 50 + 10 + 100 = 160 of 300, so 140 is free: centred starts at
        // 70, right at 140. The 10 high item has 30 free in 40, hence 15 and 30.
        row.setSize(300, 40);
        auto a = row.addChild(box(50, 10));
        auto b = row.addChild(box(100, 40));
        row.validate();
        EXPECT_FLOAT_EQ(a->y(), c.y);
        EXPECT_FLOAT_EQ(a->x(), c.firstX);
        EXPECT_FLOAT_EQ(b->x(), c.firstX + 60);
        EXPECT_FLOAT_EQ(row.width(), 300);
    }
}

}  // namespace
