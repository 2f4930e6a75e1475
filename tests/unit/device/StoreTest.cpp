// The simulated stores: what the app and the server rely on (answers after a poll, signatures the
// public key verifies, purchases and transactions that outlive the store object).
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <random>

#include "device/AppStore.h"
#include "device/GooglePlayBilling.h"
#include "display/Stage.h"
#include "display/TouchProcessor.h"
#include "ui/Label.h"

using namespace device;
using nlohmann::json;

namespace {

// Decodes a whole text at once and returns an empty string when OpenSSL rejects it. Four
// characters give at most three bytes, so a buffer as long as the text is big enough.
std::string base64Decode(const std::string& text) {
    std::string out(text.size(), '\0');
    int n =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (n < 0) return {};
    // EVP_DecodeBlock counts the padding as data.
    std::size_t pad = text.size() - text.find_last_not_of('=') - 1;
    out.resize(static_cast<std::size_t>(n) - pad);
    return out;
}

// Checks a signature as a server would, from the base64 public key alone. The digest has to match
// the one used for signing: the tests pass SHA-1 for Google Play and SHA-256 for the App Store
// receipt. A key that cannot be read counts as not verified.
bool verifies(const std::string& publicKeyB64, const std::string& data, const std::string& sigB64,
              const EVP_MD* md) {
    std::string der = base64Decode(publicKeyB64);
    // d2i_PUBKEY moves the pointer it is given, so it gets a separate one.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
    EVP_PKEY* key = d2i_PUBKEY(nullptr, &p, static_cast<long>(der.size()));
    if (!key) return false;
    std::string sig = base64Decode(sigB64);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    // Both calls return 1 only on success; 0 and negative results alike mean not verified.
    bool ok = EVP_DigestVerifyInit(ctx, nullptr, md, nullptr, key) == 1 &&
              EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(sig.data()), sig.size(),
                               reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1;
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(key);
    return ok;
}

// Each test works in a folder of its own that holds the catalogue and whatever the stores save. A
// second store made from the same config therefore stands for the app after a restart.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ =
            std::filesystem::temp_directory_path() / ("store-test-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder_);
        // The coins leave "consumable" out, while the table sets it to false. The tests use both
        // kinds.
        std::ofstream(folder_ / "catalogue.json") << R"({"products": [
            {"productId": "com.corvik.king.coins_1", "title": "5000", "description": "coins", "price": "₺29,99"},
            {"productId": "com.corvik.king.king_table_2", "title": "Table", "price": "₺9,99", "consumable": false}]})";
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // Returned by value, so a test can change one setting without touching the others.
    StoreConfig config() const {
        StoreConfig c;
        c.offered = true;
        c.dataFolder = folder_;
        c.catalogueFile = folder_ / "catalogue.json";
        return c;
    }

    std::filesystem::path folder_;
};

// Makes one purchase and returns its answer, empty when nothing was bought. The store must be
// started and have no dialog stage, since with a dialog a single poll brings no answer. The
// callback refers to locals, so it has to run before this returns.
GooglePlayBilling::Purchases buy(GooglePlayBilling& store, const std::string& id) {
    GooglePlayBilling::Purchases got;
    bool answered = false;
    store.purchase(id, [&](GooglePlayBilling::Purchases p) {
        got = std::move(p);
        answered = true;
    });
    EXPECT_FALSE(answered) << "the store answers from a later poll, never inside the call";
    store.poll();
    EXPECT_TRUE(answered);
    return got;
}

// Starting is answered from a poll too. A failed assertion leaves only this helper, not the
// calling test.
void startStore(GooglePlayBilling& store) {
    bool ready = false;
    store.start("zone key", [&](bool r) { ready = r; });
    store.poll();
    ASSERT_TRUE(ready);
}

}  // namespace

TEST_F(StoreTest, BillingStartsOnlyWhenOfferedAndGivenAKey) {
    struct Case {
        bool offered;
        std::string key;
        bool ready;
    } cases[] = {{true, "zone key", true}, {false, "zone key", false}, {true, "", false}};
    for (const Case& c : cases) {
        StoreConfig cfg = config();
        cfg.offered = c.offered;
        GooglePlayBilling store(cfg);
        // Optional, so that "not answered" cannot pass for the answer false.
        std::optional<bool> ready;
        store.start(c.key, [&](bool r) { ready = r; });
        store.poll();
        EXPECT_EQ(ready, c.ready) << c.offered << " '" << c.key << "'";
        EXPECT_EQ(store.started(), c.ready);
    }
}

TEST_F(StoreTest, APurchaseIsSignedJsonThatThePublicKeyVerifies) {
    GooglePlayBilling store(config());
    startStore(store);
    auto bought = buy(store, "com.corvik.king.coins_1");
    ASSERT_TRUE(bought && bought->size() == 1);
    const BillingPurchase& p = bought->front();
    json data = json::parse(p.signedData);
    for (const char* key :
         {"orderId", "packageName", "productId", "purchaseTime", "purchaseState", "purchaseToken"}) {
        EXPECT_TRUE(data.contains(key)) << key;
    }
    EXPECT_EQ(data["productId"], "com.corvik.king.coins_1");
    EXPECT_EQ(data["packageName"], "com.corvik.king");
    EXPECT_TRUE(verifies(store.publicKeyBase64(), p.signedData, p.signature, EVP_sha1()));
    // Only the product id changes, to one of equal length, so the text stays valid JSON and
    // nothing but the signature can reveal the change.
    std::string forged = p.signedData;
    forged.replace(forged.find("coins_1"), 7, "coins_7");
    EXPECT_FALSE(verifies(store.publicKeyBase64(), forged, p.signature, EVP_sha1()));
    EXPECT_EQ(store.publicKeyBase64().size(), 392u);

    auto second = buy(store, "com.corvik.king.coins_1");
    ASSERT_TRUE(second);
    // Two purchases of the same product must remain distinguishable, so each gets its own token.
    EXPECT_NE(json::parse(second->front().signedData)["purchaseToken"], data["purchaseToken"]);
}

TEST_F(StoreTest, UnconsumedPurchasesOutliveTheStoreAndConsumeRemovesOne) {
    std::string publicKey;
    {
        GooglePlayBilling store(config());
        startStore(store);
        ASSERT_TRUE(buy(store, "com.corvik.king.coins_1"));
        ASSERT_TRUE(buy(store, "com.corvik.king.coins_1"));
        publicKey = store.publicKeyBase64();
    }
    GooglePlayBilling again(config());
    startStore(again);
    // Purchases signed before the restart must still verify with the key handed out earlier.
    EXPECT_EQ(again.publicKeyBase64(), publicKey) << "the key is kept in the store's folder";
    GooglePlayBilling::Purchases inventory;
    again.loadInventory([&](GooglePlayBilling::Purchases p) { inventory = std::move(p); });
    again.poll();
    ASSERT_TRUE(inventory);
    ASSERT_EQ(inventory->size(), 2u);

    std::vector<bool> consumed;
    // Three requests against two purchases: each success removes one, so the third finds none. A
    // single poll answers all three, in order.
    for (int i = 0; i < 3; ++i)
        again.consume("com.corvik.king.coins_1", [&](bool ok) { consumed.push_back(ok); });
    again.poll();
    EXPECT_EQ(consumed, (std::vector<bool>{true, true, false}));
    // Read by a fresh store while the other still exists, so consuming must have been saved
    // already.
    EXPECT_TRUE(GooglePlayBilling(config()).inventory().empty());
}

TEST_F(StoreTest, CancelledFailedAndUnknownPurchasesGiveNothing) {
    GooglePlayBilling store(config());
    startStore(store);
    store.setNextOutcome(DialogOutcome::Cancel);
    EXPECT_FALSE(buy(store, "com.corvik.king.coins_1"));
    store.setNextOutcome(DialogOutcome::Fail);
    EXPECT_FALSE(buy(store, "com.corvik.king.coins_1"));
    // This id is not in the catalogue, so the purchase fails without an outcome being set.
    EXPECT_FALSE(buy(store, "com.corvik.king.coins_9"));
    EXPECT_TRUE(store.inventory().empty());
    EXPECT_TRUE(buy(store, "com.corvik.king.coins_1")) << "a set outcome holds for one purchase only";
}

TEST_F(StoreTest, OnAScreenThePurchaseWaitsForTheDialogsBuyOrCancel) {
    display::Stage stage{800, 480};
    GooglePlayBilling store(config());
    store.setDialogStage(&stage);
    startStore(store);
    // Sends a touch to the middle of the named button, so the dialog is closed by its own button
    // handling and not by a direct call.
    auto tap = [&](const char* name) {
        auto* b = stage.findByName(name);
        ASSERT_NE(b, nullptr) << name;
        const auto r = b->getBounds(nullptr);
        stage.touchProcessor().tap(r.x + r.width / 2, r.y + r.height / 2);
    };
    struct Case {
        const char* button;
        bool bought;
    };
    // Cancel comes first, so the second round also shows that the dialog can open again after a
    // refusal.
    for (const Case& c : {Case{"storeDialogCancel", false}, Case{"storeDialogBuy", true}}) {
        // Two layers: the outer one tells whether the store has answered, the inner one whether
        // the answer holds a purchase.
        std::optional<GooglePlayBilling::Purchases> got;
        store.purchase("com.corvik.king.coins_1",
                       [&](GooglePlayBilling::Purchases p) { got = std::move(p); });
        for (int i = 0; i < 3; ++i) store.poll();
        ASSERT_FALSE(got) << "nothing before the player chooses";
        ASSERT_TRUE(store.dialogShowing());
        EXPECT_EQ(dynamic_cast<ui::Label*>(stage.findByName("storeDialogPrice"))->text(), "₺29,99");

        // A second purchase while the dialog is up is cancelled; the first still waits.
        std::optional<GooglePlayBilling::Purchases> second;
        store.purchase("com.corvik.king.king_table_2",
                       [&](GooglePlayBilling::Purchases p) { second = std::move(p); });
        store.poll();
        ASSERT_TRUE(second);
        EXPECT_FALSE(*second);
        EXPECT_FALSE(got);

        tap(c.button);
        EXPECT_FALSE(store.dialogShowing());
        EXPECT_EQ(stage.findByName("storeDialog"), nullptr);
        // The tap closes the dialog immediately, but the answer still waits for the next poll.
        store.poll();
        ASSERT_TRUE(got) << c.button;
        EXPECT_EQ(static_cast<bool>(*got), c.bought) << c.button;
    }
    // Only the round that ended with Buy left a purchase behind.
    EXPECT_EQ(store.inventory().size(), 1u);
}

TEST_F(StoreTest, DetailsListTheKnownProductsOrFailWhenTheStoreIsUnreachable) {
    GooglePlayBilling store(config());
    startStore(store);
    GooglePlayBilling::Details details;
    // One known and one unknown id: the unknown one is left out of the list instead of failing the
    // request.
    store.loadDetails({"com.corvik.king.coins_1", "com.corvik.king.nothing"},
                      [&](GooglePlayBilling::Details d) { details = std::move(d); });
    store.poll();
    ASSERT_TRUE(details);
    ASSERT_EQ(details->size(), 1u);
    EXPECT_EQ(details->front().price, "₺29,99");

    store.setUnreachable(true);
    bool failed = false;
    // An unreachable store answers with no list at all, which differs from a list without entries.
    store.loadDetails({"com.corvik.king.coins_1"}, [&](GooglePlayBilling::Details d) { failed = !d; });
    store.poll();
    EXPECT_TRUE(failed);
}

TEST_F(StoreTest, AppStoreTransactionsStayOpenUntilFinishedAndTheReceiptIsSigned) {
    StoreConfig cfg = config();
    // Replaces the catalogue before any store reads it, because the App Store ids are spelled with
    // a capital K in "King".
    std::ofstream(folder_ / "catalogue.json") << R"({"products": [
        {"productId": "com.corvik.King.coins_1", "price": "₺29,99"},
        {"productId": "com.corvik.King.king_table_2", "price": "₺9,99", "consumable": false}]})";
    std::vector<TransactionResult> done;
    std::vector<std::string> failed;
    std::string coinTx;
    {
        AppStore store(cfg);
        // With manual transactions a purchase stays open until finishTransaction() is called for
        // it.
        store.setManualTransactions(true);
        store.setObservers([&](const TransactionResult& r) { done.push_back(r); },
                           [&](const std::string& id) { failed.push_back(id); });
        store.purchase("com.corvik.King.coins_1");
        store.purchase("com.corvik.King.king_table_2");
        // Set after both purchases were requested but before the poll: the outcome is taken when a
        // purchase is processed, so the coins are cancelled and the table goes through.
        store.setNextOutcome(DialogOutcome::Cancel);
        store.poll();
        ASSERT_EQ(done.size(), 1u) << "the first purchase took the cancel";
        EXPECT_EQ(failed, (std::vector<std::string>{"com.corvik.King.coins_1"}));
        store.purchase("com.corvik.King.coins_1");
        store.poll();
        ASSERT_EQ(done.size(), 2u);
        // done[0] is the table and done[1] the repeated coin purchase, whose id is kept for
        // finishing.
        coinTx = done[1].transaction.transactionId;
        EXPECT_FALSE(done[1].transaction.finished);

        // The receipt is base64 around JSON whose payload is itself JSON kept as a string. The
        // signature covers exactly that string, so it is verified before being parsed; writing
        // parsed JSON out again could change its bytes.
        json receipt = json::parse(base64Decode(store.appReceipt()));
        std::string payload = receipt["payload"];
        EXPECT_TRUE(verifies(store.publicKeyBase64(), payload, receipt["signature"], EVP_sha256()));
        EXPECT_EQ(json::parse(payload)["transactions"].size(), 2u);
        EXPECT_TRUE(store.finishTransaction(coinTx));
        // A transaction can be finished once; the second attempt finds nothing open.
        EXPECT_FALSE(store.finishTransaction(coinTx));
    }
    // A new store over the same folder must know about the finished coins and the still open
    // table.
    AppStore again(cfg);
    json payload = json::parse(std::string(json::parse(base64Decode(again.appReceipt()))["payload"]));
    ASSERT_EQ(payload["transactions"].size(), 1u) << "a finished consumable leaves the receipt";
    EXPECT_EQ(payload["transactions"][0]["productId"], "com.corvik.King.king_table_2");

    std::vector<std::string> restored;
    again.setObservers([&](const TransactionResult& r) { restored.push_back(r.transaction.productId); }, {});
    // Restoring reports the table through the same observer as a purchase, again from a poll; the
    // finished coins do not come back.
    again.restore();
    again.poll();
    EXPECT_EQ(restored, (std::vector<std::string>{"com.corvik.King.king_table_2"}));
}
