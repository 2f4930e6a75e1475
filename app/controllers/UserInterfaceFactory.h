// The only maker of the app's standard controls. Every size it takes is in layout units of a
// reference rectangle (the screen when none is given).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "di/Injectable.h"
#include "display/Geom.h"
#include "ui/Label.h"
#include "ui/ScrollBar.h"

class AssetsController;
class SoundController;
class LayoutController;
class BaseButton;
namespace display {
class NineSliceImage;
}
namespace ui {
class ToggleButton;
class CheckBox;
class TextInput;
}  // namespace ui

class UserInterfaceFactory : public di::Injectable {
public:
    using Rect = display::Rectangle;

    // Where a button's label sits, in percent of the button.
    static constexpr Rect DEF_LABEL_RECT{10, 17, 80, 66};
    // The inner margin of text inputs, percent of the screen height.
    static constexpr double TEXT_INPUT_PADDING = 1.3;

    void inject(di::Injector& in) override;

    // A label of relWidth x relHeight with text size relTextSize, all of `rectangle`. It takes no
    // touches; a label that does not wrap is centred vertically in its height.
    std::shared_ptr<ui::Label> getLabel(const std::string& text, double relTextSize, double relWidth,
                                        double relHeight, const Rect* rectangle = nullptr,
                                        const std::string& fontName = "MyriadBoldCond",
                                        std::uint32_t color = 0xFFFFFF, const std::string& align = "center",
                                        bool wordWrap = false,
                                        const std::string& fontWeight = "normal") const;
    // The text format of an embedded font family (the size in pixels).
    ui::TextFormat getElementFormat(const std::string& fontName, double textSize, std::uint32_t color,
                                    const std::string& fontWeight = "normal") const;

    // A button whose skin is the picture `skinId`, fitted into relWidth x relHeight keeping its
    // aspect (or stretched to it), with a label in `labelRect` (percent of the button) when
    // `labelText` is given. It plays "click" when pressed.
    std::shared_ptr<BaseButton> getButton(double relWidth, double relHeight,
                                          const std::optional<std::string>& labelText = std::nullopt,
                                          const std::string& skinId = "greenBut",
                                          const Rect* rectangle = nullptr, const Rect* labelRect = nullptr,
                                          const std::string& labelFont = "MyriadBold",
                                          std::uint32_t labelColor = 0xFFFFFF, bool keepAspect = true) const;
    // A button on the nine-slice image of `skinId`, stretched to relWidth x relHeight; a label
    // whenever `labelText` is set (the empty text too). No click sound, no hand cursor;
    // `keepAspect` has no effect.
    std::shared_ptr<BaseButton> getS9But(const std::optional<std::string>& labelText, double relWidth,
                                         double relHeight, const std::string& skinId = "greenBut",
                                         const Rect* rectangle = nullptr, const Rect* labelRect = nullptr,
                                         const std::string& labelFont = "MyriadBold",
                                         std::uint32_t labelColor = 0xFFFFFF, bool keepAspect = true) const;
    // `offSkin` in both states with `onSkin` over it while selected, both scaled to relHeight of
    // `rect` keeping their aspect.
    std::shared_ptr<ui::ToggleButton> getToggleButton(double relHeight, const Rect* rect,
                                                      const std::string& onSkin,
                                                      const std::string& offSkin) const;
    // The toggle of "check" over "checkBoxBg".
    std::shared_ptr<ui::CheckBox> getCheckBox(double relHeight, const Rect* rect = nullptr) const;
    // White "Helvetica" text of relHeight(textSize) on the nine-slice `bgTexId`, with an inner
    // margin of 1.3 % of the screen height whatever `rectangle` is.
    std::shared_ptr<ui::TextInput> getTextInput(const std::string& text, double textSize, double relWidth,
                                                double relHeight, const Rect* rectangle = nullptr,
                                                const std::string& bgTexId = "textInputBg") const;
    // The nine-slice image of a texture of the grid table.
    std::shared_ptr<display::NineSliceImage> getS9Img(const std::string& textureId) const;
    // The centre piece of a texture of the grid table, in texture pixels.
    static std::optional<Rect> getScale9Rect(const std::string& textureId);
    // Makes the app's vertical scroll bar each time it is called.
    ui::ScrollBarFactory getDefaultScrollBarFactory() const;

    std::shared_ptr<AssetsController> assets;
    std::shared_ptr<SoundController> audio;
    std::shared_ptr<LayoutController> layout;

private:
    void addButtonLabel(BaseButton& button, const std::string& text, const Rect* labelRect,
                        const std::string& labelFont, std::uint32_t labelColor) const;
};
