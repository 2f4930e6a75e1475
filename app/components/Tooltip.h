// The bubble that TooltipManager shows: a box with the translated chat hint.
#pragma once

#include <memory>

#include "components/BaseComponent.h"
#include "display/SliceImage.h"

namespace ui {
class Label;
}

class Tooltip : public BaseComponent {
public:
    // `width` and `height` in percent of the screen; `textHeight` is not used.
    Tooltip(double width, double height, double textHeight = 0);

    void create() override;

    const std::shared_ptr<display::NineSliceImage>& background() const { return bg_; }
    const std::shared_ptr<ui::Label>& label() const { return label_; }

private:
    double width_, height_;
    std::shared_ptr<display::NineSliceImage> bg_;
    std::shared_ptr<ui::Label> label_;
};
