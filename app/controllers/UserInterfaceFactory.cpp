/*
 * Builds the app's standard controls from textures, text and sizes given relative to a reference
 * rectangle. The makers turn those sizes into pixels through the layout controller, size the
 * skins, and only then wrap them in a control. Plain pictures come straight from the assets
 * controller, while stretchable ones go through the nine-slice path, which pairs a texture with
 * its entry in a fixed grid table. Both kinds of push button share one label step, which measures
 * the finished button. The makers keep nothing between calls, but they dereference the injected
 * controllers, so injection has to come first.
 */
#include "controllers/UserInterfaceFactory.h"

#include <array>
#include <utility>

#include "components/BaseButton.h"
#include "controllers/AssetsController.h"
#include "controllers/LayoutController.h"
#include "controllers/SoundController.h"
#include "di/ServiceContainer.h"
#include "display/Quad.h"
#include "display/SliceImage.h"
#include "runtime/Log.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/TextInput.h"

namespace {

// Ties a texture id to the part of the picture that may stretch; the margins around that part form
// the fixed borders.
struct Grid {
    const char* id;
    display::Rectangle grid;
};

// Each rectangle is x, y, width, height in texture pixels. For "greenBut" the left border is 34
// wide, the top one 25 high, and the centre spans x from 34 to 194. Keep the array size equal to
// the number of rows: a spare element would have a null id, which the string comparison in
// getScale9Rect must not meet.
constexpr std::array<Grid, 14> kGrids = {{
    {"greenBut", {34, 25, 160, 10}},
    {"redBut", {34, 25, 160, 10}},
    {"blueBut", {34, 25, 160, 10}},
    {"winBg", {44, 36, 447, 252}},
    {"winBgBlackTrans", {28, 28, 419, 247}},
    {"textInputBg", {9, 8, 41, 33}},
    {"textInputBgWhite", {9, 8, 41, 33}},
    {"xpFill", {20, 0, 4, 40}},
    {"xpFillBg", {20, 0, 160, 40}},
    {"friendMenuBg", {12, 12, 16, 16}},
    {"tier_bg", {11, 11, 71, 79}},
    {"speechBubble", {28, 30, 18, 5}},
    {"friendSelectorBg", {11, 12, 42, 34}},
    {"blackButBg", {11, 12, 46, 40}},
}};

constexpr const char* kClickSound = "click";
constexpr const char* kInputFont = "Helvetica";
// Text size as a share of the label box's height. With the default box, 66 percent of the button,
// the text gets 0.6 * 66 = 39.6 percent of the button's height.
constexpr double kLabelTextShare = 0.6;
constexpr float kScrollTrackAlpha = 0.2f, kScrollThumbAlpha = 0.7f;
constexpr double kScrollBarWidth = 2.5;

// Matching is exact and case-sensitive; any other word, a misspelt one included, centres the text.
ui::Align alignOf(const std::string& align) {
    if (align == "left") return ui::Align::Left;
    if (align == "right") return ui::Align::Right;
    return ui::Align::Center;
}

}  // namespace

void UserInterfaceFactory::inject(di::Injector& in) {
    in.inject(assets);
    in.inject(audio);
    in.inject(layout);
}

// Only the exact word "bold" sets the bold flag; any other weight gives the regular face.
// Alignment is left at the format's default, so callers set it afterwards.
ui::TextFormat UserInterfaceFactory::getElementFormat(const std::string& fontName, double textSize,
                                                      std::uint32_t color,
                                                      const std::string& fontWeight) const {
    ui::TextFormat format;
    format.font = fontName;
    format.size = static_cast<float>(textSize);
    format.color = color;
    format.bold = fontWeight == "bold";
    return format;
}

// Text size is measured against the rectangle's height, not its width: a relTextSize of 5 in a
// rectangle 400 high gives 20 pixels.
std::shared_ptr<ui::Label> UserInterfaceFactory::getLabel(const std::string& text, double relTextSize,
                                                          double relWidth, double relHeight,
                                                          const Rect* rectangle, const std::string& fontName,
                                                          std::uint32_t color, const std::string& align,
                                                          bool wordWrap,
                                                          const std::string& fontWeight) const {
    ui::TextFormat format =
        getElementFormat(fontName, layout->relHeight(relTextSize, rectangle), color, fontWeight);
    format.align = alignOf(align);
    auto label =
        std::make_shared<ui::Label>(text, format, static_cast<float>(layout->relWidth(relWidth, rectangle)),
                                    static_cast<float>(layout->relHeight(relHeight, rectangle)));
    label->setWordWrap(wordWrap);
    label->setTouchable(false);
    return label;
}

// The button itself serves as the reference rectangle, so the label's box and text scale with it.
// Its size must therefore be final before this call. On a button 200 by 50, the default box is 160
// by 33, placed at 20, 8.5.
void UserInterfaceFactory::addButtonLabel(BaseButton& button, const std::string& text, const Rect* labelRect,
                                          const std::string& labelFont, std::uint32_t labelColor) const {
    const Rect lr = labelRect ? *labelRect : DEF_LABEL_RECT;
    const Rect butRect{0, 0, button.width(), button.height()};
    auto label =
        getLabel(text, kLabelTextShare * lr.height, lr.width, lr.height, &butRect, labelFont, labelColor);
    layout->setPosition(*label, lr.x, lr.y, &butRect);
    button.setLabel(label);
}

std::shared_ptr<BaseButton> UserInterfaceFactory::getButton(double relWidth, double relHeight,
                                                            const std::optional<std::string>& labelText,
                                                            const std::string& skinId, const Rect* rectangle,
                                                            const Rect* labelRect,
                                                            const std::string& labelFont,
                                                            std::uint32_t labelColor, bool keepAspect) const {
    // Fitting with keepAspect can leave the skin narrower or lower than the requested box.
    auto skin = assets->getImage(skinId);
    if (keepAspect) {
        layout->putInRect(*skin, Rect{0, 0, static_cast<float>(relWidth), static_cast<float>(relHeight)},
                          rectangle);
    } else {
        skin->setWidth(static_cast<float>(layout->relWidth(relWidth, rectangle)));
        skin->setHeight(static_cast<float>(layout->relHeight(relHeight, rectangle)));
    }
    // Clears any offset the fitting gave the skin, so that the picture starts at the button's own
    // origin, where the label's coordinates also start.
    skin->setPosition(0, 0);
    auto button = std::make_shared<BaseButton>(skin);
    button->setName(skinId);
    // An absent text adds no label object, whereas an empty string still creates one.
    if (labelText) addButtonLabel(*button, *labelText, labelRect, labelFont, labelColor);
    button->audio = audio;
    button->clickSoundId = kClickSound;
    button->setUseHandCursor(true);
    return button;
}

std::shared_ptr<BaseButton> UserInterfaceFactory::getS9But(
    const std::optional<std::string>& labelText, double relWidth, double relHeight, const std::string& skinId,
    const Rect* rectangle, const Rect* labelRect, const std::string& labelFont, std::uint32_t labelColor,
    bool /*keepAspect*/) const {
    // Width and height are set independently here, since the nine-slice borders keep their shape
    // when the centre stretches.
    auto skin = getS9Img(skinId);
    skin->setWidth(static_cast<float>(layout->relWidth(relWidth, rectangle)));
    skin->setHeight(static_cast<float>(layout->relHeight(relHeight, rectangle)));
    auto button = std::make_shared<BaseButton>(skin);
    button->setName(skinId);
    if (labelText) addButtonLabel(*button, *labelText, labelRect, labelFont, labelColor);
    return button;
}

std::shared_ptr<ui::ToggleButton> UserInterfaceFactory::getToggleButton(double relHeight, const Rect* rect,
                                                                        const std::string& onSkin,
                                                                        const std::string& offSkin) const {
    auto off = assets->getImage(offSkin);
    auto on = assets->getImage(onSkin);
    // Each picture is scaled from its own proportions, so both get the same height but may differ
    // in width.
    layout->propHeightScale(*off, rect, relHeight);
    layout->propHeightScale(*on, rect, relHeight);
    auto toggle = std::make_shared<ui::ToggleButton>(off, on);
    toggle->setUseHandCursor(true);
    return toggle;
}

std::shared_ptr<ui::CheckBox> UserInterfaceFactory::getCheckBox(double relHeight, const Rect* rect) const {
    auto box = assets->getImage("checkBoxBg");
    auto tick = assets->getImage("check");
    layout->propHeightScale(*box, rect, relHeight);
    layout->propHeightScale(*tick, rect, relHeight);
    auto check = std::make_shared<ui::CheckBox>(box, tick);
    check->setUseHandCursor(true);
    return check;
}

std::shared_ptr<ui::TextInput> UserInterfaceFactory::getTextInput(const std::string& text, double textSize,
                                                                  double relWidth, double relHeight,
                                                                  const Rect* rectangle,
                                                                  const std::string& bgTexId) const {
    auto input = std::make_shared<ui::TextInput>();
    ui::TextFormat format = getElementFormat(kInputFont, layout->relHeight(textSize, rectangle), 0xFFFFFF);
    format.align = ui::Align::Left;
    input->setTextFormat(format);
    input->setBackgroundSkin(getS9Img(bgTexId));
    // No rectangle is passed, unlike for the text and box sizes, so inputs in differently sized
    // panels share one margin.
    input->setPadding(static_cast<float>(layout->relHeight(TEXT_INPUT_PADDING)));
    input->setSize(static_cast<float>(layout->relWidth(relWidth, rectangle)),
                   static_cast<float>(layout->relHeight(relHeight, rectangle)));
    input->setText(text);
    return input;
}

// Linear search by exact id; an unknown id yields an empty optional, which getS9Img turns into a
// whole-picture grid.
std::optional<display::Rectangle> UserInterfaceFactory::getScale9Rect(const std::string& textureId) {
    for (const Grid& g : kGrids) {
        if (textureId == g.id) return g.grid;
    }
    return std::nullopt;
}

std::shared_ptr<display::NineSliceImage> UserInterfaceFactory::getS9Img(const std::string& textureId) const {
    auto texture = assets->getTexture(textureId);
    auto grid = getScale9Rect(textureId);
    if (!grid) {
        // No grid: the whole picture stretches like a plain image.
        runtime::trace("no nine-slice grid for \"" + textureId + "\"; stretched whole");
        // The grid covers the full texture, leaving no borders. A null texture gets a 1 by 1 grid,
        // which avoids dereferencing it here.
        grid = Rect{0, 0, texture ? texture->width() : 1.0f, texture ? texture->height() : 1.0f};
    }
    auto image = std::make_shared<display::NineSliceImage>(texture, *grid);
    image->setName(textureId);
    return image;
}

ui::ScrollBarFactory UserInterfaceFactory::getDefaultScrollBarFactory() const {
    // The width is worked out once, against the screen, and captured by value. The returned
    // factory thus does not depend on this object's lifetime, but its bars keep that width even if
    // the layout changes later; ask for a new factory to pick up a new size.
    const auto width = static_cast<float>(layout->relWidth(kScrollBarWidth));
    return [width] {
        auto bar = ui::ScrollBar::makeSimple(ui::ScrollBar::Direction::Vertical, width, 0xFFFFFF,
                                             kScrollTrackAlpha, 0xFFFFFF, kScrollThumbAlpha);
        bar->setUseHandCursor(true);
        return bar;
    };
}
