#include "device/SimulatedStore.h"

#include <openssl/rand.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "display/Quad.h"
#include "runtime/AppFolder.h"
#include "runtime/Log.h"
#include "runtime/Settings.h"
#include "ui/Button.h"
#include "ui/Label.h"

namespace device {

namespace {

// Maps product id to product. A missing, unreadable or malformed file gives an empty map and a
// trace at most, so the store still starts, with nothing to sell.
std::map<std::string, StoreProduct> readCatalogue(const std::filesystem::path& file) {
    std::map<std::string, StoreProduct> out;
    if (file.empty()) return out;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        runtime::trace("store: no catalogue file " + file.filename().string());
        return out;
    }
    std::stringstream text;
    text << in.rdbuf();
    // The last argument turns parse exceptions off: broken text yields a discarded value, which is
    // no object and so falls into the "no product list" branch.
    nlohmann::json root = nlohmann::json::parse(text.str(), nullptr, false);
    const nlohmann::json* list = root.is_object() && root.contains("products") ? &root["products"] : nullptr;
    if (!list || !list->is_array()) {
        runtime::trace("store: the catalogue " + file.filename().string() + " has no product list");
        return out;
    }
    for (const nlohmann::json& p : *list) {
        // An entry without a string id cannot be a map key, so it is skipped and the rest of the
        // list still loads.
        if (!p.is_object() || !p.contains("productId") || !p["productId"].is_string()) continue;
        StoreProduct product;
        product.productId = p["productId"].get<std::string>();
        product.title = p.value("title", "");
        product.description = p.value("description", "");
        product.price = p.value("price", "");
        product.consumable = p.value("consumable", true);
        // When two entries share an id, the later one replaces the earlier.
        out[product.productId] = std::move(product);
    }
    return out;
}

}  // namespace

SimulatedStore::SimulatedStore(StoreConfig config)
    : config_(std::move(config)), catalogue_(readCatalogue(config_.catalogueFile)) {}

SimulatedStore::~SimulatedStore() {
    // The sheet's buttons call into this object, so it must not stay on the stage after the store
    // is gone.
    if (dialog_) dialog_->removeFromParent();
}

void SimulatedStore::askToBuy(const std::string& productId, std::function<void()> answer) {
    if (!stage_) {
        later(std::move(answer));
        return;
    }
    if (dialog_) {
        setNextOutcome(DialogOutcome::Cancel);
        later(std::move(answer));
        return;
    }
    const StoreProduct* p = product(productId);
    const float w = std::max(1.0f, stage_->stageWidth()), h = std::max(1.0f, stage_->stageHeight());
    dialog_ = std::make_shared<display::Sprite>();
    dialog_->setName("storeDialog");
    // The store's own sheet over the app, which takes no touches meanwhile.
    auto shade = std::make_shared<display::Quad>(w, h, 0x000000);
    shade->setAlpha(0.5f);
    dialog_->addChild(shade);
    const float pw = w * 0.5f, ph = h * 0.45f, px = (w - pw) / 2, py = (h - ph) / 2;
    auto panel = std::make_shared<display::Quad>(pw, ph, 0xF4F4F4);
    panel->setPosition(px, py);
    dialog_->addChild(panel);
    const std::string title = p ? (p->title.empty() ? p->productId : p->title) : productId;
    auto name = std::make_shared<ui::Label>(title, ui::TextFormat{"MyriadBold", h * 0.045f, 0x202020, true},
                                            pw * 0.9f, ph * 0.25f);
    name->setName("storeDialogTitle");
    name->setPosition(px + pw * 0.05f, py + ph * 0.08f);
    dialog_->addChild(name);
    auto price = std::make_shared<ui::Label>(
        p ? p->price : "", ui::TextFormat{"MyriadBold", h * 0.06f, 0x1A7F37, true}, pw * 0.9f, ph * 0.25f);
    price->setName("storeDialogPrice");
    price->setPosition(px + pw * 0.05f, py + ph * 0.35f);
    dialog_->addChild(price);
    auto button = [&](const std::string& text, const char* id, std::uint32_t colour, float x, bool buy) {
        auto skin = std::make_shared<display::Quad>(pw * 0.4f, ph * 0.2f, colour);
        auto b = std::make_shared<ui::Button>(skin, text);
        b->setLabelFormat(ui::TextFormat{"MyriadBold", h * 0.045f, 0xFFFFFF, true});
        b->setName(id);
        b->setPosition(x, py + ph * 0.72f);
        b->on(
            display::Event::TRIGGERED, [this, buy](di::Event&) { answerDialog(buy); }, this);
        dialog_->addChild(b);
    };
    button(texts_.cancel, "storeDialogCancel", 0x8A8A8A, px + pw * 0.06f, false);
    button(texts_.buy, "storeDialogBuy", 0x1A7F37, px + pw * 0.54f, true);
    dialogAnswer_ = std::move(answer);
    stage_->addChild(dialog_);
}

void SimulatedStore::answerDialog(bool buy) {
    // Once an answer has been given dialog_ is empty, so a second tap does nothing.
    if (!dialog_) return;
    // The tapped button is the dialog's child: it goes with the answer, after its own handler.
    auto dialog = std::move(dialog_);
    dialog->removeFromParent();
    if (!buy) setNextOutcome(DialogOutcome::Cancel);
    auto answer = std::move(dialogAnswer_);
    // The captured dialog is not used in the body; it only keeps the sprites alive until the
    // queued answer has run.
    later([dialog, answer = std::move(answer)] { answer(); });
}

// Options are looked up as prefix, dot, key: the prefix "x" reads "x.folder", "x.catalogue" and so
// on. An absent option, or an outcome other than "cancel" or "fail", keeps the default of
// StoreConfig.
StoreConfig SimulatedStore::configFromProfile(const runtime::DeviceProfile& profile,
                                              const std::string& prefix, bool offered) {
    StoreConfig c;
    c.offered = offered;
    auto opt = [&](const char* key) { return profile.option(prefix + "." + key); };
    c.dataFolder = opt("folder").value_or((runtime::userDataFolder() / "store" / prefix).string());
    // The store's products: the profile's file, else one in the store's folder, else the
    // packaged one.
    if (auto file = opt("catalogue")) {
        // Taken without checking that it exists; readCatalogue traces a missing file and leaves
        // the catalogue empty, with no fallback to the other two places.
        c.catalogueFile = *file;
    } else if (std::error_code ec; std::filesystem::exists(c.dataFolder / "catalogue.json", ec)) {
        c.catalogueFile = c.dataFolder / "catalogue.json";
    } else if (auto packaged = runtime::AppFolder::get().resolve("./store/" + prefix + ".json")) {
        c.catalogueFile = *packaged;
    }
    if (auto o = opt("outcome")) {
        if (*o == "cancel")
            c.outcome = DialogOutcome::Cancel;
        else if (*o == "fail")
            c.outcome = DialogOutcome::Fail;
    }
    // Text that is no number counts as 0 through atoi, and a negative number is raised to 0, so an
    // answer can never be due in the past.
    if (auto d = opt("delayFrames")) c.answerDelayFrames = std::max(0, std::atoi(d->c_str()));
    if (auto u = opt("unreachable")) c.unreachable = *u == "true";
    if (auto p = opt("packageName")) c.packageName = *p;
    return c;
}

// The step captures this object, so it must not go on running after the store is destroyed.
runtime::StepHandle SimulatedStore::attach(runtime::FrameLoop& loop) {
    return loop.add(
        runtime::FramePhase::PollHttp, [this](double) { poll(); }, "simulated store");
}

// The extra 1 puts even an undelayed answer in the next poll. At frame 10, a delay of 0 makes it
// due at 11, and a delay of 5 at 16.
void SimulatedStore::later(std::function<void()> answer) {
    answers_.push_back({frame_ + 1 + config_.answerDelayFrames, std::move(answer)});
}

void SimulatedStore::poll() {
    ++frame_;
    // Only what is due now: an answer may ask again, and that waits for a later poll.
    std::deque<Answer> due;
    // Due entries keep the order in which they were queued.
    for (auto it = answers_.begin(); it != answers_.end();) {
        if (it->dueFrame <= frame_) {
            due.push_back(std::move(*it));
            it = answers_.erase(it);
        } else {
            ++it;
        }
    }
    // Run only after the scan: an answer that calls later pushes into answers_, which would
    // invalidate the iterator used above.
    for (Answer& a : due) a.fn();
}

// An outcome set for the next answer is used once and then cleared; after that the configured one
// applies again.
DialogOutcome SimulatedStore::takeOutcome() {
    DialogOutcome o = nextOutcome_.value_or(config_.outcome);
    nextOutcome_.reset();
    return o;
}

// Loaded or made on first use and then kept. loadOrCreate throws when it cannot supply a key,
// whereas a failed write of the public half is only traced.
StoreKey& SimulatedStore::key() {
    if (!key_) {
        key_ = StoreKey::loadOrCreate(config_.dataFolder / "signing-key.pem");
        // The public half beside it, for the game server's settings.
        writeFile("public-key.txt", key_->publicKeyBase64() + "\n");
    }
    return *key_;
}

// Wall-clock time, so it can jump when the system clock is set.
std::int64_t SimulatedStore::nowMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Appends 24 lowercase hex digits, two for each of the 12 bytes: a byte 0xA7 adds "a7". Throws
// when no random bytes are to be had.
std::string SimulatedStore::nextId(const std::string& prefix) {
    // Random, so that ids of a fresh data folder never repeat those the server has seen.
    unsigned char bytes[12];
    if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("store: no random bytes");
    static const char* hex = "0123456789abcdef";
    std::string out = prefix;
    for (unsigned char b : bytes) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

// A file that cannot be opened gives nullopt, while an empty one gives an empty string.
std::optional<std::string> SimulatedStore::readFile(const std::string& name) const {
    std::ifstream in(config_.dataFolder / name, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Writes a temporary file and renames it over the old one, so a failed write leaves the previous
// contents in place. Failure is traced and returned as false, not thrown.
bool SimulatedStore::writeFile(const std::string& name, const std::string& text) const {
    std::error_code ec;
    std::filesystem::create_directories(config_.dataFolder, ec);
    std::filesystem::path file = config_.dataFolder / name;
    std::filesystem::path tmp = file;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << text;
        // Flushing here brings out a full disk, and also a file that never opened, before the
        // rename can replace the good copy. The stream closes at the end of this block.
        if (!out.flush()) ec = std::make_error_code(std::errc::io_error);
    }
    // Purchases carry their tokens: the store's files are its own.
    if (!ec)
        std::filesystem::permissions(
            tmp, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, ec);
    if (!ec) std::filesystem::rename(tmp, file, ec);
    if (ec) runtime::trace("store: cannot write " + name);
    return !ec;
}

// The pointer leads into catalogue_ and is valid only as long as that map keeps the entry; an
// unknown id gives null.
const StoreProduct* SimulatedStore::product(const std::string& id) const {
    auto it = catalogue_.find(id);
    return it == catalogue_.end() ? nullptr : &it->second;
}

// Follows the order of the ids asked for, leaving out unknown ones and repeating repeated ones.
std::vector<StoreProduct> SimulatedStore::products(const std::vector<std::string>& ids) const {
    std::vector<StoreProduct> out;
    for (const std::string& id : ids) {
        if (const StoreProduct* p = product(id)) out.push_back(*p);
    }
    return out;
}

}  // namespace device
