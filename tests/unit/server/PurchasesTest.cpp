// Store purchases on the server: only what the store's key signed is paid, each purchase once,
// to the first account that sent it; anything else is refused with nothing credited.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>

#include "device/AppStore.h"
#include "device/GooglePlayBilling.h"
#include "device/StoreKey.h"
#include "net/Types.h"
#include "server/Purchases.h"
#include "server/Zone.h"

namespace {

using namespace server;
using nlohmann::json;

// One store key for the whole suite: making RSA keys is slow.
const device::StoreKey& storeKey() {
    // A function-local static, so the key is made on the first call and shared by later ones. The
    // file is needed just for loadOrCreate and is removed at once, as the key stays in memory. The
    // random number in its name keeps parallel test runs apart.
    static const device::StoreKey key = [] {
        auto file = std::filesystem::temp_directory_path() /
                    ("purchases-test-" + std::to_string(std::random_device{}()) + ".pem");
        auto k = device::StoreKey::loadOrCreate(file);
        std::filesystem::remove(file);
        return k;
    }();
    return key;
}

// Returns the text that gets signed. The signature covers these exact bytes, so a test must send
// the same string that it signed. The token is what makes a purchase distinct; the order id is the
// same in all of them.
std::string androidData(const std::string& productId, const std::string& token,
                        const std::string& packageName = "com.corvik.king") {
    return json{{"orderId", "GPA.1"}, {"packageName", packageName}, {"productId", productId},
                {"purchaseTime", 1},  {"purchaseState", 0},         {"purchaseToken", token}}
        .dump();
}

std::string receiptOf(const std::vector<std::pair<std::string, std::string>>& transactions,
                      const std::string& bundle = "com.corvik.King") {
    json list = json::array();
    for (const auto& [id, product] : transactions) {
        list.push_back({{"transactionId", id}, {"productId", product}, {"purchaseDate", 1}});
    }
    // The payload is turned into text first and put into the receipt as a string. The server can
    // then verify the very bytes that were signed, whatever the order or spacing of the outer
    // JSON. The outer object is base64-encoded as a whole.
    std::string payload = json{{"bundleId", bundle}, {"transactions", list}}.dump();
    json receipt = {{"payload", payload},
                    {"signature", storeKey().sign(payload, device::StoreKey::Digest::Sha256)}};
    return device::base64Encode(receipt.dump());
}

// Both stores trust the suite's key here, so a test can sign for either one. Tests that need other
// keys copy the settings and build a second Purchases on the same storage.
class PurchasesTest : public ::testing::Test {
protected:
    PurchasesTest() : settings(Settings::defaults()), storage(":memory:") {
        settings.googlePlayPublicKey = storeKey().publicKeyBase64();
        settings.appStorePublicKey = storeKey().publicKeyBase64();
        // Pairs of pack position and bonus percent. Positions count from zero, so 3 means coins_4.
        // The entry for position 0 is there to prove that the cheapest pack stays without a bonus.
        settings.campaigns = {{3, 20}, {0, 50}};
        purchases = std::make_unique<Purchases>(settings, storage, [] { return std::int64_t{100}; });
        // Both accounts start with 1000 coins; the balances expected in the tests include them.
        alice = storage.createAccount("alice", true, 1000, 0).id;
        bob = storage.createAccount("bob", true, 1000, 0).id;
    }
    // Signs whatever it is given, correctly and with SHA-1, so a refusal through this helper comes
    // from the content and not from the signature.
    PurchaseOutcome android(int account, const std::string& data) {
        return purchases->validateAndroid(account, data,
                                          storeKey().sign(data, device::StoreKey::Digest::Sha1));
    }
    int money(int account) { return storage.accountById(account)->money; }

    Settings settings;
    Storage storage;
    std::unique_ptr<Purchases> purchases;
    int alice = 0, bob = 0;
};

TEST_F(PurchasesTest, TheCatalogueKnowsTheZonesPacksAndDesignsInEitherStoresForm) {
    // Ids are accepted with "king" or "King", as the two stores spell them. A design counts as one
    // piece and not as coins. king_table_4 is unknown by itself although king_table_4_2 is sold,
    // so a matching prefix is not enough.
    struct Case {
        const char* id;
        bool known, coins;
        int qty;
    } cases[] = {
        {"com.corvik.king.coins_1", true, true, 5000},     {"com.corvik.King.coins_7", true, true, 1250000},
        {"com.corvik.king.king_table_3", true, false, 1},  {"com.corvik.King.king_table_4_2", true, false, 1},
        {"com.corvik.king.king_table_4", false, false, 0}, {"com.corvik.king.coins_8", false, false, 0},
        {"com.corvik.okey.coins_1", false, false, 0},      {"", false, false, 0}};
    for (const Case& c : cases) {
        auto p = purchases->product(c.id);
        // Stops the test on a mismatch; the product may be read further down only when there is
        // one.
        ASSERT_EQ(p.has_value(), c.known) << c.id;
        if (!p) continue;
        EXPECT_EQ(p->coins, c.coins) << c.id;
        EXPECT_EQ(p->qty, c.qty) << c.id;
    }
}

TEST_F(PurchasesTest, ACoinPackPaysItsCampaignBonusOnceAndADesignIsStored) {
    auto pack = android(alice, androidData("com.corvik.king.coins_4", "t1"));
    EXPECT_TRUE(pack.valid);
    EXPECT_EQ(pack.moneyAdded, 90000) << "75000 with the 20 % of pack position 3";
    // 75,000 plus 20 percent (15,000) is 90,000, and with the starting 1000 it makes 91,000.
    EXPECT_EQ(money(alice), 91000);

    auto cheapest = android(alice, androidData("com.corvik.king.coins_1", "t2"));
    // The settings name 50 percent for this position; had it been applied, the pack would have
    // paid 7500.
    EXPECT_EQ(cheapest.moneyAdded, 5000) << "position 0 never carries a bonus";

    auto design = android(alice, androidData("com.corvik.king.king_table_2", "t3"));
    EXPECT_TRUE(design.valid);
    EXPECT_EQ(design.moneyAdded, 0);
    EXPECT_EQ(design.itemsPurchased, (std::vector<std::string>{"com.corvik.king.king_table_2"}));
    // The reply alone is not enough: the design must be in storage, from where a later login reads
    // it.
    EXPECT_EQ(storage.itemsOf(alice), (std::vector<std::string>{"com.corvik.king.king_table_2"}));

    // The token t1 is used up for the buyer and for anyone else. A repeated Android purchase is
    // refused even for its owner, unlike a repeated receipt transaction, which stays valid and
    // pays nothing.
    for (int account : {alice, bob}) {
        auto again = android(account, androidData("com.corvik.king.coins_4", "t1"));
        EXPECT_FALSE(again.valid) << account;
        EXPECT_EQ(again.moneyAdded, 0);
    }
    // 1000 + 90,000 + 5000; neither the design nor the repeats changed the sum.
    EXPECT_EQ(money(alice), 96000);
    EXPECT_EQ(money(bob), 1000);
}

TEST_F(PurchasesTest, AnythingTheStoreDidNotSignOrTheShopDoesNotSellCreditsNothing) {
    std::string good = androidData("com.corvik.king.coins_7", "tok");
    std::string goodSig = storeKey().sign(good, device::StoreKey::Digest::Sha1);
    std::string forged = androidData("com.corvik.king.coins_7", "other");
    std::string notJson = "coins please";
    // An empty signature in a row means that the loop signs the data itself, so the row can fail
    // only on its content. The row called "empty signature" is the exception and is sent as it
    // stands.
    struct Case {
        const char* what;
        std::string data, signature;
    } cases[] = {
        {"signature of other data", forged, goodSig},
        {"signature not base64", good, "%%%%"},
        {"empty signature", good, ""},
        {"empty data", "", goodSig},
        {"huge data", std::string(100000, 'x'), goodSig},
        {"signed text that is not JSON", notJson, storeKey().sign(notJson, device::StoreKey::Digest::Sha1)},
        {"unknown product", androidData("com.corvik.king.coins_99", "a"), ""},
        {"another app", androidData("com.corvik.king.coins_1", "b", "com.other.app"), ""},
        {"no token", androidData("com.corvik.king.coins_1", ""), ""},
        {"SHA-256 instead of SHA-1", good, storeKey().sign(good, device::StoreKey::Digest::Sha256)},
    };
    for (Case& c : cases) {
        // One side is made a std::string so that the texts are compared; two char pointers would
        // compare addresses.
        if (c.signature.empty() && c.what != std::string("empty signature")) {
            c.signature = storeKey().sign(c.data, device::StoreKey::Digest::Sha1);
        }
        auto o = purchases->validateAndroid(alice, c.data, c.signature);
        EXPECT_FALSE(o.valid) << c.what;
        EXPECT_EQ(o.moneyAdded, 0) << c.what;
    }
    EXPECT_EQ(money(alice), 1000);

    // A bad signature and signed nonsense are final answers. The unavailable flag is kept for
    // purchases that could not be checked, as the next test shows.
    for (const auto& o : {purchases->validateAndroid(alice, good, goodSig + "x"), android(bob, notJson)})
        EXPECT_FALSE(o.unavailable) << "a refusal is an answer";
    // The same data was sent above with wrong signatures. That it pays now shows that refused
    // attempts did not use up its token.
    EXPECT_TRUE(purchases->validateAndroid(alice, good, goodSig).valid) << "the good one still pays";
}

// A purchase the server could not check is neither paid nor refused: it may come again and pay then.
TEST_F(PurchasesTest, APurchaseThatCannotBeCheckedIsNeitherPaidNorRecorded) {
    const std::string data = androidData("com.corvik.king.coins_1", "unchecked-token");
    const std::string receipt = receiptOf({{"u1", "com.corvik.King.coins_1"}});
    // A copy, so the fixture's own Purchases keeps its keys and can pay the same purchases later.
    Settings keyless = settings;
    keyless.googlePlayPublicKey.clear();
    // One key is missing and the other cannot be read; both must count as "cannot check" and not
    // as a refusal.
    keyless.appStorePublicKey = "not a key";
    // Works on the fixture's storage, so anything it wrongly recorded would block the payments
    // below.
    Purchases noKey(keyless, storage, [] { return std::int64_t{0}; });
    for (const PurchaseOutcome& o :
         {noKey.validateAndroid(alice, data, storeKey().sign(data, device::StoreKey::Digest::Sha1)),
          noKey.validateIos(alice, receipt)}) {
        EXPECT_TRUE(o.unavailable);
        EXPECT_FALSE(o.valid);
        EXPECT_EQ(o.moneyAdded, 0);
    }
    EXPECT_EQ(money(alice), 1000);

    EXPECT_EQ(android(alice, data).moneyAdded, 5000) << "the same purchase pays once a key is set";
    EXPECT_EQ(purchases->validateIos(alice, receipt).moneyAdded, 5000);
    // 1000 + 5000 + 5000: one Android purchase and one receipt transaction for the same pack are
    // separate purchases.
    EXPECT_EQ(money(alice), 11000);

    // Storage that fails (its purchases table taken away by another hand): nothing is paid, and
    // the purchase is not taken for a used one.
    const auto file = std::filesystem::temp_directory_path() /
                      ("purchases-storage-" + std::to_string(std::random_device{}()) + ".db");
    {
        // The block closes the database before its files are removed below.
        Storage disk(file.string());
        const int carol = disk.createAccount("carol", true, 1000, 0).id;
        Purchases onDisk(settings, disk, [] { return std::int64_t{0}; });
        // Opens a second connection to the same file, because the table has to change behind the
        // back of the open Storage. A failed assertion inside leaves only this lambda, not the
        // test.
        auto other = [&](const char* sql) {
            sqlite3* h = nullptr;
            ASSERT_EQ(sqlite3_open(file.c_str(), &h), SQLITE_OK);
            EXPECT_EQ(sqlite3_exec(h, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(h);
            sqlite3_close(h);
        };
        const std::string later = androidData("com.corvik.king.coins_2", "storage-token");
        const std::string laterSig = storeKey().sign(later, device::StoreKey::Digest::Sha1);
        const std::string laterReceipt = receiptOf({{"u2", "com.corvik.King.coins_2"}});
        // Renaming makes access to the table fail while its rows are kept, and renaming back ends
        // the failure without reopening the storage.
        other("ALTER TABLE purchases RENAME TO purchases_away");
        EXPECT_TRUE(onDisk.validateAndroid(carol, later, laterSig).unavailable);
        EXPECT_TRUE(onDisk.validateIos(carol, laterReceipt).unavailable);
        other("ALTER TABLE purchases_away RENAME TO purchases");
        EXPECT_EQ(disk.accountById(carol)->money, 1000);
        // Exactly the data and signature that failed a moment ago. A full payment means that the
        // failure left no record of the token or of the transaction.
        EXPECT_EQ(onDisk.validateAndroid(carol, later, laterSig).moneyAdded, 17500);
        EXPECT_EQ(onDisk.validateIos(carol, laterReceipt).moneyAdded, 17500);
    }
    // SQLite may leave a write-ahead log and a shared-memory file beside the database. Removing a
    // file that is not there is no error.
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file.string() + suffix);
}

TEST_F(PurchasesTest, AReceiptPaysEachNewTransactionOnceAndListsEveryProcessedOne) {
    auto first = purchases->validateIos(alice, receiptOf({{"1", "com.corvik.King.coins_2"}}));
    EXPECT_TRUE(first.valid);
    EXPECT_EQ(first.moneyAdded, 17500);
    EXPECT_EQ(first.processedTransactions, (std::vector<std::string>{"1"}));

    // The app's receipt lists the earlier transactions with the new one.
    auto second = purchases->validateIos(
        alice, receiptOf({{"1", "com.corvik.King.coins_2"}, {"2", "com.corvik.King.king_table_4_2"}}));
    // Transaction 1 was paid by the first receipt and adds nothing now, but it is still listed as
    // processed next to the new one. The design is stored and returned in the "king" spelling,
    // although the receipt wrote "King".
    EXPECT_TRUE(second.valid);
    EXPECT_EQ(second.moneyAdded, 0);
    EXPECT_EQ(second.processedTransactions, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(second.itemsPurchased, (std::vector<std::string>{"com.corvik.king.king_table_4_2"}));

    // Transaction 2 is already recorded for this account, so the receipt grants nothing new and
    // yet returns the design again.
    auto restored = purchases->validateIos(alice, receiptOf({{"2", "com.corvik.King.king_table_4_2"}}));
    EXPECT_TRUE(restored.valid);
    EXPECT_EQ(restored.itemsPurchased, second.itemsPurchased) << "a restore brings the design back";
    // 1000 + 17,500: the coin pack was paid once, though two receipts listed it.
    EXPECT_EQ(money(alice), 18500);

    // Well-formed except for its signature, which is valid base64, so the row using it fails at
    // verification and not at decoding.
    std::string payload = R"({"bundleId":"com.corvik.King","transactions":[]})";
    // The first row mixes a transaction already paid to alice with a fresh one, number 9. The
    // receipt is refused as a whole, so bob gets nothing for 9 either.
    struct Case {
        const char* what;
        std::string receipt;
    } cases[] = {
        {"another account's transactions",
         receiptOf({{"1", "com.corvik.King.coins_2"}, {"9", "com.corvik.King.coins_1"}})},
        {"unknown product", receiptOf({{"8", "com.corvik.King.coins_0"}})},
        {"another app", receiptOf({{"7", "com.corvik.King.coins_1"}}, "com.other")},
        {"forged signature", device::base64Encode(json{{"payload", payload}, {"signature", "AAAA"}}.dump())},
        {"not base64", "not a receipt!"},
        {"empty", ""},
        {"huge", std::string(200000, 'A')},
    };
    for (const Case& c : cases) {
        auto o = purchases->validateIos(bob, c.receipt);
        EXPECT_FALSE(o.valid) << c.what;
        EXPECT_EQ(o.moneyAdded, 0) << c.what;
        // A refused receipt must not report a transaction as processed, not even the fresh one in
        // the first row.
        EXPECT_TRUE(o.processedTransactions.empty()) << c.what;
    }
    EXPECT_EQ(money(bob), 1000);
    // Number 9 was in the refused mixed receipt. Sent alone it is accepted, so the refusal had not
    // recorded it.
    EXPECT_TRUE(purchases->validateIos(bob, receiptOf({{"9", "com.corvik.King.coins_1"}})).valid)
        << "a refused receipt recorded nothing";
}

// What the simulated stores hand the app is what this server accepts.
TEST_F(PurchasesTest, ThePurchasesOfTheSimulatedStoresValidate) {
    auto folder =
        std::filesystem::temp_directory_path() / ("stores-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder);
    // The stream is a temporary that closes at the end of this statement, so the catalogue is
    // complete on disk before a store reads it.
    std::ofstream(folder / "catalogue.json") << R"({"products": [{"productId": "com.corvik.king.coins_2"},
        {"productId": "com.corvik.King.king_table_2", "consumable": false}]})";
    device::StoreConfig config;
    config.offered = true;
    config.dataFolder = folder;
    config.catalogueFile = folder / "catalogue.json";

    device::GooglePlayBilling billing(config);
    billing.start("key", [](bool) {});
    std::vector<device::BillingPurchase> bought;
    // The result may be empty, in which case bought stays empty too and the size check below stops
    // the test before bought[0] is read.
    billing.purchase("com.corvik.king.coins_2", [&](device::GooglePlayBilling::Purchases p) {
        if (p) bought = *p;
    });
    billing.poll();
    billing.poll();
    ASSERT_EQ(bought.size(), 1u);

    // Changed after the billing store was built from the config, so this name applies to the
    // receipt store only.
    config.packageName = "com.corvik.King";
    device::AppStore appStore(config);
    appStore.setManualTransactions(true);
    std::string receipt;
    // The receipt is taken inside the observer, at the moment the store reports the transaction.
    appStore.setObservers([&](const device::TransactionResult&) { receipt = appStore.appReceipt(); }, {});
    appStore.purchase("com.corvik.King.king_table_2");
    appStore.poll();

    // The simulated stores sign with keys of their own, so the server settings must name those
    // instead of the suite's key.
    Settings s = settings;
    s.googlePlayPublicKey = billing.publicKeyBase64();
    s.appStorePublicKey = appStore.publicKeyBase64();
    Purchases fromStores(s, storage, [] { return std::int64_t{0}; });
    auto android = fromStores.validateAndroid(alice, bought[0].signedData, bought[0].signature);
    EXPECT_TRUE(android.valid);
    EXPECT_EQ(android.moneyAdded, 17500);
    auto ios = fromStores.validateIos(alice, receipt);
    EXPECT_TRUE(ios.valid);
    EXPECT_EQ(ios.processedTransactions,
              (std::vector<std::string>{appStore.transactions()[0].transactionId}));
    // The fixture's Purchases still expects the suite's key, so a signature that was accepted
    // above has to fail here.
    EXPECT_FALSE(purchases->validateAndroid(bob, bought[0].signedData, bought[0].signature).valid)
        << "another store's key does not verify it";
    std::filesystem::remove_all(folder);
}

// Keeps the messages without their session. Two zones write into it in the next test, so a reply
// is found by its kind, its command or its place at the end.
struct Outbox : Transport {
    std::vector<net::Message> sent;
    void deliver(SessionId, const net::Message& m) override { sent.push_back(m); }
    void close(SessionId, const std::string&) override {}
};

TEST_F(PurchasesTest, TheZoneAnswersEveryValidationAndTheNextLoginCarriesTheDesign) {
    Random random(1);
    Outbox out;
    Zone zone(
        settings, storage, [] { return std::int64_t{100}; }, random, out);
    // Sends one message as session 1 and returns a copy of the newest matching answer. A login is
    // matched by the kind LoginOk, other requests by the command they repeat. If nothing matches,
    // an empty message comes back and the checks that follow fail.
    auto send = [&](net::MessageKind kind, const std::string& command, net::ServerObject params) {
        net::Message m;
        m.kind = kind;
        m.command = command;
        m.params = std::move(params);
        zone.onMessage(1, m);
        auto it = std::find_if(out.sent.rbegin(), out.sent.rend(), [&](const net::Message& r) {
            return kind == net::MessageKind::Login ? r.kind == net::MessageKind::LoginOk
                                                   : r.command == command;
        });
        return it == out.sent.rend() ? net::Message{} : *it;
    };
    std::string deviceId;
    auto login = [&] {
        zone.onConnect(1);
        net::ServerObject p;
        // The first call has no device id and gets a new account. Later calls send the id and
        // return to it, which the last step needs.
        if (!deviceId.empty()) p.putUtfString("deviceId", deviceId);
        p.putUtfString("clientVer", "1.0.0");
        net::ServerObject wrap;
        wrap.putObject("params", p);
        return send(net::MessageKind::Login, "King", wrap).params.getObject("data");
    };
    deviceId = login().getUtfString("deviceId");
    std::string data = androidData("com.corvik.king.king_table_3", "zone-token");
    net::ServerObject p;
    p.putUtfString("signedData", data);
    p.putUtfString("signature", storeKey().sign(data, device::StoreKey::Digest::Sha1));
    auto reply = send(net::MessageKind::ZoneRequest, "VALIDATE_ANDROID_PURCHASE", p);
    EXPECT_EQ(reply.command, "VALIDATE_ANDROID_PURCHASE");
    EXPECT_TRUE(reply.params.getBool("valid"));
    EXPECT_EQ(reply.params.getInt("moneyAdded"), 0);

    // The receipt has the wrong type, a number in place of text. The request must still get a
    // reply in the full form.
    net::ServerObject bad;
    bad.putInt("receipt", 5);
    auto refused = send(net::MessageKind::ZoneRequest, "VALIDATE_IOS_PURCHASE", bad);
    EXPECT_FALSE(refused.params.getBool("valid"));
    // Checks that the fields exist, not what they hold: a refusal has to carry them as well.
    ASSERT_TRUE(refused.params.tryGetInt("moneyAdded"));
    ASSERT_TRUE(refused.params.tryGetArray("processedTransactions"));

    // Without the store's key the purchase is not checked: an "ERROR" in place of the reply.
    Settings keyless = settings;
    keyless.googlePlayPublicKey.clear();
    Zone noKey(
        keyless, storage, [] { return std::int64_t{100}; }, random, out);
    noKey.onConnect(2);
    net::Message in;
    in.kind = net::MessageKind::Login;
    in.command = "King";
    net::ServerObject lp;
    lp.putUtfString("clientVer", "1.0.0");
    in.params.putObject("params", lp);
    noKey.onMessage(2, in);
    // Taken after the login, so that the next request can be shown to add exactly one message,
    // which back() then reads.
    const std::size_t before = out.sent.size();
    const std::string unchecked = androidData("com.corvik.king.coins_1", "zone-unchecked");
    in.kind = net::MessageKind::ZoneRequest;
    in.command = "VALIDATE_ANDROID_PURCHASE";
    // The message object is used again, so the login's parameters are cleared before the purchase
    // is filled in.
    in.params = {};
    in.params.putUtfString("signedData", unchecked);
    in.params.putUtfString("signature", storeKey().sign(unchecked, device::StoreKey::Digest::Sha1));
    noKey.onMessage(2, in);
    ASSERT_EQ(out.sent.size(), before + 1);
    EXPECT_EQ(out.sent.back().command, "ERROR");
    EXPECT_EQ(out.sent.back().params.getUtfString("error"), "T_PurchaseValidationUnavailable");

    // Ends the session, so the same account logs in anew. The one item found is the design bought
    // earlier, which reaches the login data through storage.
    zone.onDisconnect(1);
    auto items = login().getArray("items");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items.getUtfString(0), "com.corvik.king.king_table_3");
}

}  // namespace
