/*
 * Shows a text with a coin amount and, if asked to, sends a coin animation from its icon when it
 * closes. The constructor arguments are only stored; draw and drawAfterSizing use them later. The
 * window changes no balance itself.
 */
#include "components/MoneyWin.h"

#include "components/BaseButton.h"
#include "controllers/LocaleController.h"
#include "controllers/UserInterfaceFactory.h"
#include "di/ServiceContainer.h"
#include "events/ParticleEvent.h"
#include "models/AppModel.h"
#include "ui/Label.h"

namespace {
constexpr double kTextSize = 4, kTextWidth = 30, kTextHeight = 5;
constexpr double kSpacer = 3;
}  // namespace

MoneyWin::MoneyWin(std::int32_t amount, std::string text, bool animation, bool closeBut)
    : BaseWindow(std::nullopt, true),
      amount_(amount),
      text_(std::move(text)),
      animation_(animation),
      closeBut_(closeBut) {}

void MoneyWin::inject(di::Injector& in) {
    BaseWindow::inject(in);
    in.inject(appModel);
}

void MoneyWin::draw() {
    setName("moneyWin");
    auto label = uiFactory->getLabel(text_, kTextSize, kTextWidth, kTextHeight, nullptr, "MyriadBoldCond",
                                     0xFFFFFF, "center", false, "bold");
    label->setName("moneyText");
    fitText(*label);
    addElement(label);
    addSpacer(1, kSpacer);
    addMoneyRewardRow(amount_);
    addSpacer(1, kSpacer);
    okBut_ = addButton(locale->getTranslation("T_OK"));
    okBut_->setName("okBut");
}

void MoneyWin::drawAfterSizing() {
    if (closeBut_) drawCloseBut();
}

void MoneyWin::close() {
    if (closeStarted()) return;
    if (animation_ && !coinsSent_ && dispatcher) {
        // Set before the dispatch: the base close hasn't started yet, so a listener that calls
        // close() again would otherwise send the coins twice.
        coinsSent_ = true;
        // The flight starts at the reward row's icon, so it is requested before the base class
        // begins closing.
        ParticleEvent coins(ParticleEvent::ANIMATE, _moneyIcon, "coin");
        dispatcher->dispatchEvent(coins);
    }
    BaseWindow::close();
}
