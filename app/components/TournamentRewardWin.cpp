/*
 * Shows a won amount with a coin icon and a Claim button. The base window calls the drawing hooks,
 * while every close goes through the close() override, which announces the coins before the base
 * closes. Claim adds one step to that path: it dispatches the claim event after closing.
 */
#include "components/TournamentRewardWin.h"

#include "components/BaseButton.h"
#include "controllers/AssetsController.h"
#include "controllers/LayoutController.h"
#include "controllers/LocaleController.h"
#include "controllers/UserInterfaceFactory.h"
#include "display/Image.h"
#include "events/AppEvent.h"
#include "ui/Label.h"

namespace {
constexpr double kTextSize = 4, kTextWidth = 40, kTextHeight = 10;
constexpr double kCoinHeight = 7;
constexpr double kPileHeight = 30;
}  // namespace

TournamentRewardWin::TournamentRewardWin(std::int32_t money) : BaseWindow(std::nullopt, true), money_(money) {
    setName("tournamentRewardWin");
}

void TournamentRewardWin::draw() {
    auto text = uiFactory->getLabel(locale->getTranslation("T_ClaimTournReward"), kTextSize, kTextWidth,
                                    kTextHeight, nullptr, "MyriadBold", 0xFFFFFF, "center", true);
    text->setName("rewardText");
    addElement(text);
    addHorizontalSeparator();
    startRow();
    auto coin = assets->getImage("coinLarge");
    coin->setName("moneyIcon");
    layout->propHeightScale(*coin, nullptr, kCoinHeight);
    // The icon is handed to the base window through its own member, besides being added to the
    // row.
    _moneyIcon = coin;
    addElement(coin);
    auto amount = uiFactory->getLabel(std::to_string(money_), kTextSize, TF_ICON_WIDTH, kCoinHeight, nullptr,
                                      "MyriadBold", 0xFFFFFF, "left");
    amount->setName("moneyAmount");
    addElement(amount);
    endRow();
    addSpacer(1, 3);
    auto claim =
        uiFactory->getButton(BUT_WIDTH, BUT_HEIGHT, locale->getTranslation("T_Claim"), "blackTransBut");
    claim->setName("claimBut");
    claim->on(
        display::Event::TRIGGERED,
        [this](di::Event&) {
            // A second tap while the window is closing must not send a second claim. The test has
            // to come before close(), which itself starts the closing.
            if (closeStarted()) return;
            close();
            AppEvent e(AppEvent::CLAIM_TOURNAMENT_REWARD);
            if (dispatcher) dispatcher->dispatchEvent(e);
        },
        this);
    addElement(claim);
}

void TournamentRewardWin::drawAfterSizing() {
    drawBannerHeader(locale->getTranslation("T_Tournament"));
    drawMoneyPile(kPileHeight);
}

void TournamentRewardWin::close() {
    // Keeps the coins from being announced twice when close() is called again during closing.
    if (closeStarted()) return;
    // Announced before the base close, while the window is still in its open state.
    announceCoinsOnClose();
    BaseWindow::close();
}
