/*
 * Builds the wheel's screen and then waits for the wheel to report its stop. That callback raises
 * MONEY_GAINED for a win, on which AppModel adds the reward to the balance, and schedules the
 * buttons. A replay reaches resetGame(), which checks the new reply and hands over to the existing
 * wheel instead of building the screen again.
 */
#include "minigames/WheelGameView.h"

#include <algorithm>

#include "controllers/AssetsController.h"
#include "controllers/LayoutController.h"
#include "controllers/ParticlesController.h"
#include "display/Image.h"
#include "events/AppEvent.h"
#include "minigames/LuckyWheel.h"
#include "minigames/MiniGameReply.h"
#include "minigames/MiniGameTitle.h"
#include "models/AppModel.h"
#include "tween/Manager.h"
#include "ui/Label.h"

namespace {
constexpr double kLogoFade = 0.8, kLogoDelay = 0.5, kFade = 0.2;
const display::Rectangle kTitlePlaque{2.08f, 11.5f, 39.6f, 65.4f};
constexpr double kCoinsFrom = 0.37, kWinButtonsAt = 3, kButtonsAt = 1.5;
}  // namespace

WheelGameView::WheelGameView(std::optional<display::Rectangle> layoutRect) : BaseView(layoutRect) {
    _viewAssetIds = {"./dynamic/wheel.xml", "./dynamic/wheel.png"};
}

void WheelGameView::create() {
    // A refused reply leaves built_ false, so a later resetGame() on this screen does nothing.
    if (!appModel || !MiniGameReply::wheelFits(*appModel)) return MiniGameReply::refuse(*this, "wheel");
    built_ = true;
    setBackground("wheelBg");

    auto logo = std::make_shared<display::Sprite>();
    logo->setName("luckyWheelLogo");
    auto pic = assets->getImage("luckyWheelLogo");
    logo->addChild(pic);
    logo->addChild(
        MiniGameTitle::make(*this, "T_WheelTitle", {0, 0, pic->width(), pic->height()}, kTitlePlaque));
    // Scaled only after the title is inside, so the words keep their place on the plaque at any
    // screen size.
    layout->propWidthScale(*logo, nullptr, 100);
    logo->setPosition(0, 0);
    addChild(logo);
    tween::Vars v;
    v.delay = kLogoDelay;
    addTween(tween::from(logo, kLogoFade, {{"alpha", 0}}, v));

    wheel_ = std::make_shared<LuckyWheel>();
    wheel_->setName("luckyWheel");
    addChild(wheel_);
    wheel_->create();
    // The wheel is drawn for 16:9: on a wider screen (a 19.5:9 phone) 85 % of the width would
    // rise over the title's plaque, so it takes 85 % of a 16:9 screen of the same height.
    const double height = layout->relHeight(100);
    // With a screen of 1950 by 900 the area is 1600 wide, and the wheel gets 1360 instead of 1657.
    // At 1200 by 900 the real width is the smaller one, and the wheel gets 1020.
    const display::Rectangle wheelArea{0, 0,
                                       static_cast<float>(std::min(layout->relWidth(100), height * 16 / 9)),
                                       static_cast<float>(height)};
    layout->propWidthScale(*wheel_, &wheelArea, WHEEL_WIDTH);
    wheel_->finishCreate();
    wheel_->setPosition(static_cast<float>(layout->relX(50)), static_cast<float>(layout->relY(100)));
    wheel_->onSpinComplete([this] { onSpinComplete(); });

    setClipRect(display::Rectangle{0, 0, static_cast<float>(layout->relWidth(100)),
                                   static_cast<float>(layout->relHeight(100))});
    // shared_from_this() needs the view to be owned by a shared_ptr before create() runs.
    addTween(tween::from(shared_from_this(), kFade, {{"alpha", 0}}));
}

void WheelGameView::onSpinComplete() {
    // The wheel's callback holds a bare pointer to this view and may still fire once the view has
    // been destroyed.
    if (destroyed()) return;
    // Crediting empties the pending reward: the win is read once, before it.
    const bool won = appModel->moneyReward > 0;
    if (won) {
        AppEvent gained(AppEvent::MONEY_GAINED);
        dispatcher->dispatchEvent(gained);
        if (particleController) {
            const display::Point from{static_cast<float>(layout->relX(50)),
                                      static_cast<float>(layout->relY(100) - kCoinsFrom * wheel_->height())};
            particleController->animateParticles(localToGlobal(from), localToGlobal({0, 0}), "coin");
        }
    }
    // A win leaves 3 s for the celebration, a loss 1.5 s. Testing moneyReward here instead of the
    // saved flag would treat a credited win as a loss.
    const double buttonsAt = won ? kWinButtonsAt : kButtonsAt;
    addTween(tween::delayedCall(buttonsAt,
                                [this] {
                                    // destroy() sets closing_, which keeps a late timer from
                                    // adding buttons to a screen that is going away.
                                    if (!closing_) showButtons(AppEvent::WHEEL_GAME_REQ);
                                },
                                {this, "buttons"}));
}

void WheelGameView::resetGame() {
    // A reply that comes while the screen still loads is played by its create.
    if (!built_) return;
    if (!MiniGameReply::wheelFits(*appModel)) return MiniGameReply::refuse(*this, "wheel");
    if (wheel_) wheel_->resetWheel();
}
