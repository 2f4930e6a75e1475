/*
 * Simulates Google Play billing: purchases are signed, kept in an inventory file and stay there
 * until they are consumed. start() has to be answered with success first; until then details,
 * purchases and inventory requests answer with no value. All results arrive through callbacks on a
 * later poll. Changes to the inventory are written before success is reported, and undone in
 * memory when the write fails.
 */
#include "device/GooglePlayBilling.h"

#include <nlohmann/json.hpp>

#include "runtime/Log.h"

namespace device {

namespace {
constexpr const char* kInventoryFile = "inventory.json";
}

GooglePlayBilling::GooglePlayBilling(StoreConfig config) : SimulatedStore(std::move(config)) {
    readInventory();
}

StoreConfig GooglePlayBilling::configFromProfile(const runtime::DeviceProfile& profile) {
    return SimulatedStore::configFromProfile(profile, "googlePlay", profile.googlePlayBilling);
}

void GooglePlayBilling::start(const std::string& publicKey, std::function<void(bool)> done) {
    // The key only has to be non-empty; it is not compared with the store's own. Readiness is
    // fixed here, but started_ changes only when the answer is delivered.
    bool ready = offered() && !publicKey.empty();
    later([this, ready, done = std::move(done)] {
        started_ = ready;
        done(ready);
    });
}

void GooglePlayBilling::loadDetails(const std::vector<std::string>& productIds,
                                    std::function<void(Details)> done) {
    later([this, productIds, done = std::move(done)] {
        if (!started_ || config_.unreachable) return done(std::nullopt);
        done(products(productIds));
    });
}

void GooglePlayBilling::purchase(const std::string& productId, std::function<void(Purchases)> done) {
    askToBuy(productId, [this, productId, done = std::move(done)] {
        const StoreProduct* p = product(productId);
        // A billing service not started, an unknown product, a cancel and a store failure all give
        // the same empty answer. The outcome is taken last, so the earlier failures leave it for
        // the next purchase.
        if (!started_ || !p || takeOutcome() != DialogOutcome::Buy) return done(std::nullopt);
        nlohmann::json data = {{"orderId", nextId("GPA.")}, {"packageName", config_.packageName},
                               {"productId", productId},    {"purchaseTime", nowMs()},
                               {"purchaseState", 0},        {"purchaseToken", nextId("")}};
        // The JSON is turned into text once, and that text is both signed and stored. Building it
        // again could give other bytes, and the signature would no longer match.
        BillingPurchase bought{productId, data.dump(), ""};
        bought.signature = key().sign(bought.signedData, StoreKey::Digest::Sha1);
        inventory_.push_back(bought);
        if (!writeInventory()) {
            inventory_.pop_back();
            return done(std::nullopt);
        }
        done(std::vector<BillingPurchase>{bought});
    });
}

void GooglePlayBilling::loadInventory(std::function<void(Purchases)> done) {
    later([this, done = std::move(done)] {
        // No value means the inventory could not be asked for, which differs from an empty list,
        // where nothing is owned.
        if (!started_ || config_.unreachable) return done(std::nullopt);
        done(inventory_);
    });
}

void GooglePlayBilling::consume(const std::string& productId, std::function<void(bool)> done) {
    later([this, productId, done = std::move(done)] {
        for (auto it = inventory_.begin(); it != inventory_.end(); ++it) {
            // Only the first match is removed: a product bought twice needs two calls, and a third
            // answers false.
            if (it->productId != productId) continue;
            // Copied before erase() invalidates the iterator. The position erase() returns lets a
            // failed write put the purchase back in its old place.
            BillingPurchase removed = *it;
            auto at = inventory_.erase(it);
            if (!writeInventory()) {
                inventory_.insert(at, removed);
                return done(false);
            }
            return done(true);
        }
        done(false);
    });
}

void GooglePlayBilling::readInventory() {
    std::optional<std::string> text = readFile(kInventoryFile);
    if (!text) return;
    nlohmann::json root = nlohmann::json::parse(*text, nullptr, false);
    if (!root.is_array()) {
        runtime::trace("googlePlay: the inventory file is not readable; starting empty");
        return;
    }
    for (const nlohmann::json& p : root) {
        if (!p.is_object()) continue;
        // Missing fields become empty strings, so such an entry is kept but has no usable
        // signature.
        inventory_.push_back({p.value("productId", ""), p.value("signedData", ""), p.value("signature", "")});
    }
}

bool GooglePlayBilling::writeInventory() {
    nlohmann::json root = nlohmann::json::array();
    for (const BillingPurchase& p : inventory_) {
        // signedData is written as a JSON string, so the indentation of the file does not touch
        // the signed bytes.
        root.push_back(
            {{"productId", p.productId}, {"signedData", p.signedData}, {"signature", p.signature}});
    }
    return writeFile(kInventoryFile, root.dump(2));
}

}  // namespace device
