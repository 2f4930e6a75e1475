// The root of the display tree: it has a fixed size (changed only by resize), a background colour,
// the touch processor, and the frame tick that raises ENTER_FRAME on every object on it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "display/Sprite.h"
#include "display/TouchProcessor.h"

namespace display {

class Stage : public Sprite {
public:
    Stage(float width, float height, std::uint32_t color = 0x000000);
    ~Stage() override;

    float stageWidth() const { return w_; }
    float stageHeight() const { return h_; }
    // Changes the size and raises RESIZE (a ResizeEvent) on the stage.
    void setSize(float width, float height);
    // Raises RESIZE with the current size (what the app does after loading).
    void dispatchResize();
    std::uint32_t color() const { return color_; }
    void setColor(std::uint32_t c) { color_ = c & 0xFFFFFF; }

    // One frame: advances the touch clock, steps loading asset stores and raises ENTER_FRAME on
    // every object on the stage (parents first; objects added during the frame wait for the next).
    void advanceFrame(double dt);

    TouchProcessor& touchProcessor() { return touch_; }

    // Inside the stage a point always hits something: the stage itself when no child is there.
    DisplayObject* hitTest(Point local) override;
    float width() const override { return w_; }
    float height() const override { return h_; }
    void setWidth(float) override {}
    void setHeight(float) override {}

private:
    float w_, h_;
    std::uint32_t color_;
    TouchProcessor touch_;
    std::vector<std::shared_ptr<DisplayObject>> frameList_;
};

using StagePtr = std::shared_ptr<Stage>;

}  // namespace display
