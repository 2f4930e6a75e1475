// Local notifications through the device's notification centre.
#pragma once

#include <memory>

#include "controllers/LocalNotificationController.h"
#include "device/NotificationCenter.h"
#include "runtime/WallClock.h"

// Keeps the badge count itself, because a notification carries its badge number from the moment it
// is scheduled.
class MobileLocalNotificationController : public LocalNotificationController {
public:
    // Without a centre (no device-services extension) nothing is ever supported.
    explicit MobileLocalNotificationController(
        std::shared_ptr<device::NotificationCenter> centre,
        std::shared_ptr<runtime::WallClock> clock = runtime::WallClock::system());
    ~MobileLocalNotificationController() override;

    void initDeviceNotifications() override;
    // `timer` counts from the moment of the call. Without support the request is dropped and the
    // badge count stays as it was.
    void registerNotification(int id, double timer, const std::string& title,
                              const std::string& message) override;
    void cancelAllNotifications(bool disableEntirely = false) override;

    bool isSupported() const override { return isSupported_; }
    // Overrides the answer the centre gave to the permission request; it neither asks again nor
    // registers listeners.
    void setSupported(bool v) override { isSupported_ = v; }
    double badge() const override { return badge_; }
    void setBadge(double v) override { badge_ = v; }

    const std::shared_ptr<device::NotificationCenter>& centre() const { return centre_; }

private:
    void lowerBadge();

    std::shared_ptr<device::NotificationCenter> centre_;
    std::shared_ptr<runtime::WallClock> clock_;
    bool isSupported_ = false;
    // Held as a double to match the accessors, and cut to an int when a notification is scheduled.
    double badge_ = 0;
};
