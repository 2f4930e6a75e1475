/*
 * Sends events and errors to up to three analytics services, using those the device offers.
 * onConstruct sets each one up and records support for the mobile and web services in flags that
 * later calls check. attach has to come before onConstruct, which uses its two objects to tie
 * sessions to app activation and to receive uncaught errors. Those errors are split into an id and
 * a message and then take the same path as logged ones.
 */
#include "controllers/MobileAnalyticsController.h"

#include "runtime/Log.h"
#include "util/ConversionUtil.h"

// The callbacks capture this, so each subscription that was made is cancelled here. A token that
// is not set means there was none.
MobileAnalyticsController::~MobileAnalyticsController() {
    if (lifecycle_ && activateToken_) lifecycle_->off(activateToken_);
    if (lifecycle_ && deactivateToken_) lifecycle_->off(deactivateToken_);
    if (errors_ && errorToken_) errors_->unsubscribe(errorToken_);
}

// Only addresses are kept, and the destructor uses them, so both objects must outlive this
// controller.
void MobileAnalyticsController::attach(runtime::Lifecycle& lifecycle, runtime::Errors& errors) {
    lifecycle_ = &lifecycle;
    errors_ = &errors;
}

void MobileAnalyticsController::onConstruct() {
    // 1. The mobile-analytics service, with sessions that follow the app's activation.
    if (services_.mobile && services_.mobile->isSupported()) {
        // Set before startSession, which returns at once while the flag is false.
        isMobileAnalyticsSupported = true;
        services_.mobile->setAppVersion(GAME_VERSION);
        services_.mobile->setEventLoggingEnabled(true);
        // The first session is opened directly; the listener below covers later activations.
        startSession();
        // listening_ keeps a repeated onConstruct from subscribing twice, which would start two
        // sessions per activation and log each error twice.
        if (lifecycle_ && !listening_) {
            activateToken_ =
                lifecycle_->on(runtime::Lifecycle::ACTIVATE, [this](di::Event&) { startSession(); });
            deactivateToken_ =
                lifecycle_->on(runtime::Lifecycle::DEACTIVATE, [this](di::Event&) { stopSession(); });
        }
        if (errors_ && !listening_)
            errorToken_ = errors_->subscribe([this](const runtime::ErrorReport& r) { onUncaughtError(r); });
        listening_ = true;
    } else {
        runtime::trace("analytics: no mobile-analytics service on this device");
    }

    // 2. The web tracker, under the platform's tracking id.
    if (services_.web && services_.web->isSupported()) {
        isWebAnalyticsSupported = true;
        services_.web->createTracker(
            (services_.ios ? WEB_ANALYTICS_ID_IOS : WEB_ANALYTICS_ID_ANDROID).value_or(""));
        enableWebAnalyticsAdIdCollection();
    } else {
        runtime::trace("analytics: no web-analytics tracker on this device");
    }

    // 3. The analytics server, whatever the device.
    if (services_.server) {
        services_.server->setMobileMode(true);
        services_.server->start(ANALYTICS_SERVER_APP_KEY.value_or(""), GAME_VERSION,
                                ANALYTICS_SERVER_HOST.value_or(""));
    }
}

void MobileAnalyticsController::enableWebAnalyticsAdIdCollection() {
    if (!services_.web) return;
    // A failure here costs only the advertising id: the exception is traced, and onConstruct goes
    // on to start the analytics server.
    try {
        services_.web->setAdvertisingIdCollection(true);
    } catch (const std::exception& e) {
        runtime::trace(std::string("analytics: advertising-id collection: ") + e.what());
    }
}

void MobileAnalyticsController::startSession() {
    if (!isMobileAnalyticsSupported) return;
    services_.mobile->startSession(services_.ios ? IOS_MOBILE_ANALYTICS_ID : ANDROID_MOBILE_ANALYTICS_ID);
}

void MobileAnalyticsController::stopSession() {
    if (!isMobileAnalyticsSupported) return;
    services_.mobile->endSession();
    // What waits for the server goes before the app may be stopped in the background.
    if (services_.server) services_.server->flush();
}

void MobileAnalyticsController::logEvent(const std::string& eventName, const Properties& properties) {
    if (isMobileAnalyticsSupported) services_.mobile->logEvent(eventName, properties);

    const ConversionUtil::Dict dict = ConversionUtil::objectToDict(properties);
    if (services_.server) {
        if (properties.empty())
            services_.server->recordEvent(eventName, 1);
        else
            services_.server->recordEvent(eventName, 1, dict);
    }

    // The tracker gets one call per entry of dict, with the property's name passed twice. An event
    // with two properties makes two calls, and one with none reaches only the other services.
    // purchaseItem is left out here but still goes to them.
    if (isWebAnalyticsSupported && eventName != "purchaseItem") {
        for (const auto& [name, value] : dict) services_.web->trackEvent(eventName, name, name, value);
    }
}

// Errors go to the mobile service and the web tracker only; the analytics server gets none.
void MobileAnalyticsController::logError(const std::string& errorId, const std::string& message) {
    if (isMobileAnalyticsSupported) services_.mobile->logError(errorId, message);
    if (isWebAnalyticsSupported) services_.web->trackException(message, true, errorId);
}

void MobileAnalyticsController::onUncaughtError(const runtime::ErrorReport& report) {
    // The id is the error's class where it has one ("Class: what()"), else what kind of thing it was.
    std::string id, message = report.message;
    switch (report.kind) {
        case runtime::ErrorReport::Kind::Exception: {
            // Only the first ": " splits. "RangeError: index: 9" gives the id "RangeError" and the
            // message "index: 9". Without a separator the id is "Exception" and the message stays
            // whole.
            auto colon = report.message.find(": ");
            id = colon == std::string::npos ? "Exception" : report.message.substr(0, colon);
            if (colon != std::string::npos) message = report.message.substr(colon + 2);
            break;
        }
        case runtime::ErrorReport::Kind::Message:
            // The text is not split here, so a colon in a plain message stays part of it.
            id = "Error";
            break;
        case runtime::ErrorReport::Kind::Other:
            id = "Unknown";
            // Fills in only an empty message; text that came with the report is kept.
            if (message.empty()) message = "an unknown value was thrown";
            break;
    }
    logError(id, message);
}
