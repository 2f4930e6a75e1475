// Purchases through Google Play billing: every store purchase is validated by the game server,
// one at a time, before it is consumed at the store. Purchases the store still holds (bought
// earlier, or left after a failure or a lost connection) come back with the inventory.
#pragma once

#include <deque>
#include <memory>

#include "controllers/PurchaseController.h"
#include "device/GooglePlayBilling.h"

class AndroidPurchaseController : public PurchaseController {
public:
    static constexpr const char* VALIDATE_ANDROID_PURCHASE = "VALIDATE_ANDROID_PURCHASE";

    // The store and the zone's billing key; without a store, one is made from the device profile.
    AndroidPurchaseController(std::shared_ptr<device::GooglePlayBilling> billing = nullptr,
                              std::string publicKey = {});

    void postConstruct() override;
    runtime::StepHandle attach(runtime::FrameLoop& loop) override { return billing_->attach(loop); }
    std::string getPackageId(const PurchasePackage& pack) const override { return pack.androidId; }
    // Sends the earliest queued purchase for validation, unless one is already in flight or the
    // player is not logged in yet.
    void verifyNext();

    const std::shared_ptr<device::GooglePlayBilling>& billing() const { return billing_; }
    // Front: the latest; back: the earliest, validated next.
    const std::deque<device::BillingPurchase>& queue() const { return queue_; }
    bool validationInFlight() const { return inFlight_; }

protected:
    void onPurchaseRequest(const PackagePtr& pack) override;
    void onValidationResponse(const std::string& command, const net::ServerObject& params) override;

private:
    void onReady(bool ready);
    void loadInventory();
    void queueFront(const std::vector<device::BillingPurchase>& purchases);
    void onLoggedIn();

    std::shared_ptr<device::GooglePlayBilling> billing_;
    std::string publicKey_;
    std::deque<device::BillingPurchase> queue_;
    bool inFlight_ = false;
};
