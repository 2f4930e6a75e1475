/*
 * Builds a framed box with one centred, translated hint; all of it happens once, in create(), from
 * the two sizes stored by the constructor.
 */
#include "components/Tooltip.h"

#include "controllers/LayoutController.h"
#include "controllers/LocaleController.h"
#include "controllers/UserInterfaceFactory.h"
#include "ui/Label.h"

namespace {
constexpr double kTextSize = 50, kTextWidth = 90, kTextHeight = 70;  // percent of the box
}

Tooltip::Tooltip(double width, double height, double /*textHeight*/) : width_(width), height_(height) {}

void Tooltip::create() {
    bg_ = uiFactory->getS9Img("friendMenuBg");
    bg_->setWidth(static_cast<float>(layout->relWidth(width_)));
    bg_->setHeight(static_cast<float>(layout->relHeight(height_)));
    addChild(bg_);
    // Read back from the sized background, so the label's percentages and its centring follow the
    // real box. The origin is 0,0 because both are children of this component.
    const display::Rectangle box{0, 0, bg_->width(), bg_->height()};
    label_ = uiFactory->getLabel(locale->getTranslation("T_ChatTooltip"), kTextSize, kTextWidth, kTextHeight,
                                 &box, "MyriadBold", 0xFFFFFF, "center", true);
    layout->horizontalAlignCenter(*label_, &box);
    layout->verticalAlignMiddle(*label_, &box);
    addChild(label_);
}
