// Purchases through the App Store: product details are loaded when a shop window is first asked
// for, the receipt goes to the game server, and the transactions the server reports as
// processed are finished at the store. The item shop offers restore.
#pragma once

#include <memory>

#include "controllers/PurchaseController.h"
#include "device/AppStore.h"

class IosPurchaseController : public PurchaseController {
public:
    static constexpr const char* VALIDATE_IOS_PURCHASE = "VALIDATE_IOS_PURCHASE";

    // Without a store, one is made from the device profile.
    explicit IosPurchaseController(std::shared_ptr<device::AppStore> store = nullptr);

    void postConstruct() override;
    runtime::StepHandle attach(runtime::FrameLoop& loop) override { return store_->attach(loop); }
    std::string getPackageId(const PurchasePackage& pack) const override { return pack.iosId; }
    void openItemShop() override;
    bool restoreAvailable() const override { return true; }
    void restorePurchases() override;

    bool productsLoaded() const { return productsLoaded_; }
    const std::shared_ptr<device::AppStore>& store() const { return store_; }

protected:
    void onPurchasesWinReq() override;
    void onPurchaseRequest(const PackagePtr& pack) override;
    void onValidationResponse(const std::string& command, const net::ServerObject& params) override;

private:
    void observeStore();
    void loadProducts();
    void onProductsLoaded();
    void openCoinWindowNow();
    void onSucceeded(const device::TransactionResult& r);
    void sendReceipt(const std::string& receipt);
    // Transactions left open by a validation the server could not make go again at each login.
    void onLoggedIn();

    std::shared_ptr<device::AppStore> store_;
    bool productsLoaded_ = false;
    bool coinWindowWaits_ = false;
    bool itemWindowWaits_ = false;
};
