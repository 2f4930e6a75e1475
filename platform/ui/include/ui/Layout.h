// Layouts place the items of a layout group or a list. Each works two ways: it arranges real items
// of any size (layout groups), and it places items of one uniform size by index without touching
// them (lists with a virtual layout: only the rows in view exist).
#pragma once

#include <memory>
#include <vector>

#include "display/DisplayObject.h"

namespace ui {

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

struct Padding {
    float top = 0, right = 0, bottom = 0, left = 0;
    static Padding all(float v) { return {v, v, v, v}; }
};

struct Size {
    float width = 0, height = 0;
};

// Inclusive range of item indexes; empty when last < first.
struct IndexRange {
    int first = 0, last = -1;
    int count() const { return last >= first ? last - first + 1 : 0; }
};

class Layout {
public:
    virtual ~Layout() = default;

    Padding padding;
    float gap = 0;
    HAlign horizontalAlign = HAlign::Left;
    VAlign verticalAlign = VAlign::Top;

    // Places `items` (children of one container) in a box of explicit size (0: measured on that
    // axis) and returns the box's size, padding included.
    virtual Size arrange(const std::vector<display::DisplayObjectPtr>& items, float explicitWidth,
                         float explicitHeight) const = 0;

    // Uniform items of itemWidth x itemHeight in a view of viewWidth x viewHeight:
    virtual Size contentSize(int count, Size item, Size view) const = 0;
    virtual display::Point itemPosition(int index, Size item, Size view) const = 0;
    // The items that a view scrolled to (scrollX, scrollY) shows, partly or wholly.
    virtual IndexRange visibleRange(int count, Size item, Size view, float scrollX, float scrollY) const = 0;

protected:
    // Moves an item so that its bounds (in its parent's space) start at (x, y).
    static void place(display::DisplayObject& item, const display::Rectangle& bounds, float x, float y);
};

// Items top to bottom, each aligned horizontally in the column.
class VerticalLayout : public Layout {
public:
    Size arrange(const std::vector<display::DisplayObjectPtr>& items, float explicitWidth,
                 float explicitHeight) const override;
    Size contentSize(int count, Size item, Size view) const override;
    display::Point itemPosition(int index, Size item, Size view) const override;
    IndexRange visibleRange(int count, Size item, Size view, float scrollX, float scrollY) const override;
};

// Items left to right, each aligned vertically in the row.
class HorizontalLayout : public Layout {
public:
    Size arrange(const std::vector<display::DisplayObjectPtr>& items, float explicitWidth,
                 float explicitHeight) const override;
    Size contentSize(int count, Size item, Size view) const override;
    display::Point itemPosition(int index, Size item, Size view) const override;
    IndexRange visibleRange(int count, Size item, Size view, float scrollX, float scrollY) const override;
};

// Tiles of one size in rows, left to right and then top to bottom; scrolls vertically.
class TiledRowsLayout : public Layout {
public:
    // 0: as many columns as the width allows.
    int requestedColumnCount = 0;
    float horizontalGap = 0, verticalGap = 0;

    int columns(Size item, float viewWidth) const;
    Size arrange(const std::vector<display::DisplayObjectPtr>& items, float explicitWidth,
                 float explicitHeight) const override;
    Size contentSize(int count, Size item, Size view) const override;
    display::Point itemPosition(int index, Size item, Size view) const override;
    IndexRange visibleRange(int count, Size item, Size view, float scrollX, float scrollY) const override;
};

using LayoutPtr = std::shared_ptr<Layout>;

}  // namespace ui
