/*
 * Builds the mail icon as a hidden banner once the assets are loaded, and only then listens to the
 * mail model. A model update slides it down for a while if there are new messages and the player
 * is outside the lobby; a tap sends SHOW_MAIL_REQ over the bus.
 */
#include "mediators/MailMediator.h"

#include "components/BannerSlide.h"
#include "controllers/AssetsController.h"
#include "controllers/BaseGameController.h"
#include "controllers/LayoutController.h"
#include "di/ServiceContainer.h"
#include "display/Image.h"
#include "display/Sprite.h"
#include "events/AppEvent.h"
#include "models/MailModel.h"

MailMediator::~MailMediator() {
    if (dispatcher) dispatcher->offAll(this);
    // The model holds a callback under the same owner key, so leaving the bus alone is not enough.
    if (mailModel) mailModel->offAll(this);
}

void MailMediator::inject(di::Injector& in) {
    BaseMediator::inject(in);
    in.inject(mailModel);
    in.inject(layout);
    in.inject(assets);
}

void MailMediator::postConstruct() {
    if (dispatcher)
        dispatcher->on(
            AppEvent::ASSETS_LOADED, [this](di::Event&) { onAssetsLoaded(); }, this);
}

void MailMediator::onAssetsLoaded() {
    if (banner_ || !gameController || !assets || !layout) return;
    const auto& layer = gameController->getParticleLayer();
    if (!layer) return;
    banner_ = assets->getImage("mailIcon");
    banner_->setName("mailBanner");
    layout->propHeightScale(*banner_, nullptr, HEIGHT);
    // Scaling comes first because x depends on the scaled width: with relWidth(98) at 980 and a
    // width of 60, x is 920 and the right edge keeps its margin.
    banner_->setX(static_cast<float>(layout->relWidth(100 - RIGHT_MARGIN)) - banner_->width());
    banner_->setY(-static_cast<float>(layout->relHeight(REST_ABOVE)));
    banner_->setAlpha(0);
    banner_->setVisible(false);
    layer->addChild(banner_);
    banner::onTap(banner_, [this] {
        AppEvent e(AppEvent::SHOW_MAIL_REQ);
        dispatcher->dispatchEvent(e);
    });
    if (mailModel)
        mailModel->on(
            AppEvent::MODEL_UPDATED, [this](di::Event&) { onModelUpdated(); }, this);
}

void MailMediator::onModelUpdated() {
    if (!banner_ || !mailModel || !mailModel->newMessages || !gameController || gameController->isInLobby())
        return;
    banner::slide(banner_, static_cast<float>(layout->relHeight(SHOWN_Y)),
                  -static_cast<float>(layout->relHeight(REST_ABOVE)), STAY);
}
