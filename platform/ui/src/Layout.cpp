/*
 * Arranges display objects in a column, a row or a grid, and does matching arithmetic for lists of
 * equal-sized items. arrange measures real objects and moves them; contentSize, itemPosition and
 * visibleRange touch no objects and work from a count, one item size and the view, so a caller can
 * learn which indices are in view before it has items for them. Those three must keep using the
 * same padding, gaps and column count, or items will not stand where the visible range expects
 * them.
 */
#include "ui/Layout.h"

#include <algorithm>
#include <cmath>

#include "display/Sprite.h"

namespace ui {

namespace {

// Mode 0 leaves the item at the start, 1 centres it and 2 moves it to the end. Negative room gives
// a negative offset, so callers clamp where an oversized item must not stick out at the start.
float alignOffset(float room, int mode) {
    return mode == 0 ? 0 : mode == 1 ? room / 2 : room;
}
int h(HAlign a) {
    return a == HAlign::Left ? 0 : a == HAlign::Center ? 1 : 2;
}
int v(VAlign a) {
    return a == VAlign::Top ? 0 : a == VAlign::Middle ? 1 : 2;
}

// Measures in the parent's coordinates, the same space place moves items in. The pointers must not
// be null.
std::vector<display::Rectangle> boundsOf(const std::vector<display::DisplayObjectPtr>& items) {
    std::vector<display::Rectangle> out;
    out.reserve(items.size());
    for (auto& it : items) out.push_back(it->getBounds(it->parent()));
    return out;
}

// Both ends are inclusive. They are clamped as long long before narrowing, and an empty list gives
// the default range.
IndexRange clampRange(long long first, long long last, int count) {
    if (count <= 0) return {};
    first = std::clamp<long long>(first, 0, count - 1);
    last = std::clamp<long long>(last, 0, count - 1);
    return {static_cast<int>(first), static_cast<int>(last)};
}

// Rounds down rather than toward zero, so -5 over 50 is -1. A step that is not positive, or a
// position that is not finite, gives 0, and the clamp keeps the cast in range.
long long floorDiv(float a, float b) {
    if (!(b > 0) || !std::isfinite(a)) return 0;
    double q = std::floor(static_cast<double>(a) / b);
    return static_cast<long long>(std::clamp(q, -1e15, 1e15));
}

}  // namespace

// Moves by the difference between wanted and measured edge, because an item's position need not be
// its top left corner. An item at x = 50 whose bounds start at 40 goes to x = 10 when its edge is
// wanted at 0.
void Layout::place(display::DisplayObject& item, const display::Rectangle& bounds, float x, float y) {
    item.setPosition(item.x() + (x - bounds.x), item.y() + (y - bounds.y));
}

// An ew or eh of 0 or less means that side is sized by the content. Items 20 and 30 high with gap
// 10 and no padding need 60; in eh = 100 with middle alignment the spare 40 is halved, so they
// start at 20 and 50. Content too tall for eh starts at the top padding.
Size VerticalLayout::arrange(const std::vector<display::DisplayObjectPtr>& items, float ew, float eh) const {
    auto bounds = boundsOf(items);
    float maxW = 0, total = 0;
    for (auto& b : bounds) {
        maxW = std::max(maxW, b.width);
        total += b.height;
    }
    if (!items.empty()) total += gap * static_cast<float>(items.size() - 1);
    float innerW = ew > 0 ? ew - padding.left - padding.right : maxW;
    float contentH = padding.top + total + padding.bottom;
    float y = padding.top + (eh > 0 ? alignOffset(std::max(0.0f, eh - contentH), v(verticalAlign)) : 0);
    for (std::size_t i = 0; i < items.size(); ++i) {
        float x = padding.left + alignOffset(innerW - bounds[i].width, h(horizontalAlign));
        place(*items[i], bounds[i], x, y);
        y += bounds[i].height + gap;
    }
    return {ew > 0 ? ew : maxW + padding.left + padding.right, eh > 0 ? eh : contentH};
}

// The gap count is held at 0 or more, so an empty list measures just its padding on this axis.
// Three items of 40 with gap 10 need 140 plus padding.
Size VerticalLayout::contentSize(int count, Size item, Size) const {
    float n = static_cast<float>(std::max(count, 0));
    return {padding.left + item.width + padding.right,
            padding.top + n * item.height + std::max(0.0f, n - 1) * gap + padding.bottom};
}

display::Point VerticalLayout::itemPosition(int index, Size item, Size view) const {
    float innerW = view.width - padding.left - padding.right;
    return {padding.left + std::max(0.0f, alignOffset(innerW - item.width, h(horizontalAlign))),
            padding.top + static_cast<float>(index) * (item.height + gap)};
}

// With items 40 high, gap 10, no padding, a view of 100 and scrollY 120, the step is 50 and the
// range is 2 to 4. A position inside a gap counts for the item before it.
IndexRange VerticalLayout::visibleRange(int count, Size item, Size view, float, float scrollY) const {
    float step = item.height + gap;
    return clampRange(floorDiv(scrollY - padding.top, step),
                      floorDiv(scrollY + view.height - padding.top, step), count);
}

// The column's steps with the axes swapped: spare width shifts the row as a whole, while an item
// is aligned by itself in the height.
Size HorizontalLayout::arrange(const std::vector<display::DisplayObjectPtr>& items, float ew,
                               float eh) const {
    auto bounds = boundsOf(items);
    float maxH = 0, total = 0;
    for (auto& b : bounds) {
        maxH = std::max(maxH, b.height);
        total += b.width;
    }
    if (!items.empty()) total += gap * static_cast<float>(items.size() - 1);
    float innerH = eh > 0 ? eh - padding.top - padding.bottom : maxH;
    float contentW = padding.left + total + padding.right;
    float x = padding.left + (ew > 0 ? alignOffset(std::max(0.0f, ew - contentW), h(horizontalAlign)) : 0);
    for (std::size_t i = 0; i < items.size(); ++i) {
        float y = padding.top + alignOffset(innerH - bounds[i].height, v(verticalAlign));
        place(*items[i], bounds[i], x, y);
        x += bounds[i].width + gap;
    }
    return {ew > 0 ? ew : contentW, eh > 0 ? eh : maxH + padding.top + padding.bottom};
}

Size HorizontalLayout::contentSize(int count, Size item, Size) const {
    float n = static_cast<float>(std::max(count, 0));
    return {padding.left + n * item.width + std::max(0.0f, n - 1) * gap + padding.right,
            padding.top + item.height + padding.bottom};
}

display::Point HorizontalLayout::itemPosition(int index, Size item, Size view) const {
    float innerH = view.height - padding.top - padding.bottom;
    return {padding.left + static_cast<float>(index) * (item.width + gap),
            padding.top + std::max(0.0f, alignOffset(innerH - item.height, v(verticalAlign)))};
}

IndexRange HorizontalLayout::visibleRange(int count, Size item, Size view, float scrollX, float) const {
    float step = item.width + gap;
    return clampRange(floorDiv(scrollX - padding.left, step),
                      floorDiv(scrollX + view.width - padding.left, step), count);
}

int TiledRowsLayout::columns(Size item, float viewWidth) const {
    if (requestedColumnCount > 0) return requestedColumnCount;
    float inner = viewWidth - padding.left - padding.right;
    // One gap is added to the width because the last column has none after it: 320 wide with items
    // of 100 and gap 10 gives 330 / 110 = 3. The result is at least 1, so callers can divide by
    // it.
    long long n = floorDiv(inner + horizontalGap, item.width + horizontalGap);
    return static_cast<int>(std::clamp<long long>(n, 1, 100000));
}

Size TiledRowsLayout::arrange(const std::vector<display::DisplayObjectPtr>& items, float ew, float eh) const {
    auto bounds = boundsOf(items);
    Size tile;
    for (auto& b : bounds) {
        tile.width = std::max(tile.width, b.width);
        tile.height = std::max(tile.height, b.height);
    }
    // With neither a requested count nor a width, the items go in a single row; the minimum of 1
    // protects the division below when there are none.
    int cols = requestedColumnCount > 0 ? requestedColumnCount
               : ew > 0                 ? columns(tile, ew)
                                        : static_cast<int>(std::max<std::size_t>(items.size(), 1));
    for (std::size_t i = 0; i < items.size(); ++i) {
        int col = static_cast<int>(i) % cols, row = static_cast<int>(i) / cols;
        float x = padding.left + static_cast<float>(col) * (tile.width + horizontalGap) +
                  alignOffset(tile.width - bounds[i].width, h(horizontalAlign));
        float y = padding.top + static_cast<float>(row) * (tile.height + verticalGap) +
                  alignOffset(tile.height - bounds[i].height, v(verticalAlign));
        place(*items[i], bounds[i], x, y);
    }
    Size content = contentSize(static_cast<int>(items.size()), tile, {ew, eh});
    if (requestedColumnCount <= 0 && ew <= 0) {
        float n = static_cast<float>(std::min<std::size_t>(items.size(), cols));
        content.width = padding.left + n * tile.width + std::max(0.0f, n - 1) * horizontalGap + padding.right;
    }
    return {ew > 0 ? ew : content.width, eh > 0 ? eh : content.height};
}

Size TiledRowsLayout::contentSize(int count, Size item, Size view) const {
    int cols = columns(item, view.width);
    // Rounds up to whole rows: 7 items in 3 columns give (7 + 2) / 3 = 3. The width counts used
    // columns only, so 2 items in 3 columns are 2 wide.
    float rows = static_cast<float>((std::max(count, 0) + cols - 1) / cols);
    float c = static_cast<float>(std::min(cols, std::max(count, 0)));
    return {padding.left + c * item.width + std::max(0.0f, c - 1) * horizontalGap + padding.right,
            padding.top + rows * item.height + std::max(0.0f, rows - 1) * verticalGap + padding.bottom};
}

display::Point TiledRowsLayout::itemPosition(int index, Size item, Size view) const {
    int cols = columns(item, view.width);
    int col = index % cols, row = index / cols;
    return {padding.left + static_cast<float>(col) * (item.width + horizontalGap),
            padding.top + static_cast<float>(row) * (item.height + verticalGap)};
}

IndexRange TiledRowsLayout::visibleRange(int count, Size item, Size view, float, float scrollY) const {
    int cols = columns(item, view.width);
    float step = item.height + verticalGap;
    long long firstRow = floorDiv(scrollY - padding.top, step);
    long long lastRow = floorDiv(scrollY + view.height - padding.top, step);
    // Whole rows are returned, from the first item of firstRow to the last of lastRow: rows 1 to 2
    // with 3 columns give 3 to 8, cut to the item count when the last row is not full.
    return clampRange(firstRow * cols, (lastRow + 1) * cols - 1, count);
}

}  // namespace ui
