/*
 * Simulates an app store that keeps its transactions in a JSON file and proves them with signed
 * receipts. A purchase goes through the base class's dialog, is saved, and only then reaches the
 * observers with its receipt; restore() reports earlier purchases through the same observer. The
 * list in memory and the file are kept equal by undoing a change whose write fails. Observers
 * should be set before a purchase or restore is answered, as a result without an observer is not
 * reported again by itself.
 */
#include "device/AppStore.h"

#include <nlohmann/json.hpp>

#include "runtime/Log.h"

namespace device {

namespace {
constexpr const char* kTransactionsFile = "transactions.json";
}

AppStore::AppStore(StoreConfig config) : SimulatedStore(std::move(config)) {
    readTransactions();
}

StoreConfig AppStore::configFromProfile(const runtime::DeviceProfile& profile) {
    StoreConfig c = SimulatedStore::configFromProfile(profile, "appStore", profile.appStore);
    // Without the option the bundle id has a capital K, unlike the StoreConfig default; it goes
    // into each receipt's payload.
    if (!profile.option("appStore.packageName")) c.packageName = "com.corvik.King";
    return c;
}

void AppStore::setObservers(std::function<void(const TransactionResult&)> succeeded,
                            std::function<void(const std::string&)> failed) {
    // The failure observer gets the product id alone, so a cancel, an unknown product and a failed
    // write look the same to it.
    succeeded_ = std::move(succeeded);
    failed_ = std::move(failed);
}

void AppStore::loadDetails(const std::vector<std::string>& productIds, std::function<void(Details)> done) {
    later([this, productIds, done = std::move(done)] {
        // Checked when the answer is delivered, so a store that becomes unreachable after the
        // request still fails it. No value means failure; an empty list is a valid answer.
        if (!offered() || config_.unreachable) return done(std::nullopt);
        done(products(productIds));
    });
}

void AppStore::purchase(const std::string& productId) {
    askToBuy(productId, [this, productId] {
        const StoreProduct* p = product(productId);
        // The outcome is taken last, so a purchase of an unknown product does not use up one set
        // by setNextOutcome().
        if (!offered() || !p || takeOutcome() != DialogOutcome::Buy) {
            if (failed_) failed_(productId);
            return;
        }
        StoreTransaction t;
        t.transactionId = nextId("");
        // Equal ids mark an original purchase, which restore() looks for.
        t.originalTransactionId = t.transactionId;
        t.productId = productId;
        t.purchaseDate = nowMs();
        t.consumable = p->consumable;
        // Without manual mode the store finishes at once, as the real one does automatically.
        t.finished = !manual_;
        // The whole list is written, so the transaction has to be in it first; it is taken out
        // again if the write fails, and the player gets nothing that the file does not hold.
        transactions_.push_back(t);
        if (!writeTransactions()) {
            transactions_.pop_back();
            if (failed_) failed_(productId);
            return;
        }
        TransactionResult r{t, receiptOf({&transactions_.back()})};
        if (succeeded_) succeeded_(r);
    });
}

void AppStore::restore() {
    later([this] {
        for (const StoreTransaction& t : transactions_) {
            // Consumables are used up and cannot be restored. Each remaining original purchase
            // gets a receipt of its own; with none, no observer is called. An observer may call
            // finishTransaction() from here, as that changes a flag and leaves the list's length
            // alone.
            if (t.consumable || t.transactionId != t.originalTransactionId) continue;
            TransactionResult r{t, receiptOf({&t})};
            if (succeeded_) succeeded_(r);
        }
    });
}

bool AppStore::finishTransaction(const std::string& transactionId) {
    for (StoreTransaction& t : transactions_) {
        // A transaction already finished is passed over, so finishing the same id twice gives
        // true, then false.
        if (t.transactionId != transactionId || t.finished) continue;
        t.finished = true;
        if (!writeTransactions()) {
            t.finished = false;
            return false;
        }
        return true;
    }
    return false;
}

std::string AppStore::appReceipt() {
    std::vector<const StoreTransaction*> listed;
    for (const StoreTransaction& t : transactions_) {
        // Only a finished consumable is left out: an unfinished one still has to be delivered, and
        // a non-consumable stays owned. With nothing to list, the receipt is still signed, over an
        // empty array.
        if (!t.finished || !t.consumable) listed.push_back(&t);
    }
    return receiptOf(listed);
}

std::string AppStore::receiptOf(const std::vector<const StoreTransaction*>& listed) {
    nlohmann::json list = nlohmann::json::array();
    for (const StoreTransaction* t : listed) {
        list.push_back({{"transactionId", t->transactionId},
                        {"productId", t->productId},
                        {"purchaseDate", t->purchaseDate},
                        {"originalTransactionId", t->originalTransactionId}});
    }
    // The payload is embedded as a string, not as an object, so the verifier checks exactly the
    // bytes that were signed; serializing it again could change them.
    std::string payload = nlohmann::json{{"bundleId", config_.packageName}, {"transactions", list}}.dump();
    nlohmann::json receipt = {{"payload", payload},
                              {"signature", key().sign(payload, StoreKey::Digest::Sha256)}};
    return base64Encode(receipt.dump());
}

void AppStore::readTransactions() {
    std::optional<std::string> text = readFile(kTransactionsFile);
    if (!text) return;
    // Parsing without exceptions gives a discarded value for broken text, which is not an array
    // and so takes the branch below.
    nlohmann::json root = nlohmann::json::parse(*text, nullptr, false);
    if (!root.is_array()) {
        runtime::trace("appStore: the transactions file is not readable; starting empty");
        return;
    }
    for (const nlohmann::json& j : root) {
        if (!j.is_object()) continue;
        StoreTransaction t;
        t.transactionId = j.value("transactionId", "");
        t.productId = j.value("productId", "");
        t.purchaseDate = j.value("purchaseDate", std::int64_t{0});
        // An entry without an original id counts as its own original, so restore() can still find
        // it.
        t.originalTransactionId = j.value("originalTransactionId", t.transactionId);
        t.finished = j.value("finished", false);
        t.consumable = j.value("consumable", true);
        transactions_.push_back(std::move(t));
    }
}

bool AppStore::writeTransactions() {
    nlohmann::json root = nlohmann::json::array();
    for (const StoreTransaction& t : transactions_) {
        root.push_back({{"transactionId", t.transactionId},
                        {"productId", t.productId},
                        {"purchaseDate", t.purchaseDate},
                        {"originalTransactionId", t.originalTransactionId},
                        {"finished", t.finished},
                        {"consumable", t.consumable}});
    }
    return writeFile(kTransactionsFile, root.dump(2));
}

}  // namespace device
