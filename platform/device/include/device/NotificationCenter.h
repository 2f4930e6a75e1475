// The device's notification centre for the app's local notifications. On this desktop build it is
// simulated: the scheduled notifications and the app-icon badge are kept in a file of the data
// folder, so they survive the app being closed. One that falls due while the app is in front is
// delivered as RECEIVED; one that falls due while the app is in the background or closed is
// delivered as RESUMED at the next activation or start. Deliveries come on the frame loop.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "di/EventDispatcher.h"
#include "runtime/Lifecycle.h"
#include "runtime/WallClock.h"

namespace device {

struct LocalNotification {
    int id = 0;
    std::int64_t fireAtMs = 0;  // wall-clock milliseconds
    std::string title;
    std::string text;
    int badge = 0;  // the app-icon badge number once it is delivered

    bool operator==(const LocalNotification&) const = default;
};

class NotificationCenter : public di::EventDispatcher {
public:
    // Both carry the delivered LocalNotification as the event's data.
    static constexpr const char* RECEIVED = "notificationReceived";
    static constexpr const char* RESUMED = "appResumedFromNotification";
    static constexpr const char* FILE_NAME = "notifications.json";

    // `permitted`: what the player answers when the app asks to post notifications.
    NotificationCenter(std::filesystem::path file, bool permitted,
                       std::shared_ptr<runtime::WallClock> clock = runtime::WallClock::system());
    ~NotificationCenter() override;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // Asks the player; the answer is kept. Returns whether the app may post notifications.
    bool requestAuthorization();
    bool registered() const { return registered_; }

    // Replaces a scheduled notification of the same id. Dropped when the app is not registered.
    void schedule(LocalNotification n);
    void cancelAll();
    const std::vector<LocalNotification>& scheduled() const { return scheduled_; }

    int iconBadge() const { return iconBadge_; }
    void setIconBadge(int badge);

    // Follows the app's activation; while it is active, due notifications are looked for every
    // second. Notifications that fell due before are delivered as RESUMED on the next frame when
    // the app is active already, else at its activation.
    void attach(runtime::Lifecycle& lifecycle);
    // Delivers what is due now (as RECEIVED when `inFront`, else RESUMED).
    void deliverDue(bool inFront);

private:
    void load();
    void save() const;
    void poll();

    std::filesystem::path file_;
    bool permitted_;
    std::shared_ptr<runtime::WallClock> clock_;
    bool registered_ = false;
    int iconBadge_ = 0;
    std::vector<LocalNotification> scheduled_;
    runtime::Lifecycle* lifecycle_ = nullptr;
    di::ListenerToken activateToken_ = 0;
};

}  // namespace device
