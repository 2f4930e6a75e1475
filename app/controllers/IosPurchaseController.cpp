/*
 * Sells the shop's packages through the device's store and lets the game server decide what each
 * purchase yields. A request for a shop window first loads the store's prices and waits until they
 * arrive. A completed purchase sends a receipt to the server, and the reply names the transactions
 * to finish, the coins and the items. Transactions stay open until that reply, so an interrupted
 * purchase is sent again after the next login.
 */
#include "controllers/IosPurchaseController.h"

#include <algorithm>

#include "components/AlertWindow.h"
#include "events/AppEvent.h"
#include "models/AppModel.h"
#include "net/ServerClient.h"
#include "runtime/DeviceProfile.h"

namespace {
// The store gives lira prices with the lira sign, which the shop's fonts lack.
std::string priceText(std::string price) {
    // The sign is three bytes in UTF-8, so the whole sequence is replaced: "₺29,99" becomes "TRY
    // 29,99". Prices without it pass unchanged.
    static const std::string lira = "\xE2\x82\xBA";  // ₺
    if (auto at = price.find(lira); at != std::string::npos) price.replace(at, lira.size(), "TRY ");
    return price;
}
}  // namespace

IosPurchaseController::IosPurchaseController(std::shared_ptr<device::AppStore> store)
    : store_(std::move(store)) {}

void IosPurchaseController::postConstruct() {
    PurchaseController::postConstruct();
    if (!store_) {
        store_ = std::make_shared<device::AppStore>(
            device::AppStore::configFromProfile(runtime::DeviceProfile::fromEnvironment()));
    }
    store_->setDialogStage(dialogStage());
    if (dispatcher) dispatcher->on(AppEvent::LOG_IN, this, &IosPurchaseController::onLoggedIn);
}

// A single receipt is sent however many transactions are unfinished, and none when all are
// finished.
void IosPurchaseController::onLoggedIn() {
    if (!store_->offered()) return;
    const auto& all = store_->transactions();
    if (std::any_of(all.begin(), all.end(), [](const device::StoreTransaction& t) { return !t.finished; }))
        sendReceipt(store_->appReceipt());
}

// The flag remembers the request while prices load; onProductsLoaded then opens the window. Once
// prices are in, later requests open it at once.
void IosPurchaseController::onPurchasesWinReq() {
    if (productsLoaded_) return openCoinWindowNow();
    coinWindowWaits_ = true;
    loadProducts();
}

void IosPurchaseController::openItemShop() {
    if (productsLoaded_) return PurchaseController::openItemShop();
    itemWindowWaits_ = true;
    loadProducts();
}

void IosPurchaseController::openCoinWindowNow() {
    PurchaseController::onPurchasesWinReq();
}

void IosPurchaseController::loadProducts() {
    // The listener stays until the products arrive, so a repeated request after a failed load must
    // not add it again.
    if (dispatcher && !dispatcher->hasEventListener(AppEvent::PRODUCTS_LOADED)) {
        dispatcher->on(AppEvent::PRODUCTS_LOADED, this, &IosPurchaseController::onProductsLoaded);
    }
    observeStore();
    std::vector<std::string> ids;
    for (const auto& [id, p] : packages()) {
        if (!p->owned) ids.push_back(p->iosId);
    }
    store_->loadDetails(ids, [this](device::AppStore::Details details) {
        // A failure leaves the windows waiting; the next request loads again.
        if (!details || productsLoaded_) return;
        for (const device::StoreProduct& product : *details) {
            if (PackagePtr p = package(product.productId)) {
                p->localizedPrice = priceText(product.price);
                p->loaded = true;
            }
        }
        // Set before the event goes out, so a listener that asks for a shop window gets it
        // directly instead of starting another load.
        productsLoaded_ = true;
        if (dispatcher)
            dispatcher->dispatchEventWith(AppEvent::PRODUCTS_LOADED);
        else
            onProductsLoaded();
    });
}

void IosPurchaseController::onProductsLoaded() {
    if (dispatcher)
        dispatcher->off(AppEvent::PRODUCTS_LOADED, this, &IosPurchaseController::onProductsLoaded);
    // Both windows may have been waiting; each flag is cleared before its window opens, so one
    // request opens it once.
    if (coinWindowWaits_) {
        coinWindowWaits_ = false;
        openCoinWindowNow();
    }
    if (itemWindowWaits_) {
        itemWindowWaits_ = false;
        PurchaseController::openItemShop();
    }
}

void IosPurchaseController::onPurchaseRequest(const PackagePtr& pack) {
    closeWindow(coinWindow_);
    closeWindow(itemWindow_);
    applyDialogTexts(*store_);
    store_->purchase(pack->iosId);
}

void IosPurchaseController::observeStore() {
    store_->setManualTransactions(true);
    store_->setObservers([this](const device::TransactionResult& r) { onSucceeded(r); },
                         [this](const std::string&) { showAlert("T_PurchaseFail"); });
}

void IosPurchaseController::restorePurchases() {
    observeStore();
    store_->restore();
}

// The app's receipt is preferred; the transaction's own serves when the app has none.
void IosPurchaseController::onSucceeded(const device::TransactionResult& r) {
    sendReceipt(store_->receiptAvailable() ? store_->appReceipt() : r.receipt);
}

void IosPurchaseController::sendReceipt(const std::string& receipt) {
    // Listening starts before the request leaves, so the reply finds its listener.
    listenForReplies(true);
    net::ServerObject params;
    params.putUtfString("receipt", receipt);
    sendToServer(VALIDATE_IOS_PURCHASE, params);
}

void IosPurchaseController::onValidationResponse(const std::string& command,
                                                 const net::ServerObject& params) {
    if (validationUnavailable(command, params)) {
        // The transactions stay open at the store; the game controller shows the server's text.
        closeWindow(coinWindow_);
        listenForReplies(false);
        return;
    }
    if (command != VALIDATE_IOS_PURCHASE) return;
    closeWindow(coinWindow_);
    listenForReplies(false);
    const net::ServerArray* processed = params.tryGetArray("processedTransactions");
    if (!processed) return;
    // Finished even when "valid" is false, since the server has dealt with them; one left open
    // would make the next login send the receipt again.
    for (const std::string& id : processed->strings()) store_->finishTransaction(id);
    const bool valid = params.getBool("valid");
    const std::int32_t added = params.getInt("moneyAdded");
    // Added to what is pending, so coins pending from elsewhere are not lost.
    if (appModel) appModel->moneyReward += added;
    // The items of a reply count whenever they come, also together with coins.
    if (const net::ServerArray* items = params.tryGetArray("itemsPurchased"); items && !items->empty()) {
        std::vector<std::string> ids = items->strings();
        updateItems(&ids, true);
    }
    if (!valid) {
        showAlert("T_PurchaseValidationFail");
        return;
    }
    // A valid reply with items but no coins ends without this result.
    if (added > 0) showResult(true);
}
