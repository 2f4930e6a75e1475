/*
 * Turns scroll positions into page requests and corrects the position once the page has arrived.
 * onScroll records where the list stood when it reached an end, and onProviderUpdated uses that
 * record to put the same rows back in view. activate and deactivate add and remove the scroll
 * listener around a load.
 */
#include "components/DynamicList.h"

#include <algorithm>

#include "ui/Layout.h"

// Fewer than one item per row is raised to 1, since the row arithmetic divides by this number.
DynamicList::DynamicList(float width, float height, float itemHeight, float vGapValue, int itemsPerRow)
    : vGap(vGapValue), itemHeight_(itemHeight), itemsPerRow_(std::max(1, itemsPerRow)) {
    setSize(width, height);
    if (itemsPerRow_ == 1) {
        auto layout = std::make_shared<ui::VerticalLayout>();
        layout->gap = vGap;
        setLayout(layout);
        setTypicalItemSize(width, itemHeight_);
    } else {
        auto layout = std::make_shared<ui::TiledRowsLayout>();
        layout->requestedColumnCount = itemsPerRow_;
        layout->verticalGap = vGap;
        setLayout(layout);
        setTypicalItemSize(width / static_cast<float>(itemsPerRow_), itemHeight_);
    }
    activate();
}

DynamicList::~DynamicList() {
    off(ui::Event::SCROLL, this, &DynamicList::onScroll);
}

void DynamicList::activate() {
    setTouchable(true);
    // The flag keeps repeated calls from adding the listener twice.
    if (!listening_) on(ui::Event::SCROLL, this, &DynamicList::onScroll);
    listening_ = true;
    if (verticalScrollBar()) verticalScrollBar()->setEnabled(true);
}

void DynamicList::deactivate() {
    // Removed before stopScrolling, so that stopping cannot raise an end event.
    off(ui::Event::SCROLL, this, &DynamicList::onScroll);
    listening_ = false;
    stopScrolling();
    if (verticalScrollBar()) verticalScrollBar()->setEnabled(false);
    setTouchable(false);
}

void DynamicList::onScroll() {
    const float pos = verticalScrollPosition();
    const float max = maxVerticalScrollPosition();
    const char* type = nullptr;
    // Tested first, so a list too short to scroll, where both ends coincide, reports the maximum
    // end.
    if (pos >= max) {
        type = SCROLLED_TO_TOP;
    } else if (pos <= minVerticalScrollPosition()) {
        type = SCROLLED_TO_BOTTOM;
    }
    if (!type) return;
    distToMax_ = max - pos;
    position_ = pos;
    dispatchEventWith(type);
    updateType = type;
}

void DynamicList::onProviderUpdated(int itemsLoaded) {
    // Lays out the new rows first, because the maximum read below must include them.
    validate();
    // A partial row counts as a fraction of a row.
    const float added = static_cast<float>(itemsLoaded) / static_cast<float>(itemsPerRow_) * rowStep();
    if (updateType == SCROLLED_TO_BOTTOM) {
        // With rows of 40, a gap of 10 and two per row, 6 new items add 3 * 50 = 150, so a
        // recorded position of 0 becomes 150.
        setVerticalScrollPosition(added + position_);
    } else if (updateType == SCROLLED_TO_TOP) {
        setVerticalScrollPosition(maxVerticalScrollPosition() - added - distToMax_);
    }
}

void DynamicList::collectBounds(const display::Matrix& m, display::Rectangle& acc, bool& has) const {
    // The size is divided by the scale to get local units for the matrix; a scale of 0 counts as
    // 1.
    const float sx = scaleX() != 0 ? scaleX() : 1, sy = scaleY() != 0 ? scaleY() : 1;
    const display::Rectangle box = m.transformRect({0, 0, width() / sx, height() / sy});
    acc = has ? acc.united(box) : box;
    has = true;
    ui::List::collectBounds(m, acc, has);
}

void DynamicList::scrollToIndex(int position) {
    const float target = static_cast<float>(position) / static_cast<float>(itemsPerRow_) * rowStep();
    setVerticalScrollPosition(std::max(0.0f, std::min(maxVerticalScrollPosition(), target)));
}
