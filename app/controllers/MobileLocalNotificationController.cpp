/*
 * Schedules local notifications through centre_, giving each the next number of a running badge
 * count. The constructor asks for permission by way of initDeviceNotifications, and isSupported_
 * then decides whether registerNotification does anything. Received and resumed events lower the
 * count by one, and cancelling resets it.
 */
#include "controllers/MobileLocalNotificationController.h"

#include <cmath>

MobileLocalNotificationController::MobileLocalNotificationController(
    std::shared_ptr<device::NotificationCenter> centre, std::shared_ptr<runtime::WallClock> clock)
    : centre_(std::move(centre)), clock_(clock ? std::move(clock) : runtime::WallClock::system()) {
    initDeviceNotifications();
}

MobileLocalNotificationController::~MobileLocalNotificationController() {
    if (centre_) centre_->offAll(this);
}

void MobileLocalNotificationController::initDeviceNotifications() {
    if (!centre_) return;
    isSupported_ = centre_->requestAuthorization();
    if (!isSupported_) return;
    centre_->setIconBadge(0);
    // Makes a repeated call harmless: without it a second set of listeners would lower the count
    // twice for one event.
    centre_->offAll(this);
    centre_->on(
        device::NotificationCenter::RECEIVED, [this](di::Event&) { lowerBadge(); }, this);
    centre_->on(
        device::NotificationCenter::RESUMED, [this](di::Event&) { lowerBadge(); }, this);
}

void MobileLocalNotificationController::lowerBadge() {
    if (badge_ > 0) badge_ -= 1;
}

void MobileLocalNotificationController::registerNotification(int id, double timer, const std::string& title,
                                                             const std::string& message) {
    if (!isSupported_ || !centre_) return;
    badge_ += 1;
    // The timer is in seconds, the clock in milliseconds: 1.5 fires 1500 ms from now.
    const auto fireAt = clock_->nowMs() + static_cast<std::int64_t>(std::llround(timer * 1000));
    centre_->schedule({id, fireAt, title, message, static_cast<int>(badge_)});
}

void MobileLocalNotificationController::cancelAllNotifications(bool disableEntirely) {
    if (centre_) centre_->cancelAll();
    isSupported_ = !disableEntirely;
    badge_ = 0;
}
