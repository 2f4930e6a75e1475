/*
 * Turns analytics calls into named records of string pairs written to log_. createTracker has to
 * succeed first: while hasTracker() is false, events and exceptions are dropped silently, but
 * setAdvertisingIdCollection throws std::logic_error.
 */
#include "device/WebAnalytics.h"

#include <stdexcept>

namespace device {

void WebAnalytics::createTracker(const std::string& trackingId) {
    // A refused call keeps any earlier trackingId_ and writes nothing; a later accepted id
    // replaces it and writes another tracker record.
    if (!supported_ || trackingId.empty()) return;
    trackingId_ = trackingId;
    log_.write("tracker", {{"trackingId", trackingId}});
}

void WebAnalytics::setAdvertisingIdCollection(bool enabled) {
    if (!hasTracker()) throw std::logic_error("web analytics: no tracker");
    log_.write("adIdCollection", {{"enabled", enabled ? "true" : "false"}});
}

void WebAnalytics::trackEvent(const std::string& category, const std::string& action,
                              const std::string& label, const std::string& value) {
    if (!hasTracker()) return;
    log_.write("event", {{"category", category}, {"action", action}, {"label", label}, {"value", value}});
}

void WebAnalytics::trackException(const std::string& description, bool fatal, const std::string& errorId) {
    if (!hasTracker()) return;
    log_.write("exception",
               {{"description", description}, {"fatal", fatal ? "true" : "false"}, {"errorId", errorId}});
}

}  // namespace device
