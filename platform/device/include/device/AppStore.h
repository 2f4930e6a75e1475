// App Store purchases as the app sees them, in manual transaction mode: product details, the
// purchase dialog, transactions that stay open until the app finishes them, the app's receipt
// (signed by the store's key, so a server can check it) and restore. Transactions are kept in the
// store's data folder, so they outlive the app.
//
// Receipt: base64 of {"payload": text, "signature": base64 SHA-256 with RSA over payload}; the
// payload is {"bundleId", "transactions": [{"transactionId", "productId", "purchaseDate",
// "originalTransactionId"}]} listing the open transactions and every non-consumable one.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "device/SimulatedStore.h"

namespace device {

struct StoreTransaction {
    std::string transactionId;
    std::string productId;
    std::int64_t purchaseDate = 0;
    std::string originalTransactionId;  // the first purchase's id (a restore repeats it)
    bool finished = false;
    bool consumable = true;
};

struct TransactionResult {
    StoreTransaction transaction;
    std::string receipt;  // the receipt that came with the transaction
};

class AppStore : public SimulatedStore {
public:
    using Details = std::optional<std::vector<StoreProduct>>;

    explicit AppStore(StoreConfig config);
    // The profile's "appStore.*" options; offered when the profile offers App Store purchases.
    static StoreConfig configFromProfile(const runtime::DeviceProfile& profile);

    void setManualTransactions(bool manual) { manual_ = manual; }
    // Purchases and restores answer through these (the store's transaction observer).
    void setObservers(std::function<void(const TransactionResult&)> succeeded,
                      std::function<void(const std::string& productId)> failed);

    void loadDetails(const std::vector<std::string>& productIds, std::function<void(Details)> done);
    void purchase(const std::string& productId);
    // Delivers every non-consumable transaction again as a successful purchase.
    void restore();
    // False for an unknown or already finished transaction.
    bool finishTransaction(const std::string& transactionId);

    bool receiptAvailable() const { return !transactions_.empty(); }
    std::string appReceipt();
    const std::vector<StoreTransaction>& transactions() const { return transactions_; }

private:
    void readTransactions();
    bool writeTransactions();
    std::string receiptOf(const std::vector<const StoreTransaction*>& listed);

    bool manual_ = false;
    std::vector<StoreTransaction> transactions_;
    std::function<void(const TransactionResult&)> succeeded_;
    std::function<void(const std::string&)> failed_;
};

}  // namespace device
