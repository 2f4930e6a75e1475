/*
 * Creates the widgets for all three states of a deed up front and afterwards only changes texts
 * and visibility. commitData() fills the texts from the current record, derives the state with
 * stateOf() and hands it to show(), which decides what is seen. Taps on the two buttons go to
 * collect() and share(), which read the record again at that moment instead of keeping a copy. The
 * record is never changed here; collecting only raises events.
 */
#include "components/DeedItemRenderer.h"

#include <cstdio>

#include "components/BaseButton.h"
#include "constants/C_Color.h"
#include "controllers/AssetsController.h"
#include "controllers/FBController.h"
#include "controllers/LayoutController.h"
#include "controllers/LocaleController.h"
#include "controllers/UserInterfaceFactory.h"
#include "di/ServiceContainer.h"
#include "display/Image.h"
#include "display/SliceImage.h"
#include "events/AppEvent.h"
#include "events/ParticleEvent.h"
#include "models/AppModel.h"
#include "models/Deed.h"
#include "ui/Events.h"
#include "ui/Label.h"
#include "util/OptionalService.h"

namespace {
// Margins, widths and heights here are percentages that the layout controller turns into stage
// units.
constexpr double kMargin = 2;
constexpr double kNameSize = 3, kDescSize = 1.8, kProgressSize = 2.4;
constexpr double kProgressWidth = 20, kButWidth = 16, kButHeight = 8;
// A fraction of the row's height, not a percentage: the claimed icon is 0.7 of the row and both
// coins are half of that, 0.35.
constexpr double kIcon = 0.7;
constexpr std::uint32_t kGold = 0xE7CE26;
}  // namespace

// The order of the tests matters: a claimed deed may be complete as well, and testing complete
// first would offer its gift again.
DeedItemRenderer::State DeedItemRenderer::stateOf(const Deed& d) {
    if (d.rewardClaimed) return State::Claimed;
    if (d.complete) return State::Collectable;
    return State::InProgress;
}

std::string DeedItemRenderer::progressText(const Deed& d) {
    // 1 of 4 gives "25.00 %". The goal test avoids a division by zero and yields "100.00 %".
    // Nothing caps the value, so 5 of 4 reads "125.00 %".
    const double percent = d.goal > 0 ? d.progress * 100 / d.goal : 100;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f %%", percent);
    return buf;
}

void DeedItemRenderer::inject(di::Injector& in) {
    BaseListItemRenderer::inject(in);
    in.inject(appModel);
    // May leave the pointer null, which share() checks for.
    injectOptional(in, fbController, "fbController");
}

// Becomes part of the translation keys: zone "King" and deed 7 give "T_KingDeedName_7". Without an
// app model "King" is used, so a key can still be formed.
std::string DeedItemRenderer::zone() const {
    return appModel ? appModel->zoneName : "King";
}

// Sets w_ and h_ first, since the positions below are worked out from them. Widgets that share a
// place, such as the progress text and the two buttons at the right edge, rely on show() to keep
// them from appearing together.
void DeedItemRenderer::initialize() {
    w_ = static_cast<float>(layoutCtrl->relWidth(BOX_WIDTH));
    h_ = static_cast<float>(layoutCtrl->relHeight(BOX_HEIGHT));
    const float margin = static_cast<float>(layoutCtrl->relWidth(kMargin));
    box_ = uiFactory->getS9Img("blackButBg");
    box_->setWidth(w_);
    box_->setHeight(h_);
    addChild(box_);

    name_ = uiFactory->getLabel("", kNameSize, 30, BOX_HEIGHT / 2, nullptr, "MyriadBoldCond", kGold, "left");
    name_->setName("deedName");
    name_->setX(margin);
    addChild(name_);
    desc_ =
        uiFactory->getLabel("", kDescSize, 24, BOX_HEIGHT / 2, nullptr, "MyriadBoldCond", 0xFFFFFF, "left");
    desc_->setName("deedDesc");
    desc_->setX(margin);
    desc_->setY(h_ / 2);
    addChild(desc_);

    const float iconSide = static_cast<float>(h_ * kIcon);
    // The description starts at the margin and is 24 percent wide, so the gift column begins where
    // it ends.
    const float giftX = margin + static_cast<float>(layoutCtrl->relWidth(24));
    coin_ = assets->getImage("coin");
    coin_->setWidth(iconSide / 2);
    coin_->setHeight(iconSide / 2);
    coin_->setX(giftX);
    // Centres the coin in the lower half of the row, beside the gift amount. For a row 100 high
    // the coin is 35, so y is 50 + (50 - 35) / 2 = 57.5.
    coin_->setY(h_ / 2 + (h_ / 2 - iconSide / 2) / 2);
    addChild(coin_);
    gift_ =
        uiFactory->getLabel("", kDescSize, 10, BOX_HEIGHT / 2, nullptr, "MyriadBoldCond", 0xFFFFFF, "left");
    gift_->setName("deedGift");
    gift_->setX(giftX + iconSide / 2 + margin / 4);
    gift_->setY(h_ / 2);
    addChild(gift_);
    claimedIcon_ = assets->getImage("deedsIcon");
    claimedIcon_->setName("deedsIcon");
    claimedIcon_->setWidth(iconSide);
    claimedIcon_->setHeight(iconSide);
    // Same x as the coin: the icon takes the place of the coin and amount once the gift is
    // collected.
    claimedIcon_->setX(giftX);
    claimedIcon_->setY((h_ - iconSide) / 2);
    addChild(claimedIcon_);

    progress_ = uiFactory->getLabel("", kProgressSize, kProgressWidth, BOX_HEIGHT, nullptr, "MyriadBoldCond",
                                    0xFFFFFF, "center");
    progress_->setName("deedProgress");
    progress_->setX(w_ - margin - static_cast<float>(layoutCtrl->relWidth(kProgressWidth)));
    addChild(progress_);

    const float butX = w_ - margin - static_cast<float>(layoutCtrl->relWidth(kButWidth));
    const float butY = (h_ - static_cast<float>(layoutCtrl->relHeight(kButHeight))) / 2;
    reward_ = uiFactory->getButton(kButWidth, kButHeight, std::string(), "greenBut", nullptr, nullptr,
                                   "MyriadBold", 0xFFFFFF, false);
    reward_->setName("rewardBut");
    reward_->setPosition(butX, butY);
    auto butCoin = assets->getImage("coin");
    butCoin->setName("rewardCoin");
    butCoin->setWidth(iconSide / 2);
    butCoin->setHeight(iconSide / 2);
    butCoin->setPosition(static_cast<float>(layoutCtrl->relWidth(1)), (reward_->height() - iconSide / 2) / 2);
    // Keeps the picture from taking the touch, which is meant for the button beneath it.
    butCoin->setTouchable(false);
    reward_->addChild(butCoin);
    reward_->on(
        ui::Event::TRIGGERED, [this](di::Event&) { collect(); }, this);
    addChild(reward_);
    share_ = uiFactory->getButton(kButWidth, kButHeight, locale->getTranslation("T_Share"), "blueBut",
                                  nullptr, nullptr, "MyriadBold", 0xFFFFFF, false);
    share_->setName("shareBut");
    share_->setPosition(butX, butY);
    share_->on(
        ui::Event::TRIGGERED, [this](di::Event&) { share(); }, this);
    addChild(share_);
}

void DeedItemRenderer::commitData() {
    // Data can arrive before initialize() has built the widgets; name_ stands for all of them
    // here.
    if (!name_) return;
    const auto* d = dataAs<std::shared_ptr<Deed>>();
    // Covers both no data and a null record. Only the box stays visible then; the hidden labels
    // keep their old texts until the next record overwrites them.
    if (!d || !*d) {
        for (const auto& o : std::initializer_list<std::shared_ptr<display::DisplayObject>>{
                 coin_, gift_, claimedIcon_, progress_, reward_, share_})
            o->setVisible(false);
        name_->setText("");
        desc_->setText("");
        return;
    }
    const Deed& deed = **d;
    const std::string id = std::to_string(deed.deedId);
    name_->setText(locale->getTranslation("T_" + zone() + "DeedName_" + id));
    desc_->setText(locale->getTranslation("T_" + zone() + "DeedDesc_" + id));
    gift_->setText(std::to_string(deed.gift));
    if (reward_->labelTF()) reward_->labelTF()->setText(std::to_string(deed.gift));
    progress_->setText(progressText(deed));
    show(stateOf(deed));
}

// Each state shows its own group and hides the other two, so a row can go from any state to any
// other without a reset.
void DeedItemRenderer::show(State s) {
    coin_->setVisible(s == State::InProgress);
    gift_->setVisible(s == State::InProgress);
    progress_->setVisible(s == State::InProgress);
    claimedIcon_->setVisible(s == State::Claimed);
    share_->setVisible(s == State::Claimed);
    reward_->setVisible(s == State::Collectable);
}

void DeedItemRenderer::collect() {
    const auto* d = dataAs<std::shared_ptr<Deed>>();
    // The state is taken from the record, not from what is on screen, so a tap on a deed that is
    // claimed or unfinished by now raises nothing.
    if (!d || !*d || stateOf(**d) != State::Collectable) return;
    AppEvent e(AppEvent::GET_DEED_REWARD, *d);
    dispatcher->dispatchEvent(e);
    // Switches the row at once, without waiting for an answer. The record is not marked here, so
    // the next commitData() shows whatever state the record then has.
    show(State::Claimed);
    ParticleEvent coins(ParticleEvent::ANIMATE, reward_, "coin");
    dispatcher->dispatchEvent(coins);
}

void DeedItemRenderer::share() {
    const auto* d = dataAs<std::shared_ptr<Deed>>();
    // With no FBController the tap does nothing.
    if (!d || !*d || !fbController) return;
    // Only a share the player confirms in the network's dialog reaches the network, and the
    // server counts the share deed from what reached it.
    const std::string id = std::to_string((*d)->deedId);
    fbController->shareEvent({{"name", locale->getTranslation("T_" + zone() + "DeedName_" + id)},
                              {"desc", locale->getTranslation("T_" + zone() + "DeedDesc_" + id)}});
}
