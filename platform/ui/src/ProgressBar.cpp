/*
 * Draws a value within a range as a fill skin stretched over a background skin. The setters for
 * skins, padding, size and value end in validate(), which places both skins straight away instead
 * of waiting for a render. The range setters go through setValue(), so min_ <= value_ <= max_ is
 * restored whenever a limit moves. The value can also be tweened by name.
 */
#include "ui/ProgressBar.h"

#include <algorithm>
#include <cmath>

namespace ui {

ProgressBar::ProgressBar(Direction direction) : dir_(direction) {}

void ProgressBar::setBackgroundSkin(display::DisplayObjectPtr skin) {
    if (skin == background_) return;
    if (background_) removeChild(background_.get());
    background_ = std::move(skin);
    if (background_) {
        addChildAt(background_, 0);
        // A bar with no size yet takes the skin's own size. Later skins are stretched to the size
        // already held.
        if (w_ <= 0) w_ = background_->width();
        if (h_ <= 0) h_ = background_->height();
    }
    validate();
}

void ProgressBar::setFillSkin(display::DisplayObjectPtr skin) {
    if (skin == fill_) return;
    if (fill_) removeChild(fill_.get());
    fill_ = std::move(skin);
    if (fill_) addChild(fill_);
    validate();
}

// A minimum above the maximum pushes the maximum up, since std::clamp needs ordered bounds. With 0
// to 100 and value 50, setting 120 makes all three 120 and the ratio 0.
void ProgressBar::setMinimum(double v) {
    if (!std::isfinite(v)) return;
    min_ = v;
    if (max_ < min_) max_ = min_;
    setValue(value_);
}

void ProgressBar::setMaximum(double v) {
    if (!std::isfinite(v)) return;
    max_ = v;
    if (min_ > max_) min_ = max_;
    setValue(value_);
}

void ProgressBar::setValue(double v) {
    // NaN would pass through the clamp unchanged. Infinities are fine, as they land on the nearest
    // limit.
    if (std::isnan(v)) return;
    value_ = std::clamp(v, min_, max_);
    validate();
}

// An empty range counts as 0, which also avoids dividing by zero.
double ProgressBar::ratio() const {
    return max_ > min_ ? (value_ - min_) / (max_ - min_) : 0.0;
}

void ProgressBar::setPadding(float top, float right, float bottom, float left) {
    auto ok = [](float v) { return std::isfinite(v) ? v : 0.0f; };
    padTop_ = ok(top);
    padRight_ = ok(right);
    padBottom_ = ok(bottom);
    padLeft_ = ok(left);
    validate();
}

void ProgressBar::setSize(float width, float height) {
    w_ = std::isfinite(width) && width > 0 ? width : 0;
    h_ = std::isfinite(height) && height > 0 ? height : 0;
    validate();
}

void ProgressBar::setWidth(float w) {
    setSize(scaleX() != 0 ? w / std::fabs(scaleX()) : w, h_);
}
void ProgressBar::setHeight(float h) {
    setSize(w_, scaleY() != 0 ? h / std::fabs(scaleY()) : h);
}

// A width of 200 with 10 of padding on each side leaves 180, so a ratio of 0.25 gives 45. Padding
// larger than the bar gives 0 rather than a negative length.
float ProgressBar::fillLength() const {
    float track = dir_ == Direction::Horizontal ? w_ - padLeft_ - padRight_ : h_ - padTop_ - padBottom_;
    return std::max(0.0f, static_cast<float>(ratio()) * track);
}

void ProgressBar::validate() {
    if (background_) {
        background_->setPosition(0, 0);
        if (w_ > 0) background_->setWidth(w_);
        if (h_ > 0) background_->setHeight(h_);
    }
    if (!fill_) return;
    float len = fillLength();
    // A slice image cannot be drawn narrower than nothing; an empty bar shows no fill at all.
    fill_->setVisible(len > 0);
    if (dir_ == Direction::Horizontal) {
        fill_->setPosition(padLeft_, padTop_);
        if (len > 0) fill_->setWidth(len);
        if (h_ - padTop_ - padBottom_ > 0) fill_->setHeight(h_ - padTop_ - padBottom_);
    } else {
        // A vertical bar fills from the bottom up.
        fill_->setPosition(padLeft_, h_ - padBottom_ - len);
        if (len > 0) fill_->setHeight(len);
        if (w_ - padLeft_ - padRight_ > 0) fill_->setWidth(w_ - padLeft_ - padRight_);
    }
}

// Together with tweenSet() this makes "value" a tweenable property. Each step goes through
// setValue(), so it is clamped and redrawn.
bool ProgressBar::tweenGet(std::string_view p, double& out) const {
    if (p == "value") {
        out = value_;
        return true;
    }
    return Sprite::tweenGet(p, out);
}

bool ProgressBar::tweenSet(std::string_view p, double v) {
    if (p == "value") {
        setValue(v);
        return true;
    }
    return Sprite::tweenSet(p, v);
}

}  // namespace ui
