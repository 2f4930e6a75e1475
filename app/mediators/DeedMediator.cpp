/*
 * Builds one hidden banner when the assets are loaded, then slides it in at each unlock and shows
 * the deeds in a window when their list arrives. Both later subscriptions are made only once the
 * banner exists, so the unlock handler can use it and layout unchecked.
 */
#include "mediators/DeedMediator.h"

#include "components/BannerSlide.h"
#include "components/DeedNotif.h"
#include "components/DeedsWindow.h"
#include "controllers/BaseGameController.h"
#include "controllers/LayoutController.h"
#include "controllers/SoundController.h"
#include "di/ServiceContainer.h"
#include "display/Sprite.h"
#include "events/AppEvent.h"
#include "models/DeedModel.h"

DeedMediator::~DeedMediator() {
    // The callbacks hold a bare this, so they must leave the bus before the object goes.
    if (dispatcher) dispatcher->offAll(this);
}

void DeedMediator::inject(di::Injector& in) {
    BaseMediator::inject(in);
    in.inject(deedModel, "deedModel");
    in.inject(layout);
    in.inject(audio);
}

void DeedMediator::postConstruct() {
    if (dispatcher)
        dispatcher->on(
            AppEvent::ASSETS_LOADED, [this](di::Event&) { onAssetsLoaded(); }, this);
}

void DeedMediator::onAssetsLoaded() {
    if (banner_ || !gameController || !layout) return;
    const auto& layer = gameController->getParticleLayer();
    // Without a layer banner_ stays empty, so a later ASSETS_LOADED can try again; once it is set,
    // repeats are ignored.
    if (!layer) return;
    banner_ = std::make_shared<DeedNotif>();
    banner_->setName("deedNotif");
    layer->addChild(banner_);
    banner_->create();
    banner_->setX(static_cast<float>(layout->relWidth(LEFT)));
    banner_->setY(-static_cast<float>(layout->relHeight(REST_ABOVE)));
    banner_->setAlpha(0);
    banner_->setVisible(false);
    dispatcher->on(
        AppEvent::NEW_DEEDS_UNLOCKED, [this](di::Event&) { onDeedsUpdated(); }, this);
    dispatcher->on(
        AppEvent::DEEDS_LOADED, [this](di::Event&) { onDeedsLoaded(); }, this);
}

void DeedMediator::onDeedsUpdated() {
    if (audio) audio->playSound("newDeed");
    banner::slide(banner_, static_cast<float>(layout->relHeight(SHOWN_Y)),
                  -static_cast<float>(layout->relHeight(REST_ABOVE)), STAY);
}

void DeedMediator::onDeedsLoaded() {
    if (window_ || !gameController) return;
    auto win = std::make_shared<DeedsWindow>(deedModel ? deedModel->deeds : nullptr);
    window_ = win;
    win->on(
        BaseWindow::FADEOUT_COMPLETE, [this](di::Event&) { window_.reset(); }, this);
    // A window that was not displayed is dropped here, since a window_ left set would make the
    // guard above ignore each later DEEDS_LOADED.
    if (!gameController->displayWindow(win)) window_.reset();
}
