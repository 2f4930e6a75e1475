// The phone's web-analytics extension: a tracker under a tracking id that takes tracker events
// (category, action, label, value) and exceptions. On this desktop build it is simulated: what it
// gets is recorded in its log in the data folder (FILE_NAME) and goes nowhere else.
#pragma once

#include <string>

#include "device/AnalyticsLog.h"

namespace device {

class WebAnalytics {
public:
    static constexpr const char* FILE_NAME = "analytics-web.log";

    WebAnalytics(bool supported, AnalyticsLog log) : supported_(supported), log_(std::move(log)) {}

    bool isSupported() const { return supported_; }
    // Creates the tracker; the calls below go to it (before it exists they are dropped).
    void createTracker(const std::string& trackingId);
    bool hasTracker() const { return !trackingId_.empty(); }
    // Throws std::logic_error without a tracker, as the extension does.
    void setAdvertisingIdCollection(bool enabled);
    void trackEvent(const std::string& category, const std::string& action, const std::string& label,
                    const std::string& value);
    void trackException(const std::string& description, bool fatal, const std::string& errorId);

    const AnalyticsLog& log() const { return log_; }

private:
    bool supported_;
    AnalyticsLog log_;
    std::string trackingId_;
};

}  // namespace device
