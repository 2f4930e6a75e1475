// The phone's mobile-analytics extension: sessions, events with their properties and errors. On
// this desktop build it is simulated: what it gets is recorded in its log in the data folder
// (FILE_NAME) and goes nowhere else. The profile says whether the device supports it.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "device/AnalyticsLog.h"

namespace device {

class MobileAnalytics {
public:
    static constexpr const char* FILE_NAME = "analytics-mobile.log";

    MobileAnalytics(bool supported, AnalyticsLog log) : supported_(supported), log_(std::move(log)) {}

    bool isSupported() const { return supported_; }
    void setAppVersion(const std::string& version);
    void setEventLoggingEnabled(bool enabled);
    // A session under the platform's session id (none set: the extension's own default).
    void startSession(const std::optional<std::string>& sessionId);
    void endSession();
    bool inSession() const { return inSession_; }
    void logEvent(const std::string& name, const std::map<std::string, std::string>& properties);
    void logError(const std::string& errorId, const std::string& message);

    const AnalyticsLog& log() const { return log_; }

private:
    bool supported_;
    AnalyticsLog log_;
    std::string version_;
    bool loggingEnabled_ = false;
    bool inSession_ = false;
};

}  // namespace device
