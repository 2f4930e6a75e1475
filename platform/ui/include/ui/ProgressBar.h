// A horizontal (or vertical) bar that shows a value between a minimum and a maximum: a background
// skin, and a fill skin (typically a three-slice image) whose width follows the value. The value is
// tweenable through the property "value".
#pragma once

#include "display/Sprite.h"

namespace ui {

class ProgressBar : public display::Sprite {
public:
    enum class Direction { Horizontal, Vertical };

    explicit ProgressBar(Direction direction = Direction::Horizontal);

    // Any display objects; a skin already on another parent is moved here.
    void setBackgroundSkin(display::DisplayObjectPtr skin);
    void setFillSkin(display::DisplayObjectPtr skin);
    const display::DisplayObjectPtr& backgroundSkin() const { return background_; }
    const display::DisplayObjectPtr& fillSkin() const { return fill_; }

    double minimum() const { return min_; }
    double maximum() const { return max_; }
    double value() const { return value_; }
    void setMinimum(double v);
    void setMaximum(double v);
    // Clamped to [minimum, maximum]; NaN is ignored.
    void setValue(double v);
    // (value - minimum) / (maximum - minimum), 0 when the range is empty.
    double ratio() const;

    void setPadding(float top, float right, float bottom, float left);
    void setPadding(float all) { setPadding(all, all, all, all); }

    // The bar's size: set explicitly, otherwise the background skin's size at the time it was set.
    void setSize(float width, float height);
    float width() const override { return w_ * scaleX(); }
    float height() const override { return h_ * scaleY(); }
    void setWidth(float w) override;
    void setHeight(float h) override;

    // Places the fill for the current value (done on every change and before each render).
    void validate();
    // The fill's length for the current value: ratio x (bar length - padding on that axis).
    float fillLength() const;

    bool tweenGet(std::string_view property, double& out) const override;
    bool tweenSet(std::string_view property, double value) override;

private:
    Direction dir_;
    display::DisplayObjectPtr background_, fill_;
    double min_ = 0, max_ = 1, value_ = 0;
    float padTop_ = 0, padRight_ = 0, padBottom_ = 0, padLeft_ = 0;
    float w_ = 0, h_ = 0;
};

using ProgressBarPtr = std::shared_ptr<ProgressBar>;

}  // namespace ui
