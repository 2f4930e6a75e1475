/*
 * Shows a video advert on the game's stage and, when a rewarded one finishes, asks the server for
 * the reward and pays out what it answers. playVideoAd subscribes onAdFinished to the network
 * once; onAdFinished sends the request and counts it in waiting_, and onReply counts it down,
 * credits the coins and opens the coin window. The server listener exists just while waiting_ is
 * above zero.
 */
#include "controllers/MobileAdvertiseController.h"

#include <string>

#include "components/MoneyWin.h"
#include "constants/C_CommType.h"
#include "controllers/BaseGameController.h"
#include "controllers/LocalDataController.h"
#include "controllers/LocaleController.h"
#include "di/EventBus.h"
#include "display/Stage.h"
#include "events/AppEvent.h"
#include "models/AppModel.h"
#include "net/ServerClient.h"
#include "runtime/WallClock.h"

MobileAdvertiseController::MobileAdvertiseController(std::shared_ptr<device::VideoAdNetwork> network)
    : network_(std::move(network)) {}

MobileAdvertiseController::~MobileAdvertiseController() {
    // The finished-advert listener captures this, so it must not stay in a network that outlives
    // the controller.
    if (network_) network_->offAll(this);
    if (server && waiting_ > 0)
        server->off(net::ServerEvent::EXTENSION_RESPONSE, this, &MobileAdvertiseController::onReply);
}

void MobileAdvertiseController::activateVideoAds() {
    videoAdsActive = true;
    if (network_) network_->load();
}

bool MobileAdvertiseController::adForCoinsIsAvailable() const {
    return network_ && network_->isReady();
}

void MobileAdvertiseController::playVideoAd(di::Event*, bool reward) {
    if (!adForCoinsIsAvailable()) return;
    display::Stage* stage =
        gameController && gameController->displayRoot ? gameController->displayRoot->stage() : nullptr;
    if (!stage || !network_->show(*stage)) return;
    // Reached only once the network has accepted the advert, so a refused one leaves the stored
    // time alone. The final true keeps the time per user.
    if (localData)
        localData->saveValue(LAST_AD_TS, std::to_string(runtime::WallClock::system()->nowMs()), true);
    // One subscription serves later adverts too; a second would request the reward twice for one
    // advert.
    if (reward && !subscribed_) {
        subscribed_ = true;
        network_->on(
            device::VideoAdNetwork::FINISHED, [this](di::Event& e) { onAdFinished(e); }, this);
    }
}

void MobileAdvertiseController::onAdFinished(di::Event&) {
    if (!server) return;
    // Two adverts finished before any answer take waiting_ from 0 to 2 with a single listener; the
    // second reply brings it back to 0 and removes that listener.
    if (waiting_++ == 0)
        server->on(net::ServerEvent::EXTENSION_RESPONSE, this, &MobileAdvertiseController::onReply);
    server->send(net::ExtensionRequest{C_CommType::GET_AD_REWARD, net::ServerObject{}, nullptr});
}

void MobileAdvertiseController::onReply(net::ExtensionResponseEvent& e) {
    // Replies to other commands arrive through the same event and must not use up a waiting
    // reward.
    if (e.cmd != C_CommType::GET_AD_REWARD || waiting_ == 0) return;
    if (--waiting_ == 0)
        server->off(net::ServerEvent::EXTENSION_RESPONSE, this, &MobileAdvertiseController::onReply);
    if (!appModel) return;
    appModel->moneyReward += e.params.getInt("moneyAdded");
    // Every reply shows the coin window, also one of no coins: the server decided the reward.
    std::shared_ptr<BaseWindow> win;
    if (gameController)
        win = gameController->displayWindow(std::make_shared<MoneyWin>(
            appModel->moneyReward, locale ? locale->getTranslation("T_PurchaseSuccess") : "", true));
    // The counter grows now, with the window; once the window is gone the lobby hears again.
    appModel->addRewards();
    if (!win) return;
    std::weak_ptr<di::EventBus> bus = dispatcher;
    win->on(BaseWindow::FADEOUT_COMPLETE, [bus](di::Event&) {
        if (auto b = bus.lock()) b->dispatchEventWith(AppEvent::USER_UPDATED);
    });
}
