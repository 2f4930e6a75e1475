// Usage events and errors; this base sends them nowhere.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "controllers/BaseController.h"

class AnalyticsController : public BaseController {
public:
    // A flat record of property names and values, as text.
    using Properties = std::map<std::string, std::string>;

    // The app version the services are told.
    static constexpr const char* GAME_VERSION = "1.0.0";

    // Copied from the root at start-up, before the service is registered.
    std::optional<std::string> IOS_MOBILE_ANALYTICS_ID;
    std::optional<std::string> ANDROID_MOBILE_ANALYTICS_ID;
    std::optional<std::string> ANALYTICS_SERVER_APP_KEY;
    std::optional<std::string> ANALYTICS_SERVER_HOST;
    std::optional<std::string> WEB_ANALYTICS_ID_IOS;
    std::optional<std::string> WEB_ANALYTICS_ID_ANDROID;

    void postConstruct() override { onConstruct(); }
    virtual void onConstruct() {}
    virtual void enableWebAnalyticsAdIdCollection() {}
    virtual void startSession() {}
    virtual void stopSession() {}
    virtual void logEvent(const std::string& /*eventName*/, const Properties& /*properties*/) {}
    virtual void logError(const std::string& /*errorId*/, const std::string& /*message*/) {}
};
