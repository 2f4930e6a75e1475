/*
 * Draws one deed as a stack of square pictures looked up by deed id in a fixed table. initialize
 * creates the fills, frames and icons once, all hidden; commitData then shows one of each and
 * fills two labels, so a change of deed only switches visibility, text, colour and opacity. The
 * indices from badgeOf go straight into the picture vectors, so these must keep the order of
 * FILLS, FRAMES and ICONS.
 */
#include "components/DeedGraphicItemRenderer.h"

#include "controllers/AssetsController.h"
#include "controllers/LayoutController.h"
#include "controllers/LocaleController.h"
#include "controllers/UserInterfaceFactory.h"
#include "di/ServiceContainer.h"
#include "display/Image.h"
#include "models/AppModel.h"
#include "models/Deed.h"
#include "ui/Label.h"

namespace {

// Row n belongs to deed id n, and the columns are frame, icon, fill and number. Id 13 is {1, 0, 1,
// "125k"}: achFrameSilver, achCoinsIconSilver, achFillGreen and the text 125k. Inserting a row
// shifts the badges of the ids after it.
constexpr DeedGraphicItemRenderer::Badge kBadges[] = {
    {0, 8, 1, "1"},    {1, 8, 1, "100"}, {2, 8, 1, "2500"}, {0, 2, 2, "10"},   {1, 3, 2, "100"},
    {2, 4, 2, "1000"}, {0, 4, 2, "5"},   {1, 4, 2, "25"},   {0, 5, 0, "1"},    {0, 5, 0, "6"},
    {1, 6, 0, "25"},   {1, 6, 0, "50"},  {2, 7, 0, "100"},  {1, 0, 1, "125k"}, {2, 1, 1, "1.5M"},
    {0, 8, 1, "1"},    {1, 8, 1, "25"},  {1, 8, 1, "25"},   {0, 8, 1, "1"},
};
// Share of the cell height open to the badge; the rest is the strip for the name.
constexpr double kPictures = 0.8;
// Box of the number, as fractions of the badge.
constexpr double kNumberX = 0.15, kNumberY = 0.38, kNumberW = 0.70, kNumberH = 0.40;
constexpr double kNameSize = 1.5;

template <std::size_t N>
std::vector<std::shared_ptr<display::Image>> images(const AssetsController& assets,
                                                    const std::array<const char*, N>& ids, float side) {
    std::vector<std::shared_ptr<display::Image>> out;
    for (const char* id : ids) {
        auto img = assets.getImage(id);
        img->setName(id);
        img->setWidth(side);
        img->setHeight(side);
        img->setVisible(false);
        out.push_back(img);
    }
    return out;
}

}  // namespace

std::optional<DeedGraphicItemRenderer::Badge> DeedGraphicItemRenderer::badgeOf(std::int32_t deedId) {
    if (deedId < 0 || deedId >= static_cast<std::int32_t>(std::size(kBadges))) return std::nullopt;
    return kBadges[deedId];
}

void DeedGraphicItemRenderer::inject(di::Injector& in) {
    BaseListItemRenderer::inject(in);
    in.inject(appModel);
}

void DeedGraphicItemRenderer::initialize() {
    const float w = static_cast<float>(layoutCtrl->relWidth(CELL_WIDTH));
    const float h = static_cast<float>(layoutCtrl->relHeight(CELL_HEIGHT));
    // The badge is square and must fit both ways. A cell of 200 by 200 gives min(200, 160) = 160
    // and x = 20.
    const float side = std::min(w, static_cast<float>(h * kPictures));
    const float x = (w - side) / 2;
    fills_ = images(*assets, FILLS, side);
    frames_ = images(*assets, FRAMES, side);
    icons_ = images(*assets, ICONS, side);
    // The order of adding is the drawing order: fill, frame, number, icon.
    for (const auto& img : fills_) img->setX(x), addChild(img);
    for (const auto& img : frames_) img->setX(x), addChild(img);
    number_ = uiFactory->getLabel("", CELL_HEIGHT * kPictures * kNumberH * 0.7, CELL_WIDTH * kNumberW,
                                  CELL_HEIGHT * kPictures * kNumberH, nullptr, "MyriadBold", 0xFFFFFF,
                                  "center", false, "bold");
    number_->setName("badgeNumber");
    number_->setX(static_cast<float>(x + side * kNumberX));
    number_->setY(static_cast<float>(side * kNumberY));
    addChild(number_);
    for (const auto& img : icons_) img->setX(x), addChild(img);
    name_ = uiFactory->getLabel("", kNameSize, CELL_WIDTH, CELL_HEIGHT * (1 - kPictures), nullptr,
                                "MyriadBoldCond", 0xFFFFFF, "center", true);
    name_->setName("badgeName");
    name_->setY(static_cast<float>(h * kPictures));
    addChild(name_);
}

void DeedGraphicItemRenderer::commitData() {
    // name_ is built last in initialize, so once it is set the other members exist too.
    if (!name_) return;
    // Cleared before the data is looked at, so a missing deed or an unknown id cannot keep the
    // previous badge.
    for (auto* group : {&fills_, &frames_, &icons_}) {
        for (const auto& img : *group) img->setVisible(false);
    }
    number_->setText("");
    name_->setText("");
    // The data may be a Deed or a shared pointer to one.
    const Deed* deed = dataAs<Deed>();
    if (!deed) {
        if (const auto* p = dataAs<std::shared_ptr<Deed>>()) deed = p->get();
    }
    if (!deed) return;
    const std::string zone = appModel ? appModel->zoneName : "King";
    name_->setText(locale->getTranslation("T_" + zone + "DeedName_" + std::to_string(deed->deedId)));
    setAlpha(deed->complete ? 1.0f : INCOMPLETE_ALPHA);
    // An id the table does not know shows its name only.
    const auto badge = badgeOf(deed->deedId);
    if (!badge) return;
    fills_[static_cast<std::size_t>(badge->fill)]->setVisible(true);
    frames_[static_cast<std::size_t>(badge->frame)]->setVisible(true);
    icons_[static_cast<std::size_t>(badge->icon)]->setVisible(true);
    number_->setText(badge->number);
    // The colour follows the frame, so frame 2 gives 0xE7CE26.
    number_->setColor(NUMBER_COLOURS[static_cast<std::size_t>(badge->frame)]);
}
