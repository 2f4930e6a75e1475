/*
 * Writes the app's version, sessions, events and errors to the analytics log when the device
 * supports it.
 */
#include "device/MobileAnalytics.h"

namespace device {

// Like the phone's extension, an unsupported device takes the calls and records nothing, and
// events wait for logging to be switched on.

void MobileAnalytics::setAppVersion(const std::string& version) {
    if (!supported_) return;
    version_ = version;
    // The version is also kept for later session starts; a session already open keeps the one it
    // was logged with.
    log_.write("version", {{"version", version}});
}

void MobileAnalytics::setEventLoggingEnabled(bool enabled) {
    loggingEnabled_ = enabled;
}

void MobileAnalytics::startSession(const std::optional<std::string>& sessionId) {
    if (!supported_) return;
    // Closing the open session first gives each logged start its own end before the next start.
    if (inSession_) endSession();
    inSession_ = true;
    log_.write("sessionStart", {{"sessionId", sessionId.value_or("")}, {"version", version_}});
}

void MobileAnalytics::endSession() {
    if (!supported_ || !inSession_) return;
    inSession_ = false;
    log_.write("sessionEnd");
}

void MobileAnalytics::logEvent(const std::string& name,
                               const std::map<std::string, std::string>& properties) {
    // Events logged while logging is off are dropped, not queued; sessions and errors do not
    // depend on this switch.
    if (!supported_ || !loggingEnabled_) return;
    auto fields = properties;
    // Set last, so the event's name wins over a property called "event".
    fields["event"] = name;
    log_.write("event", fields);
}

void MobileAnalytics::logError(const std::string& errorId, const std::string& message) {
    if (!supported_) return;
    log_.write("error", {{"errorId", errorId}, {"message", message}});
}

}  // namespace device
