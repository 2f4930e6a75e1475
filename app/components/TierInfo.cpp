/*
 * Draws a tier's card and turns a tap on it, or on its Join button, into an event of the type
 * given by the owner, with the tier id as data. Two switches control joining: enabled_, fixed at
 * construction, decides whether handlers and the Join button exist at all, while enabled(bool)
 * later locks and unlocks the card through its touchable state. create builds the children once;
 * the setters then update the labels in place, and setTournamentData rebuilds the ribbon on each
 * call.
 */
#include "components/TierInfo.h"

#include <cmath>
#include <utility>

#include "components/BaseButton.h"
#include "controllers/AssetsController.h"
#include "controllers/LayoutController.h"
#include "controllers/LocaleController.h"
#include "controllers/SoundController.h"
#include "controllers/UserInterfaceFactory.h"
#include "display/Image.h"
#include "display/SliceImage.h"
#include "events/AppEvent.h"
#include "ui/Button.h"
#include "ui/Events.h"
#include "ui/Label.h"

namespace {

constexpr std::uint32_t kFeeTint = 0xFFD820;
constexpr std::uint32_t kPrizeTint = 0xFFF841;
// Percentages of the card, like the rows below; the negative top lets the symbol rise above the
// card's edge.
constexpr double kSymbolHeight = 70, kSymbolTop = -6;
constexpr double kPrizeRowY = 65, kFeeRowY = 73, kRowHeight = 7, kRowText = 6;
constexpr double kJoinHeight = 14;
constexpr double kOnlineIconHeight = 9, kOnlineMargin = 4;
constexpr double kRibbonWidth = 110, kRibbonRaise = 0.65;

std::string amount(std::int32_t value) {
    // Stake amounts are plain digits with the currency after them, never grouped.
    return std::to_string(value) + "$";
}

}  // namespace

TierInfo::TierInfo(std::int32_t tierId, std::int32_t entryFee, std::int32_t prize,
                   display::Rectangle layoutRect, std::string eventType, bool enabled)
    : BaseComponent(layoutRect),
      tierId_(tierId),
      entryFee_(entryFee),
      prize_(prize),
      eventType_(std::move(eventType)),
      enabled_(enabled) {}

// x, width and y are percentages of the card. A text that measures 125 in a label 100 wide drops
// from size 20 to 16; rounding down keeps it from coming out slightly too wide.
std::shared_ptr<ui::Label> TierInfo::addRowLabel(const std::string& text, double x, double width, double y,
                                                 const std::string& align, std::uint32_t color) {
    const auto* r = layoutRect();
    auto label = uiFactory->getLabel(text, kRowText, width, kRowHeight, r, "MyriadBold", color, align);
    // Longer translations shrink to their half of the card rather than run over its edge.
    if (const float w = label->textWidth(); w > label->width() && w > 0)
        label->setFontSize(std::floor(label->format().size * label->width() / w));
    layout->setPosition(*label, x, y, r);
    addChild(label);
    return label;
}

void TierInfo::create() {
    const auto* r = layoutRect();
    setName("tierCard" + std::to_string(tierId_));

    auto bg = uiFactory->getS9Img("tier_bg");
    bg->setWidth(r->width);
    bg->setHeight(r->height);
    // The card's background is itself a button, so a tap beside Join also joins.
    background_ = std::make_shared<ui::Button>(bg);
    background_->setName("tierCardBg");
    background_->setPosition(r->x, r->y);
    addChild(background_);
    if (enabled_) background_->on(ui::Event::TRIGGERED, this, &TierInfo::onBackgroundTap);

    auto symbol = assets->getImage("tier_symbol_" + std::to_string(tierId_));
    layout->propHeightScale(*symbol, r, kSymbolHeight);
    layout->horizontalAlignCenter(*symbol, r);
    symbol->setY(static_cast<float>(layout->relY(kSymbolTop, r)));
    // The symbol lies over the background button and must not take the taps meant for it; the
    // coin, users icon and ribbon are set the same way.
    symbol->setTouchable(false);
    addChild(symbol);

    // The caption ends at 42% and the amount starts at 58%, which leaves the middle 16% for the
    // centred coin. The fee row has no coin, so its halves meet more closely, at 48% and 52%.
    addRowLabel(locale->getTranslation("T_Prize"), 0, 42, kPrizeRowY, "right", 0xFFFFFF);
    auto coin = assets->getImage("coin");
    layout->propHeightScale(*coin, r, kRowHeight);
    layout->horizontalAlignCenter(*coin, r);
    coin->setY(static_cast<float>(layout->relY(kPrizeRowY, r)));
    coin->setTouchable(false);
    addChild(coin);
    prizeTF_ = addRowLabel(amount(prize_), 58, 42, kPrizeRowY, "left", kPrizeTint);

    addRowLabel(locale->getTranslation("T_EntryFee"), 0, 48, kFeeRowY, "right", kFeeTint);
    feeTF_ = addRowLabel(amount(entryFee_), 52, 48, kFeeRowY, "left", kFeeTint);

    auto usersIcon = assets->getImage("onlineUsersIcon");
    layout->propHeightScale(*usersIcon, r, kOnlineIconHeight);
    layout->horizontalAlignRight(*usersIcon, r, kOnlineMargin);
    layout->verticalAlignTop(*usersIcon, r, kOnlineMargin);
    usersIcon->setTouchable(false);
    addChild(usersIcon);
    // Stays empty until setOnlineUsers brings a first count.
    onlineTF_ = uiFactory->getLabel("", kRowText, 40, kOnlineIconHeight, r, "MyriadBold", 0xFFFFFF, "right");
    onlineTF_->setName("onlineCount");
    onlineTF_->setPosition(usersIcon->x() - static_cast<float>(layout->relWidth(1, r)) - onlineTF_->width(),
                           usersIcon->y());
    addChild(onlineTF_);

    if (enabled_) {
        joinButton_ = uiFactory->getButton(100, kJoinHeight, locale->getTranslation("T_Join"), "redJoinBut",
                                           r, nullptr, "MyriadBold", 0xFFFFFF, false);
        joinButton_->setName("joinButton");
        // Centres the button on the card's bottom edge: a button 28 high on a card ending at 200
        // starts at 186 and hangs 14 below.
        joinButton_->setPosition(r->x, r->y + r->height - joinButton_->height() / 2);
        joinButton_->on(ui::Event::TRIGGERED, this, &TierInfo::onJoin);
        addChild(joinButton_);
    }
}

void TierInfo::onJoin() {
    // The Join button played its own click when it was pressed.
    if (!enabled_ || !touchable()) return;
    AppEvent ev(eventType_, tierId_);
    dispatcher->dispatchEvent(ev);
}

// Raises the same event as Join, but has to play the click itself; sound is skipped when there is
// no audio controller.
void TierInfo::onBackgroundTap() {
    if (!enabled_ || !touchable()) return;
    if (audio) audio->playSound("click");
    AppEvent ev(eventType_, tierId_);
    dispatcher->dispatchEvent(ev);
}

void TierInfo::setOnlineUsers(std::int32_t num) {
    if (onlineTF_) onlineTF_->setText(std::to_string(num));
}

// Does not touch enabled_: a card built disabled still ignores taps after enabled(true), as it has
// no handlers or Join button.
void TierInfo::enabled(bool flag) {
    setTouchable(flag);
    if (joinButton_) joinButton_->setAlpha(flag ? 1.0f : LOCKED_JOIN_ALPHA);
}

// The values are stored even before the labels exist, and create then draws from them.
void TierInfo::setAmounts(std::int32_t entryFee, std::int32_t prize) {
    entryFee_ = entryFee;
    prize_ = prize;
    if (prizeTF_) prizeTF_->setText(amount(prize_));
    if (feeTF_) feeTF_->setText(amount(entryFee_));
}

void TierInfo::setTournamentData(std::int32_t tournamentTier) {
    // The old ribbon goes first in every case, so repeated calls never stack ribbons and a tier
    // that lost the tournament loses its ribbon.
    if (ribbon_) {
        removeChild(ribbon_.get(), true);
        removeChild(ribbonTF_.get(), true);
        ribbon_.reset();
        ribbonTF_.reset();
    }
    // Ids count up from 0 in the tier menu, so -1 matches no card and serves as "no tournament".
    if (tournamentTier != tierId_) return;

    const auto* r = layoutRect();
    ribbon_ = assets->getImage("tournament_header");
    ribbon_->setName("tournamentRibbon");
    layout->propWidthScale(*ribbon_, r, kRibbonWidth);
    layout->horizontalAlignCenter(*ribbon_, r);
    // Lifts the ribbon by 65% of its height: one 100 high stands 65 above the card and overlaps it
    // by 35.
    ribbon_->setY(r->y - static_cast<float>(layout->snapY(ribbon_->height() * kRibbonRaise)));
    ribbon_->setTouchable(false);
    addChild(ribbon_);

    // The ribbon's rectangle in the card's coordinates, against which the label is sized and
    // placed. It must be taken after the ribbon is scaled and positioned.
    const display::Rectangle rb = ribbon_->getBounds(this);
    ribbonTF_ = uiFactory->getLabel(locale->getTranslation("T_Tournament"), 45, 76, 60, &rb, "MyriadBold");
    layout->setPosition(*ribbonTF_, 12, 14, &rb);
    addChild(ribbonTF_);
}
