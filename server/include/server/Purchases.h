// Store purchases checked and paid by the server: a Google Play purchase is signed data that the
// store's key must verify, an App Store receipt lists transactions under the store's signature.
// Each purchase token and each transaction pays once, to the first account that sent it; the
// credit and the record of the purchase are one storage transaction.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "net/ServerObject.h"
#include "server/Accounts.h"
#include "server/Settings.h"
#include "server/Storage.h"

namespace server {

namespace errors {
// The server could not check a purchase (no store key configured, storage failing): the app keeps
// it unconsumed and asks again later, where a refused one is answered valid false.
inline constexpr const char* kPurchaseValidationUnavailable = "T_PurchaseValidationUnavailable";
}  // namespace errors

// One product of the zone's shop: a coin pack (qty coins) or an item (a design).
struct ShopProduct {
    std::string id;  // the Google Play form (lower case), as items are stored and sent
    bool coins = false;
    int qty = 1;
    int packIndex = 0;  // a pack's position among the packs by ascending qty, from 0
};

struct PurchaseOutcome {
    bool valid = false;
    // Neither accepted nor refused: nothing was paid and the purchase may be sent again.
    bool unavailable = false;
    int moneyAdded = 0;
    std::vector<std::string> itemsPurchased;
    std::vector<std::string> processedTransactions;  // App Store only
};

class Purchases {
public:
    Purchases(const Settings& settings, Storage& storage, Clock clock);
    ~Purchases();
    Purchases(const Purchases&) = delete;
    Purchases& operator=(const Purchases&) = delete;

    PurchaseOutcome validateAndroid(int accountId, const std::string& signedData,
                                    const std::string& signature);
    PurchaseOutcome validateIos(int accountId, const std::string& receipt);

    // The zone's product for a store id of either store (any case), or none.
    std::optional<ShopProduct> product(const std::string& storeId) const;
    // Coins a pack pays with the campaign's bonus of that pack, rounded.
    int coinsOf(const ShopProduct& pack) const;

    static net::ServerObject androidReply(const PurchaseOutcome& o);
    static net::ServerObject iosReply(const PurchaseOutcome& o);

private:
    struct Keys;
    PurchaseOutcome checkAndroid(int accountId, const std::string& signedData, const std::string& signature);
    PurchaseOutcome checkIos(int accountId, const std::string& receipt);
    // Pays the products and records the purchase ids in one storage transaction.
    bool pay(int accountId, const std::string& store,
             const std::vector<std::pair<std::string, ShopProduct>>& bought, PurchaseOutcome& out);

    const Settings& settings_;
    Storage& storage_;
    Clock clock_;
    std::unique_ptr<Keys> keys_;
};

}  // namespace server
