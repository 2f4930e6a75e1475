/*
 * Places a group's children, either through a layout object or freely, and stretches an optional
 * background skin over the result. The setters here run no layout themselves. validate() does the
 * work when the group is rendered or asked for its width, height or bounds, and leaves the
 * unscaled size in measured_. The background is a child like the others but is kept out of the
 * measuring, so it follows the content's size and never feeds into it.
 */
#include "ui/LayoutGroup.h"

#include <cmath>

namespace ui {

void LayoutGroup::setBackgroundSkin(display::DisplayObjectPtr skin) {
    if (background_) removeChild(background_.get());
    background_ = std::move(skin);
    if (background_) addChildAt(background_, 0);
}

void LayoutGroup::setSize(float width, float height) {
    w_ = std::isfinite(width) && width > 0 ? width : 0;
    h_ = std::isfinite(height) && height > 0 ? height : 0;
}

std::vector<display::DisplayObjectPtr> LayoutGroup::items() const {
    std::vector<display::DisplayObjectPtr> out;
    out.reserve(children().size());
    for (auto& c : children())
        if (c != background_) out.push_back(c);
    return out;
}

// An axis with an explicit size keeps it; 0 means measured from the content. The validating_ flag
// stops recursion: a child or layout that asks for this group's size during the pass gets the
// previous measured_ value.
Size LayoutGroup::validate() {
    if (validating_) return measured_;
    validating_ = true;
    if (layout_) {
        measured_ = layout_->arrange(items(), w_, h_);
    } else {
        // Free placement: the extent of the children from the group's origin.
        display::Rectangle acc;
        bool has = false;
        for (auto& c : items()) {
            display::Rectangle b = c->getBounds(this);
            acc = has ? acc.united(b) : b;
            has = true;
        }
        // A lone child at (20, 10) sized 100 by 50 gives 120 by 60, since only the right and
        // bottom edges count from the origin.
        measured_ = {w_ > 0 ? w_ : (has ? std::max(0.0f, acc.right()) : 0),
                     h_ > 0 ? h_ : (has ? std::max(0.0f, acc.bottom()) : 0)};
    }
    if (background_) {
        background_->setPosition(0, 0);
        if (measured_.width > 0) background_->setWidth(measured_.width);
        if (measured_.height > 0) background_->setHeight(measured_.height);
    }
    validating_ = false;
    return measured_;
}

// Reading the size runs a full layout pass, so children may move. An unscaled width of 100 at
// scaleX -2 reads as 200.
float LayoutGroup::width() const {
    return const_cast<LayoutGroup*>(this)->validate().width * std::fabs(scaleX());
}
float LayoutGroup::height() const {
    return const_cast<LayoutGroup*>(this)->validate().height * std::fabs(scaleY());
}

void LayoutGroup::setWidth(float w) {
    setSize(scaleX() != 0 ? w / std::fabs(scaleX()) : w, h_);
}
void LayoutGroup::setHeight(float h) {
    setSize(w_, scaleY() != 0 ? h / std::fabs(scaleY()) : h);
}

void LayoutGroup::render(display::Renderer& r, const display::Matrix& world, float alpha) {
    validate();
    Sprite::render(r, world, alpha);
}

void LayoutGroup::collectBounds(const display::Matrix& m, display::Rectangle& acc, bool& has) const {
    if (!validating_) const_cast<LayoutGroup*>(this)->validate();
    Sprite::collectBounds(m, acc, has);
    // An explicit or measured box counts even where no child draws (padding, empty rows).
    if (measured_.width > 0 || measured_.height > 0) {
        display::Rectangle box = m.transformRect({0, 0, measured_.width, measured_.height});
        acc = has ? acc.united(box) : box;
        has = true;
    }
}

}  // namespace ui
