/*
 * Shows a value within a range as a thumb on a track and lets touches change it. The setters store
 * their input and then call validate(), which sizes and places both parts from the stored fields.
 * Touches go the other way: onTouch turns a finger's position into a value through valueAt, and
 * setValue stores it, lays the bar out again and reports CHANGE. Since onTouch and valueAt read
 * the thumb's present place and size, the layout has to be current before they run.
 */
#include "ui/ScrollBar.h"

#include <algorithm>
#include <cmath>

#include "display/Quad.h"

namespace ui {

ScrollBar::ScrollBar(Direction direction) : dir_(direction) {
    if (dir_ == Direction::Horizontal) std::swap(w_, h_);
    on(display::Event::TOUCH, this, &ScrollBar::onTouch);
    on(
        display::Event::REMOVED_FROM_STAGE, [this](di::Event&) { hand_.hide(); }, this);
}

std::shared_ptr<ScrollBar> ScrollBar::makeSimple(Direction direction, float thickness,
                                                 std::uint32_t trackColor, float trackAlpha,
                                                 std::uint32_t thumbColor, float thumbAlpha) {
    auto bar = std::make_shared<ScrollBar>(direction);
    auto track = std::make_shared<display::Quad>(thickness, thickness, trackColor);
    track->setAlpha(trackAlpha);
    auto thumb = std::make_shared<display::Quad>(thickness, thickness, thumbColor);
    thumb->setAlpha(thumbAlpha);
    bar->setTrack(track);
    bar->setThumb(thumb);
    if (direction == Direction::Vertical)
        bar->setSize(thickness, 100);
    else
        bar->setSize(100, thickness);
    return bar;
}

void ScrollBar::setTrack(display::DisplayObjectPtr track) {
    if (track_) removeChild(track_.get());
    track_ = std::move(track);
    // Index 0 keeps the track behind the thumb, whichever of the two is set first.
    if (track_) addChildAt(track_, 0);
    validate();
}

void ScrollBar::setThumb(display::DisplayObjectPtr thumb) {
    if (thumb_) removeChild(thumb_.get());
    thumb_ = std::move(thumb);
    if (thumb_) addChild(thumb_);
    validate();
}

void ScrollBar::setRange(double minimum, double maximum, double page) {
    if (!std::isfinite(minimum) || !std::isfinite(maximum) || !std::isfinite(page)) return;
    min_ = minimum;
    // A maximum below the minimum collapses the range to the minimum, so clamp gets ordered
    // bounds. The value is then pulled inside without a CHANGE event.
    max_ = std::max(minimum, maximum);
    page_ = std::max(0.0, page);
    value_ = std::clamp(value_, min_, max_);
    validate();
}

void ScrollBar::setValue(double v) {
    // clamp would let NaN through; an infinity may pass, as it ends at one of the bounds.
    if (std::isnan(v)) return;
    v = std::clamp(v, min_, max_);
    // An unchanged value stops here, so a listener that writes the same value back starts no loop.
    if (v == value_) return;
    value_ = v;
    validate();
    dispatchEventWith(Event::CHANGE);
}

void ScrollBar::setEnabled(bool e) {
    enabled_ = e;
    setTouchable(e);
    // Drops a running drag: onTouch ignores touches while disabled, so it could miss the end of
    // this one and keep waiting for that finger.
    if (!e) touchId_ = -1;
}

void ScrollBar::setSize(float width, float height) {
    w_ = std::isfinite(width) && width > 0 ? width : 0;
    h_ = std::isfinite(height) && height > 0 ? height : 0;
    validate();
}

void ScrollBar::setWidth(float w) {
    // The size is stored before scaling: at scale 2, a requested width of 200 is kept as 100.
    setSize(scaleX() != 0 ? w / std::fabs(scaleX()) : w, h_);
}
void ScrollBar::setHeight(float h) {
    setSize(w_, scaleY() != 0 ? h / std::fabs(scaleY()) : h);
}

void ScrollBar::validate() {
    const bool vertical = dir_ == Direction::Vertical;
    const float length = vertical ? h_ : w_;
    if (track_) {
        track_->setPosition(0, 0);
        track_->setWidth(w_);
        track_->setHeight(h_);
    }
    if (!thumb_) return;
    double range = max_ - min_;
    // The thumb shows the page's share of everything, never shorter than it is thick.
    float thumbLen = range > 0 && page_ > 0 ? static_cast<float>(length * page_ / (range + page_)) : length;
    // The lower bound is capped at the length because clamp needs ordered bounds, even on a bar
    // shorter than it is thick. With length 100, range 300 and page 100 the thumb is 100 * 100 /
    // 400 = 25 long; a value halfway through the range then puts it at 0.5 * 75 = 37.5.
    thumbLen = std::clamp(thumbLen, std::min(length, vertical ? w_ : h_), length);
    float pos = range > 0 ? static_cast<float>((value_ - min_) / range) * (length - thumbLen) : 0;
    thumb_->setVisible(range > 0);
    if (vertical) {
        thumb_->setWidth(w_);
        thumb_->setHeight(thumbLen);
        thumb_->setPosition(0, pos);
    } else {
        thumb_->setWidth(thumbLen);
        thumb_->setHeight(h_);
        thumb_->setPosition(pos, 0);
    }
}

// Inverts the placement done in validate(): a start of 37.5 with 75 of room gives the middle of
// the range. A thumb that fills the bar leaves no room to divide by, which yields the minimum.
double ScrollBar::valueAt(float thumbStart) const {
    const bool vertical = dir_ == Direction::Vertical;
    float length = vertical ? h_ : w_;
    float thumbLen = thumb_ ? (vertical ? thumb_->height() : thumb_->width()) : 0;
    float room = length - thumbLen;
    if (room <= 0) return min_;
    return min_ + (max_ - min_) * std::clamp(thumbStart / room, 0.0f, 1.0f);
}

void ScrollBar::onTouch(di::Event& e) {
    auto* te = dynamic_cast<display::TouchEvent*>(&e);
    if (!te || !enabled_ || max_ <= min_) return;
    if (handCursor_ && thumb_) hand_.onTouch(*te, thumb_.get());
    const bool vertical = dir_ == Direction::Vertical;
    if (touchId_ < 0) {
        const display::Touch* t = te->getTouch(*this, display::TouchPhase::BEGAN);
        if (!t) return;
        touchId_ = t->id;
        display::Point p = t->getLocation(*this);
        float along = vertical ? p.y : p.x;
        float start = thumb_ ? (vertical ? thumb_->y() : thumb_->x()) : 0;
        float len = thumb_ ? (vertical ? thumb_->height() : thumb_->width()) : 0;
        if (thumb_ && t->isTouching(*thumb_)) {
            // Remembers where on the thumb the finger landed, so the thumb does not jump at the
            // first move.
            grabOffset_ = along - start;
        } else {
            // A touch on the track moves one page towards it, then drags from the thumb's middle.
            double step = page_ > 0 ? page_ : (max_ - min_) / 10;
            setValue(along < start ? value_ - step : value_ + step);
            grabOffset_ = len / 2;
        }
        return;
    }
    for (const display::Touch& t : te->touches) {
        // Other fingers are ignored until the one that began the drag ends.
        if (t.id != touchId_) continue;
        if (t.phase == display::TouchPhase::MOVED) {
            display::Point p = t.getLocation(*this);
            setValue(valueAt((vertical ? p.y : p.x) - grabOffset_));
        } else if (t.phase == display::TouchPhase::ENDED) {
            touchId_ = -1;
        }
        return;
    }
}

display::DisplayObject* ScrollBar::hitTest(display::Point local) {
    if (!visible() || !touchable()) return nullptr;
    if (local.x < 0 || local.y < 0 || local.x >= w_ || local.y >= h_) return nullptr;
    if (DisplayObject* hit = Sprite::hitTest(local)) return hit;
    // A spot that no child claims still hits the bar, so its whole rectangle takes touches.
    return this;
}

}  // namespace ui
