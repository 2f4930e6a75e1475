#include "controllers/UserInterfaceFactory.h"

#include "controllers/AssetsController.h"
#include "controllers/LayoutController.h"
#include "controllers/SoundController.h"
#include "di/ServiceContainer.h"
#include "ui/Label.h"

void UserInterfaceFactory::inject(di::Injector& in) {
    in.inject(assets);
    in.inject(audio);
    in.inject(layout);
}

std::shared_ptr<ui::Label> UserInterfaceFactory::getLabel(const std::string& text, double relTextSize,
                                                          double relWidth, double relHeight,
                                                          const display::Rectangle* rectangle,
                                                          const std::string& fontName, std::uint32_t color,
                                                          const std::string& align, bool wordWrap,
                                                          const std::string& fontWeight) const {
    ui::TextFormat format;
    format.font = fontName;
    format.size = static_cast<float>(layout->relHeight(relTextSize, rectangle));
    format.color = color;
    format.bold = fontWeight == "bold";
    format.align = align == "left"    ? ui::Align::Left
                   : align == "right" ? ui::Align::Right
                                      : ui::Align::Center;
    auto label =
        std::make_shared<ui::Label>(text, format, static_cast<float>(layout->relWidth(relWidth, rectangle)),
                                    static_cast<float>(layout->relHeight(relHeight, rectangle)));
    label->setWordWrap(wordWrap);
    label->setTouchable(false);
    return label;
}
