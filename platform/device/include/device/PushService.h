// The push-notification service of the device. On this desktop build there is no push network:
// initialising it records the registration so that it can be inspected, and nothing arrives.
#pragma once

#include <string>

namespace device {

class PushService {
public:
    static PushService& instance();

    void init(std::string appId, std::string senderId, bool flag);
    bool initialized() const { return initialized_; }
    const std::string& appId() const { return appId_; }
    const std::string& senderId() const { return senderId_; }
    bool flag() const { return flag_; }
    void reset() { *this = PushService(); }

private:
    bool initialized_ = false;
    std::string appId_, senderId_;
    bool flag_ = false;
};

}  // namespace device
