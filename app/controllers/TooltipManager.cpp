/*
 * Keeps one current tooltip on the game's particle layer. Showing another fades the old one out
 * before destroying it, while `removeTooltip` destroys at once.
 */
#include "controllers/TooltipManager.h"

#include "components/Tooltip.h"
#include "controllers/BaseGameController.h"
#include "controllers/UserInterfaceFactory.h"
#include "di/ServiceContainer.h"
#include "tween/Manager.h"

void TooltipManager::inject(di::Injector& in) {
    BaseController::inject(in);
    in.inject(uiFactory);
}

void TooltipManager::postConstruct() {
    // Without a game controller there is no layer, and `showTooltip` does nothing.
    if (gameController) layer_ = gameController->getParticleLayer();
}

void TooltipManager::showTooltip(const std::shared_ptr<Tooltip>& newTooltip, double /*autoHideTime*/) {
    if (!newTooltip || !layer_) return;
    if (current_ && current_ != newTooltip) {
        // Held weakly, so the callback does not itself keep the old tooltip alive.
        std::weak_ptr<Tooltip> old = current_;
        tween::to(current_, FADE_OUT, {{"autoAlpha", 0}}, {.onComplete = [old] {
                      if (auto t = old.lock()) t->destroy();
                  }});
    }
    current_ = newTooltip;
    layer_->addChild(newTooltip);
    newTooltip->create();
}

void TooltipManager::removeTooltip(const std::shared_ptr<Tooltip>& tooltip) {
    if (!tooltip) return;
    if (current_ == tooltip) current_.reset();
    tooltip->destroy();
}
