// Google Play billing as the app sees it: start with the zone's public key, product details,
// the purchase dialog, signed purchases, the inventory of unconsumed purchases and consumption.
// Each purchase is a JSON text signed by the store's key (SHA-1 with RSA, base64). Unconsumed
// purchases are kept in the store's data folder, so they outlive the app.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "device/SimulatedStore.h"

namespace device {

struct BillingPurchase {
    std::string productId;
    std::string
        signedData;  // JSON: orderId, packageName, productId, purchaseTime, purchaseState, purchaseToken
    std::string signature;  // base64
    bool operator==(const BillingPurchase&) const = default;
};

class GooglePlayBilling : public SimulatedStore {
public:
    using Details = std::optional<std::vector<StoreProduct>>;  // none: the request failed
    using Purchases = std::optional<std::vector<BillingPurchase>>;

    explicit GooglePlayBilling(StoreConfig config);
    // The profile's "googlePlay.*" options; offered when the profile offers Google Play billing.
    static StoreConfig configFromProfile(const runtime::DeviceProfile& profile);

    // Ready (true) or not supported (false). The key is what the app would verify with.
    void start(const std::string& publicKey, std::function<void(bool ready)> done);
    bool started() const { return started_; }
    void loadDetails(const std::vector<std::string>& productIds, std::function<void(Details)> done);
    // Shows the purchase dialog; succeeded gives the new purchase, a cancel or failure gives none.
    void purchase(const std::string& productId, std::function<void(Purchases)> done);
    void loadInventory(std::function<void(Purchases)> done);
    // Consumes the oldest unconsumed purchase of the product; false when there is none.
    void consume(const std::string& productId, std::function<void(bool consumed)> done);

    std::vector<BillingPurchase> inventory() const { return inventory_; }

private:
    void readInventory();
    bool writeInventory();

    bool started_ = false;
    std::vector<BillingPurchase> inventory_;
};

}  // namespace device
