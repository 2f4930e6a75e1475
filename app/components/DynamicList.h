// A list that loads its rows page by page: it reports when its scroll position reaches either
// end, keeps the rows in view in place when a page is added before or after them, and scrolls to
// a given row. "SCROLLED_TO_TOP" belongs to the maximum position (the last rows in view),
// "SCROLLED_TO_BOTTOM" to the minimum (the first rows).
#pragma once

#include <string>

#include "ui/List.h"

class DynamicList : public ui::List {
public:
    static constexpr const char* SCROLLED_TO_TOP = "SCROLLED_TO_TOP";
    static constexpr const char* SCROLLED_TO_BOTTOM = "SCROLLED_TO_BOTTOM";

    // All sizes in stage units.
    DynamicList(float width, float height, float itemHeight, float vGap, int itemsPerRow = 1);
    ~DynamicList() override;

    // After the data was replaced by data with `itemsLoaded` more items: the rows that were in
    // view stay in view (new items before them after "SCROLLED_TO_BOTTOM", after them after
    // "SCROLLED_TO_TOP"); nothing before any end was reached.
    void onProviderUpdated(int itemsLoaded);
    // Item `position` at the top of the view, never past the end.
    void scrollToIndex(int position);
    // While a page loads: no scroll-end events, no scrolling, no touches, a disabled scroll bar.
    void deactivate();
    void activate();

    // The list's box, whatever rows exist yet: layout groups place it by its size.
    void collectBounds(const display::Matrix& m, display::Rectangle& acc, bool& has) const override;

    float itemHeight() const { return itemHeight_; }
    int itemsPerRow() const { return itemsPerRow_; }
    float vGap;
    // The scroll-end event raised last; empty before the first.
    std::string updateType;
    float recordedDistanceToMax() const { return distToMax_; }
    float recordedPosition() const { return position_; }

private:
    void onScroll();
    float rowStep() const { return itemHeight_ + vGap; }

    float itemHeight_;
    int itemsPerRow_;
    float distToMax_ = 0, position_ = 0;
    bool listening_ = false;
};
