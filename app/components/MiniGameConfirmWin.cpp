/*
 * Asks for a yes to a paid game and reports it as an event, without charging anything itself. The
 * price goes from the constructor to the reward row in draw, and the OK button is added after
 * sizing. Its handler closes the window and then dispatches the confirmation from it.
 */
#include "components/MiniGameConfirmWin.h"

#include "components/BaseButton.h"
#include "controllers/LocaleController.h"
#include "controllers/UserInterfaceFactory.h"
#include "events/AppEvent.h"
#include "ui/Label.h"

namespace {
constexpr double kTextSize = 4, kTextWidth = 30, kTextHeight = 5;
constexpr double kPileHeight = 24;
}  // namespace

MiniGameConfirmWin::MiniGameConfirmWin(std::int32_t miniGamePrice)
    : BaseWindow(std::nullopt, true), price_(miniGamePrice) {
    _winBgTexId = BLACK_BG_TEX;
}

void MiniGameConfirmWin::draw() {
    auto label = uiFactory->getLabel(locale->getTranslation("T_PayToPlayMiniGameConfirm"), kTextSize,
                                     kTextWidth, kTextHeight, nullptr, "MyriadBold");
    label->setName("confirmText");
    addElement(label);
    addHorizontalSeparator();
    addMoneyRewardRow(price_);
    addSpacer(1, 6);
}

void MiniGameConfirmWin::drawAfterSizing() {
    drawCloseBut();
    okButton_ = uiFactory->getButton(BUT_WIDTH, BUT_HEIGHT, locale->getTranslation("T_OK"), "blackTransBut");
    okButton_->setName("okBut");
    std::weak_ptr<display::DisplayObject> weak = weak_from_this();
    okButton_->on(
        display::Event::TRIGGERED,
        [weak](di::Event&) {
            // The strong pointer keeps the window alive through close() and the dispatch that
            // follows.
            auto self = weak.lock();
            if (!self) return;
            auto& win = static_cast<MiniGameConfirmWin&>(*self);
            // A press while the window is already closing confirms nothing, so one window can't
            // confirm twice.
            if (win.closeStarted()) return;
            win.close();
            AppEvent e(AppEvent::MINI_GAME_CONFIRM);
            win.dispatchEvent(e);
        },
        this);
    addElement(okButton_);
    drawBannerHeader(locale->getTranslation("T_Play"));
    drawMoneyPile(kPileHeight);
}
