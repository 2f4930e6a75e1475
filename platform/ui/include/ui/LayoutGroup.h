// A container that places its children with a layout (vertical, horizontal, tiled; none: children
// stay where they are put) and measures itself from them. Children added at any time take their
// place at the next validation; width, height, bounds and rendering all validate first, so a group
// measured, then given one more child, puts it after the others.
#pragma once

#include "display/Sprite.h"
#include "ui/Layout.h"

namespace ui {

class LayoutGroup : public display::Sprite {
public:
    LayoutGroup() = default;
    explicit LayoutGroup(LayoutPtr layout) : layout_(std::move(layout)) {}

    const LayoutPtr& layout() const { return layout_; }
    void setLayout(LayoutPtr layout) { layout_ = std::move(layout); }

    // Drawn under the items at the group's size; not laid out.
    void setBackgroundSkin(display::DisplayObjectPtr skin);
    const display::DisplayObjectPtr& backgroundSkin() const { return background_; }

    // Explicit size (0: measured on that axis).
    void setSize(float width, float height);
    float explicitWidth() const { return w_; }
    float explicitHeight() const { return h_; }
    float width() const override;
    float height() const override;
    void setWidth(float w) override;
    void setHeight(float h) override;

    // Places the items now; returns the group's own size (padding included, unscaled).
    Size validate();

    void render(display::Renderer& r, const display::Matrix& world, float alpha) override;
    void collectBounds(const display::Matrix& m, display::Rectangle& acc, bool& has) const override;

protected:
    std::vector<display::DisplayObjectPtr> items() const;

private:
    LayoutPtr layout_;
    display::DisplayObjectPtr background_;
    float w_ = 0, h_ = 0;
    mutable bool validating_ = false;
    Size measured_;
};

using LayoutGroupPtr = std::shared_ptr<LayoutGroup>;

}  // namespace ui
