/*
 * Asks the player to confirm giving up and shows the money that will be lost. draw() lays out the
 * warning and the coin with the amount, and drawAfterSizing() adds the header and the buttons.
 * Confirming sends an event without data and closes the window.
 */
#include "components/GiveUpWin.h"

#include <algorithm>
#include <string>

#include "components/BaseButton.h"
#include "controllers/AssetsController.h"
#include "controllers/LayoutController.h"
#include "controllers/LocaleController.h"
#include "controllers/UserInterfaceFactory.h"
#include "events/AppEvent.h"
#include "ui/Label.h"

namespace {
constexpr double kRowGap = 0.5;
constexpr double kAmountHeight = 6;
}  // namespace

GiveUpWin::GiveUpWin(std::int32_t moneyLoss) : BaseWindow(std::nullopt, true), moneyLoss_(moneyLoss) {
    H_MARGIN = SIDE_MARGIN;
}

void GiveUpWin::draw() {
    addSpacer(1, 4);
    auto text = uiFactory->getLabel(locale->getTranslation("T_YouWillLose"), TF_SIZE, TF_WIDTH, TF_SIZE * 1.5,
                                    nullptr, "MyriadBold", 0xFFFFFF, "center", false, "bold");
    text->setName("youWillLose");
    addElement(text);

    startRow();
    auto coin = assets->getImage("coin");
    coin->setName("coin");
    layout->propHeightScale(*coin, nullptr, COIN_HEIGHT);
    addElement(coin);
    const std::string digits = std::to_string(moneyLoss_);
    // The box grows with the number: 1500 has four digits and gets four times DIGIT_WIDTH.
    auto amount = uiFactory->getLabel(digits, TF_SIZE, DIGIT_WIDTH * static_cast<double>(digits.size()),
                                      kAmountHeight, nullptr, "MyriadBold", 0xFFFFFF, "left");
    amount->setName("moneyLoss");
    // Centres the amount on the coin, so the coin must have its final height by now.
    amount->setY(static_cast<float>((coin->height() - amount->height()) / 2));
    addElement(amount, true, kRowGap);
    endRow();
    addSpacer(1, 4);
}

void GiveUpWin::drawAfterSizing() {
    drawHeader("diceWindowHeader", HEADER_HEIGHT);
    addSpacer(1, 2);
    startRow();
    auto confirm = uiFactory->getButton(BUT_WIDTH, BUT_HEIGHT, locale->getTranslation("T_Confirm"), "redBut");
    confirm->setName("confirmBut");
    // The button does not keep its window alive; the lock holds the window for the length of
    // onConfirm().
    std::weak_ptr<display::DisplayObject> weak = weak_from_this();
    confirm->on(
        display::Event::TRIGGERED,
        [weak](di::Event&) {
            if (auto self = weak.lock()) static_cast<GiveUpWin&>(*self).onConfirm();
        },
        this);
    addElement(confirm);
    auto cancel = addButton(locale->getTranslation("T_Cancel"));
    cancel->setName("cancelBut");
    endRow();
}

void GiveUpWin::onConfirm() {
    // Once closing has started a further tap is ignored, so the confirmation is not sent twice.
    // The event goes out before close(), while the window is still open.
    if (closeStarted()) return;
    AppEvent e(AppEvent::GIVE_UP_CONFIRMED);
    if (dispatcher) dispatcher->dispatchEvent(e);
    close();
}
