// What the two simulated stores share: the store's catalogue file, its signing key and data
// folder, the outcome of the purchase dialog, and answers that arrive later, from poll() on the
// frame loop, never inside the call that asked (as a real store answers).
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "device/StoreKey.h"
#include "display/Sprite.h"
#include "display/Stage.h"
#include "runtime/DeviceProfile.h"
#include "runtime/FrameLoop.h"

namespace device {

struct StoreProduct {
    std::string productId;
    std::string title;
    std::string description;
    std::string price;  // the store's price text, e.g. "₺29,99"
    bool consumable = true;
};

// The outcome the purchase dialog gives: the player buys, cancels, or the store fails.
enum class DialogOutcome { Buy, Cancel, Fail };

// The purchase dialog's own words; a phone's store speaks the device's language, which is the
// app's here.
struct StoreDialogTexts {
    std::string buy = "Buy";
    std::string cancel = "Cancel";
};

struct StoreConfig {
    bool offered = false;
    // The store's own folder: its key, its inventory or transactions.
    std::filesystem::path dataFolder;
    // JSON {"products": [{"productId", "title", "description", "price", "consumable"}]}.
    std::filesystem::path catalogueFile;
    // The app's package name or bundle id, written into what the store signs.
    std::string packageName = "com.corvik.king";
    DialogOutcome outcome = DialogOutcome::Buy;
    // The store answers this many frames after a request (0: at the next poll).
    int answerDelayFrames = 0;
    // When set, details and inventory requests fail (the store is unreachable).
    bool unreachable = false;
};

class SimulatedStore {
public:
    explicit SimulatedStore(StoreConfig config);
    virtual ~SimulatedStore();
    SimulatedStore(const SimulatedStore&) = delete;
    SimulatedStore& operator=(const SimulatedStore&) = delete;

    bool offered() const { return config_.offered; }
    // Delivers the answers that are due; answers queued while delivering wait for the next poll.
    void poll();
    [[nodiscard]] runtime::StepHandle attach(runtime::FrameLoop& loop);
    bool idle() const { return answers_.empty(); }

    // The dialog's outcome for the next purchase only; later purchases use the configured one.
    void setNextOutcome(DialogOutcome outcome) { nextOutcome_ = outcome; }
    void setUnreachable(bool unreachable) { config_.unreachable = unreachable; }
    // The public half of the store's key, for the server's settings.
    std::string publicKeyBase64() { return key().publicKeyBase64(); }

    // Where the purchase dialog is drawn (over everything); without a stage the configured outcome
    // answers as if the player had chosen it. The stage must outlive the store or be unset.
    void setDialogStage(display::Stage* stage) { stage_ = stage; }
    // The words of the dialogs shown from now on.
    void setDialogTexts(StoreDialogTexts texts) { texts_ = std::move(texts); }
    bool dialogShowing() const { return static_cast<bool>(dialog_); }
    // What the player's tap on the dialog's Buy (true) or Cancel (false) does.
    void answerDialog(bool buy);

    const StoreProduct* product(const std::string& id) const;
    std::vector<StoreProduct> products(const std::vector<std::string>& ids) const;

protected:
    // Reads the store's part of a device profile: "<prefix>.outcome" ("buy", "cancel", "fail"),
    // "<prefix>.catalogue", "<prefix>.folder", "<prefix>.delayFrames", "<prefix>.unreachable".
    static StoreConfig configFromProfile(const runtime::DeviceProfile& profile, const std::string& prefix,
                                         bool offered);
    void later(std::function<void()> answer);
    // The purchase dialog for the product: `answer` runs later, once the player has chosen (a
    // cancel is the outcome it then takes). One dialog at a time: a second purchase is cancelled.
    void askToBuy(const std::string& productId, std::function<void()> answer);
    DialogOutcome takeOutcome();
    StoreKey& key();
    std::int64_t nowMs() const;
    std::string nextId(const std::string& prefix);
    // A file of the store's data folder; none when it is missing or unreadable.
    std::optional<std::string> readFile(const std::string& name) const;
    // Replaces the file whole (through a temporary file); false, with a trace, when it fails.
    bool writeFile(const std::string& name, const std::string& text) const;

    StoreConfig config_;

private:
    struct Answer {
        int dueFrame;
        std::function<void()> fn;
    };
    std::map<std::string, StoreProduct> catalogue_;
    std::deque<Answer> answers_;
    std::optional<StoreKey> key_;
    std::optional<DialogOutcome> nextOutcome_;
    display::Stage* stage_ = nullptr;
    StoreDialogTexts texts_;
    std::shared_ptr<display::Sprite> dialog_;
    std::function<void()> dialogAnswer_;
    int frame_ = 0;
};

}  // namespace device
