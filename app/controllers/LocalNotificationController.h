// Local notifications; this base schedules nothing.
#pragma once

#include <string>

#include "di/Injectable.h"

// Gives callers a notification service they can use on any platform: scheduling and cancelling do
// nothing, the badge reads 0, and isSupported stays false even after setSupported(true), until a
// derived class overrides them.
class LocalNotificationController : public di::Injectable {
public:
    virtual void initDeviceNotifications() {}
    // `timer` in seconds from now.
    virtual void registerNotification(int id, double timer, const std::string& title,
                                      const std::string& message) {
        (void)id, (void)timer, (void)title, (void)message;
    }
    virtual void cancelAllNotifications(bool disableEntirely = false) { (void)disableEntirely; }

    virtual bool isSupported() const { return false; }
    virtual void setSupported(bool) {}
    virtual double badge() const { return 0; }
    virtual void setBadge(double) {}
};
