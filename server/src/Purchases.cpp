/*
 * Checks purchases from the two app stores against RSA public keys of the settings, without asking
 * the stores, and pays those not yet recorded. A check runs from size limits over the signature,
 * the signed fields and the shop lookup to pay(), which does its bookkeeping in one transaction.
 * An outcome is valid, refused or unavailable; the last means that nothing was decided. The outer
 * validate calls turn storage errors into that third outcome, and the reply builders turn an
 * outcome into what the app receives.
 */
#include "server/Purchases.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <iostream>
#include <nlohmann/json.hpp>

namespace server {

namespace {

using nlohmann::json;

// These limits are tested before anything is decoded, verified or looked up, so they bound the
// work one request can cause.
constexpr std::size_t kMaxSignedData = 4096;
constexpr std::size_t kMaxSignature = 1024;
constexpr std::size_t kMaxReceipt = 64 * 1024;
constexpr std::size_t kMaxId = 256;
constexpr std::size_t kMaxTransactions = 200;
// The order is part of the shop: the position plus one is the number in the store id, so coins_1
// is 5000 and coins_7 is 1250000, and campaigns name a pack by its position.
constexpr int kCoinPacks[] = {5000, 17500, 30000, 75000, 125000, 400000, 1250000};
constexpr const char* kAndroid = "android";
constexpr const char* kIos = "ios";

// One line, never the data: signed data and receipts carry purchase tokens.
void log(const std::string& line) {
    std::cerr << "king-server: purchases: " << line << "\n";
}

// Characters pass as unsigned char because std::tolower is undefined for negative values.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Every 4 characters give 3 bytes, from which the padding is taken off again: "TWE=" decodes to 3
// bytes with a pad of 1, so "Ma" remains. Empty text and a length not divisible by 4 are refused.
std::optional<std::string> base64Decode(const std::string& text) {
    if (text.empty() || text.size() % 4 != 0) return std::nullopt;
    std::string out(text.size() / 4 * 3, '\0');
    int n =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (n < 0) return std::nullopt;
    // EVP_DecodeBlock counts the padding as data.
    std::size_t pad = text.size() - text.find_last_not_of('=') - 1;
    // Text of nothing but '=' has no last other character; the unsigned arithmetic then gives the
    // full length, 4 for "====", which is refused here.
    if (pad > 2) return std::nullopt;
    out.resize(static_cast<std::size_t>(n) - pad);
    return out;
}

// Expects the base64 of a DER public key and returns a key that the caller must free. An empty
// setting gives null without a word, an unusable one null with a log line; the server runs on
// either way, and the checks then answer unavailable.
EVP_PKEY* readPublicKey(const std::string& base64, const char* name) {
    if (base64.empty()) return nullptr;
    std::optional<std::string> der = base64Decode(base64);
    const unsigned char* p = der ? reinterpret_cast<const unsigned char*>(der->data()) : nullptr;
    // d2i_PUBKEY moves the pointer it is given, hence the separate p.
    EVP_PKEY* key = p ? d2i_PUBKEY(nullptr, &p, static_cast<long>(der->size())) : nullptr;
    if (!key || EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA) {
        log(std::string("the ") + name +
            " public key of the settings is not an RSA key; its purchases are not checked");
        EVP_PKEY_free(key);
        return nullptr;
    }
    return key;
}

// A missing key, bad base64 and a failure inside OpenSSL all count as not verified. The results
// are compared with 1 because OpenSSL can also report errors as negative numbers, which would pass
// as true.
bool verifies(EVP_PKEY* key, const EVP_MD* md, const std::string& data, const std::string& signatureB64) {
    if (!key) return false;
    std::optional<std::string> sig = base64Decode(signatureB64);
    if (!sig) return false;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    bool ok = ctx && EVP_DigestVerifyInit(ctx, nullptr, md, nullptr, key) == 1 &&
              EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(sig->data()), sig->size(),
                               reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1;
    EVP_MD_CTX_free(ctx);
    return ok;
}

// Purchase ids are kept as their SHA-256, so the database holds no usable purchase token.
std::string digestOf(const std::string& id) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(id.data(), id.size(), md, &len, EVP_sha256(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < len; ++i) {
        // High half of the byte first: 0x3f becomes "3f", and the 32 bytes become 64 characters.
        out += hex[md[i] >> 4];
        out += hex[md[i] & 15];
    }
    return out;
}

// Marks "not decided", as opposed to an untouched outcome, which stands for a refusal.
PurchaseOutcome unchecked() {
    PurchaseOutcome out;
    out.unavailable = true;
    return out;
}

// Null covers a field that is missing, not a string, empty or longer than kMaxId, so callers test
// the pointer alone. It points into obj, which has to outlive its use.
const std::string* stringField(const json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_string()) return nullptr;
    const std::string& s = it->get_ref<const std::string&>();
    return s.empty() || s.size() > kMaxId ? nullptr : &s;
}

}  // namespace

// Owns both keys. Either may be null, which EVP_PKEY_free accepts.
struct Purchases::Keys {
    EVP_PKEY* googlePlay = nullptr;
    EVP_PKEY* appStore = nullptr;
    ~Keys() {
        EVP_PKEY_free(googlePlay);
        EVP_PKEY_free(appStore);
    }
};

// The keys are read once, here; a key setting changed later has no effect on this object.
Purchases::Purchases(const Settings& settings, Storage& storage, Clock clock)
    : settings_(settings), storage_(storage), clock_(std::move(clock)), keys_(std::make_unique<Keys>()) {
    keys_->googlePlay = readPublicKey(settings.googlePlayPublicKey, "Google Play");
    keys_->appStore = readPublicKey(settings.appStorePublicKey, "App Store");
}

// Defined here, where Keys is complete, because unique_ptr cannot delete an incomplete type.
Purchases::~Purchases() = default;

// Finds the shop entry for a store id, ignoring case; the id it returns is in lower case. With the
// zone's prefix removed, "coins_3" gives 30000 coins at position 2. Anything not listed gives
// nothing, and the checks refuse it.
std::optional<ShopProduct> Purchases::product(const std::string& storeId) const {
    const std::string prefix = "com.corvik." + lower(settings_.zone) + ".";
    std::string id = lower(storeId);
    // rfind with position 0 matches only at the start, so this tests for the prefix.
    if (id.size() > kMaxId || id.rfind(prefix, 0) != 0) return std::nullopt;
    std::string name = id.substr(prefix.size());
    for (int i = 0; i < static_cast<int>(std::size(kCoinPacks)); ++i) {
        if (name == "coins_" + std::to_string(i + 1)) return ShopProduct{id, true, kCoinPacks[i], i};
    }
    if (settings_.zone == "King") {
        for (int i = 1; i <= 4; ++i) {
            // The fourth table breaks the pattern: the names are king_table_1, king_table_2,
            // king_table_3 and king_table_4_2.
            if (name == "king_table_" + std::to_string(i) + (i == 4 ? "_2" : ""))
                return ShopProduct{id, false, 1, 0};
        }
    }
    return std::nullopt;
}

// A pack of 17500 with a bonus of 20 percent gives 21000. There is no break in the loop, so a
// later entry for the same pack overwrites an earlier one.
int Purchases::coinsOf(const ShopProduct& pack) const {
    if (!pack.coins) return 0;
    // The client shows the bonus of the last campaign entry for a pack; the cheapest pack
    // (position 0) never carries one.
    int percent = 0;
    for (const CampaignSettings& c : settings_.campaigns) {
        if (c.packId == pack.packIndex && c.packId > 0) percent = c.bonusCoinsPercent;
    }
    double coins = std::round(pack.qty * (1.0 + percent / 100.0));
    // Capped while still a double, because converting a value beyond int is undefined.
    return static_cast<int>(std::min<double>(coins, INT_MAX));
}

// Records every purchase, adds the items and raises the balance in one transaction, so a storage
// error on one of them leaves none half paid. out is written only after the transaction has
// succeeded; on false it is as it came.
bool Purchases::pay(int accountId, const std::string& store,
                    const std::vector<std::pair<std::string, ShopProduct>>& bought, PurchaseOutcome& out) {
    std::int64_t money = 0;
    try {
        storage_.transaction([&] {
            auto account = storage_.accountById(accountId);
            // Thrown inside the transaction so that it ends like any other storage failure.
            if (!account) throw StorageError("no such account");
            for (const auto& [purchaseId, p] : bought) {
                // Stored under the digest, the same form in which purchaseOwner() is asked; the
                // two must stay alike or a paid purchase would look new.
                storage_.recordPurchase(store, digestOf(purchaseId), accountId, p.id, clock_());
                if (p.coins)
                    money += coinsOf(p);
                else
                    storage_.addItem(accountId, p.id);
            }
            // Summed in 64 bits and then limited: 2147000000 plus 1250000 passes the int range and
            // is stored as 2147483647.
            account->money = static_cast<int>(std::clamp<std::int64_t>(account->money + money, 0, INT_MAX));
            storage_.updateAccount(*account);
        });
    } catch (const StorageError& e) {
        log(std::string("a purchase could not be stored: ") + e.what());
        return false;
    }
    out.moneyAdded = static_cast<int>(std::min<std::int64_t>(money, INT_MAX));
    return true;
}

// A purchase that storage could not look up or pay was not checked: it may be sent again.
PurchaseOutcome Purchases::validateAndroid(int accountId, const std::string& signedData,
                                           const std::string& signature) {
    try {
        return checkAndroid(accountId, signedData, signature);
    } catch (const StorageError& e) {
        log(std::string("a Google Play purchase could not be checked in storage: ") + e.what());
        return unchecked();
    }
}

PurchaseOutcome Purchases::validateIos(int accountId, const std::string& receipt) {
    try {
        return checkIos(accountId, receipt);
    } catch (const StorageError& e) {
        log(std::string("an App Store receipt could not be checked in storage: ") + e.what());
        return unchecked();
    }
}

// Nothing in signedData is read before its signature holds. The signature covers the exact text
// received, so the string is verified as it came and parsed afterwards.
PurchaseOutcome Purchases::checkAndroid(int accountId, const std::string& signedData,
                                        const std::string& signature) {
    PurchaseOutcome out;
    if (signedData.empty() || signedData.size() > kMaxSignedData || signature.empty() ||
        signature.size() > kMaxSignature) {
        log("a Google Play purchase with empty or oversized data was refused");
        return out;
    }
    // Unavailable and not refused: the fault lies with the settings, and the purchase may be good.
    if (!keys_->googlePlay) {
        log("a Google Play purchase was not checked: no Google Play public key is set");
        return unchecked();
    }
    // Google Play signs with RSA over SHA-1, so the digest here is given by the store.
    if (!verifies(keys_->googlePlay, EVP_sha1(), signedData, signature)) {
        log("a Google Play purchase whose signature does not verify was refused");
        return out;
    }
    json data = json::parse(signedData, nullptr, false);
    const std::string* productId = data.is_object() ? stringField(data, "productId") : nullptr;
    const std::string* token = data.is_object() ? stringField(data, "purchaseToken") : nullptr;
    const std::string* packageName = data.is_object() ? stringField(data, "packageName") : nullptr;
    auto state = data.is_object() ? data.find("purchaseState") : data.end();
    // The package name ties the purchase to this app. The state is compared as JSON, so it must be
    // the number 0; a missing state or the string "0" is refused.
    if (!productId || !token || !packageName || *packageName != settings_.androidPackageName ||
        state == data.end() || *state != 0) {
        log("a Google Play purchase with unreadable signed data was refused");
        return out;
    }
    std::optional<ShopProduct> p = product(*productId);
    if (!p) {
        log("a Google Play purchase of a product not in the shop was refused");
        return out;
    }
    // Any recorded owner refuses the purchase, this account included. checkIos() differs: there an
    // account's own earlier transactions are accepted without being paid again.
    if (storage_.purchaseOwner(kAndroid, digestOf(*token))) {
        log("a Google Play purchase already paid was refused");
        return out;
    }
    if (!pay(accountId, kAndroid, {{*token, *p}}, out)) return unchecked();
    out.valid = true;
    if (!p->coins) out.itemsPurchased.push_back(p->id);
    return out;
}

// The receipt is base64 of a JSON object whose payload is itself a JSON text, verified as a string
// before it is parsed. All transactions are examined before any is paid, so a single bad one
// refuses the whole receipt.
PurchaseOutcome Purchases::checkIos(int accountId, const std::string& receipt) {
    PurchaseOutcome out;
    if (receipt.empty() || receipt.size() > kMaxReceipt) {
        log("an empty or oversized App Store receipt was refused");
        return out;
    }
    if (!keys_->appStore) {
        log("an App Store receipt was not checked: no App Store public key is set");
        return unchecked();
    }
    std::optional<std::string> decoded = base64Decode(receipt);
    json outer = decoded ? json::parse(*decoded, nullptr, false) : json();
    const json* payloadText = nullptr;
    const json* signature = nullptr;
    if (outer.is_object() && outer.contains("payload") && outer.contains("signature")) {
        payloadText = &outer["payload"];
        signature = &outer["signature"];
    }
    // The two pointers are set together, so testing payloadText also covers signature.
    if (!payloadText || !payloadText->is_string() || !signature->is_string() ||
        !verifies(keys_->appStore, EVP_sha256(), payloadText->get<std::string>(),
                  signature->get<std::string>())) {
        log("an App Store receipt that does not verify was refused");
        return out;
    }
    json payload = json::parse(payloadText->get<std::string>(), nullptr, false);
    const std::string* bundle = payload.is_object() ? stringField(payload, "bundleId") : nullptr;
    auto list = payload.is_object() ? payload.find("transactions") : payload.end();
    if (!bundle || *bundle != settings_.iosBundleId || list == payload.end() || !list->is_array() ||
        list->size() > kMaxTransactions) {
        log("an App Store receipt with an unreadable payload was refused");
        return out;
    }
    std::vector<std::pair<std::string, ShopProduct>> fresh;
    std::vector<std::string> processed;  // in receipt order, each once
    std::vector<std::string> ownedItems;
    auto addOnce = [](std::vector<std::string>& v, const std::string& x) {
        if (std::find(v.begin(), v.end(), x) == v.end()) v.push_back(x);
    };
    for (const json& t : *list) {
        const std::string* id = t.is_object() ? stringField(t, "transactionId") : nullptr;
        const std::string* productId = t.is_object() ? stringField(t, "productId") : nullptr;
        std::optional<ShopProduct> p = productId ? product(*productId) : std::nullopt;
        if (!id || !p) {
            log("an App Store receipt with an unreadable transaction or a product not in the shop was "
                "refused");
            return out;
        }
        // A receipt with T1, already recorded for this account, then T2 and T2 again pays T2 once
        // and lists T1 and T2 as processed.
        std::optional<int> owner = storage_.purchaseOwner(kIos, digestOf(*id));
        if (owner && *owner != accountId) {
            log("an App Store receipt with another account's transactions was refused");
            return out;
        }
        // Looked up before addOnce() enters the id; afterwards each transaction would seem listed
        // and none would be paid.
        bool listed = std::find(processed.begin(), processed.end(), *id) != processed.end();
        if (!owner && !listed) fresh.emplace_back(*id, *p);
        addOnce(processed, *id);
        // Items of earlier transactions are listed too, so the reply names everything the receipt
        // contains, while moneyAdded covers new purchases alone.
        if (!p->coins) addOnce(ownedItems, p->id);
    }
    // With nothing new, pay() is skipped and the receipt is still valid.
    if (!fresh.empty() && !pay(accountId, kIos, fresh, out)) return unchecked();
    out.valid = true;
    out.processedTransactions = std::move(processed);
    out.itemsPurchased = std::move(ownedItems);
    return out;
}

// itemsPurchased is left out when empty. The unavailable flag is not sent, so in this reply alone
// a refused purchase and an unchecked one look the same.
net::ServerObject Purchases::androidReply(const PurchaseOutcome& o) {
    net::ServerObject r;
    r.putBool("valid", o.valid);
    r.putInt("moneyAdded", o.moneyAdded);
    if (!o.itemsPurchased.empty())
        r.putArray("itemsPurchased", net::ServerArray::ofStrings(o.itemsPurchased));
    return r;
}

// Extends the Android reply; processedTransactions is present even when empty.
net::ServerObject Purchases::iosReply(const PurchaseOutcome& o) {
    net::ServerObject r = androidReply(o);
    r.putArray("processedTransactions", net::ServerArray::ofStrings(o.processedTransactions));
    return r;
}

}  // namespace server
