// A scroll bar: a track and a thumb (any display objects), a value between a minimum and a maximum,
// and a page (how much of the range is in view, which sets the thumb's length). Dragging the thumb
// or touching the track changes the value and raises CHANGE. Lists make theirs with a factory.
#pragma once

#include <functional>

#include "display/Sprite.h"
#include "ui/Events.h"
#include "ui/HandCursor.h"

namespace ui {

class ScrollBar : public display::Sprite {
public:
    enum class Direction { Horizontal, Vertical };

    explicit ScrollBar(Direction direction = Direction::Vertical);

    // A bar of plain rectangles: a track and a thumb of the given colours and alphas, `thickness`
    // across (the thumb as thick as the track).
    static std::shared_ptr<ScrollBar> makeSimple(Direction direction, float thickness,
                                                 std::uint32_t trackColor, float trackAlpha,
                                                 std::uint32_t thumbColor, float thumbAlpha);

    Direction direction() const { return dir_; }
    void setTrack(display::DisplayObjectPtr track);
    void setThumb(display::DisplayObjectPtr thumb);
    const display::DisplayObjectPtr& thumb() const { return thumb_; }
    const display::DisplayObjectPtr& track() const { return track_; }

    double minimum() const { return min_; }
    double maximum() const { return max_; }
    double value() const { return value_; }
    double page() const { return page_; }
    void setRange(double minimum, double maximum, double page);
    // Clamped to the range; raises CHANGE when it changes.
    void setValue(double v);

    // A pointer hovering over the thumb shows the hand cursor.
    bool useHandCursor() const { return handCursor_; }
    void setUseHandCursor(bool v) { handCursor_ = v; }

    bool isEnabled() const { return enabled_; }
    // A disabled bar takes no touches.
    void setEnabled(bool e);

    void setSize(float width, float height);
    float width() const override { return w_ * scaleX(); }
    float height() const override { return h_ * scaleY(); }
    void setWidth(float w) override;
    void setHeight(float h) override;
    // Thickness across the scrolling direction.
    float thickness() const { return dir_ == Direction::Vertical ? w_ : h_; }

    void validate();
    display::DisplayObject* hitTest(display::Point local) override;

private:
    void onTouch(di::Event& e);
    double valueAt(float along) const;

    Direction dir_;
    display::DisplayObjectPtr track_, thumb_;
    bool handCursor_ = false;
    HandCursor hand_{*this};
    double min_ = 0, max_ = 0, value_ = 0, page_ = 0;
    float w_ = 10, h_ = 100;
    bool enabled_ = true;
    int touchId_ = -1;
    float grabOffset_ = 0;
};

using ScrollBarPtr = std::shared_ptr<ScrollBar>;
using ScrollBarFactory = std::function<ScrollBarPtr()>;

}  // namespace ui
