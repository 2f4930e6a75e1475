/*
 * Makes a label with the translation of a key, sized and placed for a plaque given in percent of a
 * picture; the caller adds it to the picture's parent.
 */
#include "minigames/MiniGameTitle.h"

#include "components/BaseComponent.h"
#include "controllers/LayoutController.h"
#include "controllers/LocaleController.h"
#include "controllers/UserInterfaceFactory.h"
#include "ui/Label.h"

namespace {
constexpr std::uint32_t kGold = 0xFFD820;
constexpr double kTextOfPlaque = 0.7;
}  // namespace

std::shared_ptr<ui::Label> MiniGameTitle::make(const BaseComponent& owner, const std::string& key,
                                               const display::Rectangle& picture,
                                               const display::Rectangle& plaque) {
    const display::Rectangle box = owner.layout->subRectFromRect(plaque, &picture);
    // The label is laid out in a box with its corner at zero and then moved by the plaque's
    // corner, so that offset counts once.
    const display::Rectangle local{0, 0, box.width, box.height};
    auto label = owner.uiFactory->getLabel(owner.locale->getTranslation(key), 100 * kTextOfPlaque, 100, 100,
                                           &local, "MyriadBoldCond", kGold, "center");
    label->setName("title");
    label->setTouchable(false);
    BaseComponent::fitText(*label);
    label->setPosition(box.x, box.y);
    return label;
}
