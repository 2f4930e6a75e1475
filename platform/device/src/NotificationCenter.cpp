/*
 * Keeps the app's local notifications and icon badge in a JSON file and raises an event for each
 * notification that falls due. Every change is saved at once, so the schedule survives a restart.
 * After attach(), polling delivers notifications as RECEIVED while the app is active, and those
 * that fell due while it was away come as RESUMED on activation. Scheduling works only once
 * requestAuthorization() has registered the app.
 */
#include "device/NotificationCenter.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "runtime/Log.h"
#include "tween/Manager.h"

namespace device {
namespace {

// 1 << 20 is 1,048,576 bytes; a larger file is treated as damaged before it is read.
constexpr std::uintmax_t kMaxFileBytes = 1 << 20;
constexpr std::size_t kMaxScheduled = 64;

}  // namespace

NotificationCenter::NotificationCenter(std::filesystem::path file, bool permitted,
                                       std::shared_ptr<runtime::WallClock> clock)
    : file_(std::move(file)), permitted_(permitted), clock_(std::move(clock)) {
    load();
}

NotificationCenter::~NotificationCenter() {
    // The delayed calls and the listener hold this object's address, so both must go before it
    // does. The lifecycle must still exist at this point.
    tween::Manager::current().killDelayedCallsTo(this);
    if (lifecycle_ && activateToken_) lifecycle_->off(activateToken_);
}

void NotificationCenter::load() {
    std::error_code ec;
    if (!std::filesystem::exists(file_, ec)) return;
    try {
        if (std::filesystem::file_size(file_) > kMaxFileBytes) throw std::runtime_error("too large");
        std::ifstream in(file_, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const auto j = nlohmann::json::parse(text.str());
        // Read into locals first, so the members change only after the whole file has parsed. A
        // missing or mistyped field throws and leads to the empty state below.
        bool registered = j.at("registered").get<bool>();
        int badge = j.at("badge").get<int>();
        std::vector<LocalNotification> list;
        for (const auto& n : j.at("scheduled")) {
            if (list.size() >= kMaxScheduled) break;
            list.push_back({n.at("id").get<int>(), n.at("fireAt").get<std::int64_t>(),
                            n.at("title").get<std::string>(), n.at("text").get<std::string>(),
                            n.at("badge").get<int>()});
        }
        registered_ = registered;
        iconBadge_ = std::max(0, badge);
        scheduled_ = std::move(list);
    } catch (const std::exception& e) {
        // Nothing of a damaged file is trusted; the next change writes a good one.
        runtime::trace("notifications: " + file_.string() + " is damaged (" + e.what() +
                       "); starting with no notifications");
        registered_ = false;
        iconBadge_ = 0;
        scheduled_.clear();
    }
}

void NotificationCenter::save() const {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& n : scheduled_)
        list.push_back(
            {{"id", n.id}, {"fireAt", n.fireAtMs}, {"title", n.title}, {"text", n.text}, {"badge", n.badge}});
    const nlohmann::json j = {{"registered", registered_}, {"badge", iconBadge_}, {"scheduled", list}};
    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);
    // Writing beside the real file and renaming keeps the previous version whole if writing stops
    // halfway. The inner block closes the stream before the rename.
    const auto tmp = std::filesystem::path(file_.string() + ".tmp");
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << j.dump(2);
        if (!out.flush()) {
            runtime::trace("notifications: cannot write " + tmp.string() + "; kept for this run only");
            return;
        }
    }
    std::filesystem::rename(tmp, file_, ec);
    if (ec) runtime::trace("notifications: cannot replace " + file_.string() + " (" + ec.message() + ")");
}

bool NotificationCenter::requestAuthorization() {
    // This also works the other way: if the file says registered but permission is now denied, the
    // registration is withdrawn and saved.
    if (registered_ != permitted_) {
        registered_ = permitted_;
        save();
    }
    return registered_;
}

void NotificationCenter::schedule(LocalNotification n) {
    if (!registered_) return;
    // The same id replaces the earlier entry, and is removed before the count: with 64 waiting,
    // rescheduling one of them leaves 63 and fits, while a new id is dropped without a trace.
    std::erase_if(scheduled_, [&](const LocalNotification& s) { return s.id == n.id; });
    if (scheduled_.size() >= kMaxScheduled) return;
    scheduled_.push_back(std::move(n));
    save();
}

void NotificationCenter::cancelAll() {
    // The icon badge is left as it is.
    if (scheduled_.empty()) return;
    scheduled_.clear();
    save();
}

void NotificationCenter::setIconBadge(int badge) {
    if (iconBadge_ == std::max(0, badge)) return;
    iconBadge_ = std::max(0, badge);
    save();
}

void NotificationCenter::attach(runtime::Lifecycle& lifecycle) {
    // Attaching again must remove the old listener, or each activation would run deliverDue() once
    // per attach.
    if (lifecycle_ && activateToken_) lifecycle_->off(activateToken_);
    lifecycle_ = &lifecycle;
    activateToken_ = lifecycle.on(
        runtime::Lifecycle::ACTIVATE, [this](di::Event&) { deliverDue(false); }, this);
    // An app that is already active may not activate again soon, so what fell due before the start
    // is delivered here.
    if (lifecycle.active()) tween::delayedCall(0, [this] { deliverDue(false); }, {this, "start"});
    tween::delayedCall(
        1, [this] { poll(); }, {this, "poll"}, -1);
}

void NotificationCenter::poll() {
    // While the app is inactive, due notifications stay scheduled, so activation can deliver them
    // as RESUMED.
    if (lifecycle_ && lifecycle_->active()) deliverDue(true);
}

void NotificationCenter::deliverDue(bool inFront) {
    const std::int64_t now = clock_->nowMs();
    std::vector<LocalNotification> due;
    for (const auto& n : scheduled_)
        if (n.fireAtMs <= now) due.push_back(n);
    if (due.empty()) return;
    // They leave the schedule, and the file is saved, before any event goes out. Listeners may
    // therefore schedule or cancel freely, and nothing is delivered twice.
    std::erase_if(scheduled_, [now](const LocalNotification& n) { return n.fireAtMs <= now; });
    std::sort(due.begin(), due.end(),
              [](const LocalNotification& a, const LocalNotification& b) { return a.fireAtMs < b.fireAtMs; });
    // The list is sorted by time, so the latest badge stays: one due at 1000 with badge 1 and one
    // at 2000 with badge 3 leave 3, and a last badge of 0 clears the icon.
    for (const auto& n : due) iconBadge_ = std::max(0, n.badge);
    save();
    for (const auto& n : due) {
        di::Event e(inFront ? RECEIVED : RESUMED, false, n);
        dispatchEvent(e);
    }
}

}  // namespace device
