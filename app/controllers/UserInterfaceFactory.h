// The only maker of the app's standard controls. Every size it takes is in layout units of a
// reference rectangle (the screen when none is given).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "di/Injectable.h"
#include "display/Geom.h"

class AssetsController;
class SoundController;
class LayoutController;
namespace ui {
class Label;
}

class UserInterfaceFactory : public di::Injectable {
  public:
    void inject(di::Injector& in) override;

    // A label of relWidth x relHeight with text size relTextSize, all of `rectangle`. It takes no
    // touches; a label that does not wrap is centred vertically in its height.
    std::shared_ptr<ui::Label> getLabel(const std::string& text, double relTextSize, double relWidth,
                                        double relHeight, const display::Rectangle* rectangle = nullptr,
                                        const std::string& fontName = "MyriadBoldCond",
                                        std::uint32_t color = 0xFFFFFF, const std::string& align = "center",
                                        bool wordWrap = false,
                                        const std::string& fontWeight = "normal") const;

    std::shared_ptr<AssetsController> assets;
    std::shared_ptr<SoundController> audio;
    std::shared_ptr<LayoutController> layout;
};
