#include "controllers/AndroidPurchaseController.h"

#include <algorithm>

#include "components/BaseWindow.h"
#include "events/AppEvent.h"
#include "models/AppModel.h"
#include "net/ServerClient.h"
#include "runtime/DeviceProfile.h"
#include "runtime/Log.h"
#include "runtime/Settings.h"

AndroidPurchaseController::AndroidPurchaseController(std::shared_ptr<device::GooglePlayBilling> billing,
                                                     std::string publicKey)
    : billing_(std::move(billing)), publicKey_(std::move(publicKey)) {}

void AndroidPurchaseController::postConstruct() {
    PurchaseController::postConstruct();
    if (dispatcher) dispatcher->on(AppEvent::LOG_IN, this, &AndroidPurchaseController::onLoggedIn);
    if (!billing_) {
        billing_ = std::make_shared<device::GooglePlayBilling>(
            device::GooglePlayBilling::configFromProfile(runtime::DeviceProfile::fromEnvironment()));
    }
    billing_->setDialogStage(dialogStage());
    if (publicKey_.empty() && appModel) {
        // The zone's billing key is configuration, never part of the code.
        publicKey_ = runtime::Settings::global().get("googlePlayKey." + appModel->zoneName, "");
    }
    // Where the store is not offered, start is not called, so neither details nor inventory are
    // requested from onReady.
    if (!billing_->offered()) return;
    billing_->start(publicKey_, [this](bool ready) { onReady(ready); });
}

void AndroidPurchaseController::onReady(bool ready) {
    if (!ready) {
        runtime::trace("googlePlay: billing is not supported");
        return;
    }
    std::vector<std::string> ids;
    for (const auto& [id, p] : packages()) {
        if (!p->owned) ids.push_back(p->androidId);
    }
    billing_->loadDetails(ids, [this](device::GooglePlayBilling::Details details) {
        // A failed details query ends the chain here, because the inventory is loaded only after
        // the details have arrived.
        if (!details) return;
        for (const device::StoreProduct& product : *details) {
            if (PackagePtr p = package(product.productId)) {
                p->title = product.title;
                p->description = product.description;
                p->localizedPrice = product.price;
                p->loaded = true;
            }
        }
        loadInventory();
    });
}

void AndroidPurchaseController::loadInventory() {
    billing_->loadInventory([this](device::GooglePlayBilling::Purchases purchases) {
        if (!purchases) return;
        queueFront(*purchases);
        verifyNext();
    });
}

void AndroidPurchaseController::queueFront(const std::vector<device::BillingPurchase>& purchases) {
    // The inventory repeats purchases that already wait; each stands in the queue once.
    for (const device::BillingPurchase& p : purchases) {
        // The entry in flight is the back of the queue and must stay there until its reply. With
        // [B, A] waiting and C arriving, push_front gives [C, B, A], so the reply still belongs to
        // A.
        if (std::find(queue_.begin(), queue_.end(), p) == queue_.end()) queue_.push_front(p);
    }
}

void AndroidPurchaseController::onPurchaseRequest(const PackagePtr& pack) {
    if (!billing_ || !billing_->started()) return;
    applyDialogTexts(*billing_);
    billing_->purchase(pack->androidId, [this](device::GooglePlayBilling::Purchases purchases) {
        if (!purchases) {
            showPurchaseFailAlert();
            loadInventory();
            return;
        }
        queueFront(*purchases);
        verifyNext();
    });
}

void AndroidPurchaseController::onLoggedIn() {
    // A request sent on an earlier connection is not answered any more.
    inFlight_ = false;
    verifyNext();
}

void AndroidPurchaseController::verifyNext() {
    if (queue_.empty() || inFlight_ || !loggedIn()) return;
    listenForReplies(true);
    // The entry stays queued while its request is out. A lost connection therefore loses nothing:
    // onLoggedIn clears the flag and the same entry is sent again.
    inFlight_ = true;
    net::ServerObject params;
    params.putUtfString("signedData", queue_.back().signedData);
    params.putUtfString("signature", queue_.back().signature);
    sendToServer(VALIDATE_ANDROID_PURCHASE, params);
}

void AndroidPurchaseController::onValidationResponse(const std::string& command,
                                                     const net::ServerObject& params) {
    if (validationUnavailable(command, params) && inFlight_) {
        // Not consumed: the purchase waits at the end of the queue, and the store's inventory
        // brings it back at the next start. The game controller shows the server's text.
        inFlight_ = false;
        closeWindow(coinWindow_);
        listenForReplies(false);
        return;
    }
    if (command != VALIDATE_ANDROID_PURCHASE) return;
    // A reply that answers nothing of ours (sent by another client of the same account, or late).
    if (!inFlight_ || queue_.empty()) return;
    inFlight_ = false;
    closeWindow(coinWindow_);
    listenForReplies(false);
    const bool valid = params.getBool("valid");
    // Coins of a refused purchase are neither credited nor left pending.
    if (valid && appModel) appModel->moneyReward += params.getInt("moneyAdded");
    if (const net::ServerArray* items = params.tryGetArray("itemsPurchased"); items && !items->empty()) {
        std::vector<std::string> ids = items->strings();
        updateItems(&ids, true);
    }
    device::BillingPurchase done = queue_.back();
    queue_.pop_back();
    billing_->consume(done.productId, [](bool) {});
    verifyNext();
    showResult(valid);
}
