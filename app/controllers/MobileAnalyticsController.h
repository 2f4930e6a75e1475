// Fans usage events and errors out to the analytics services of the device: the mobile-analytics
// extension and the web tracker when the device supports them, and the analytics server always
// (events only: errors never go there).
#pragma once

#include <memory>

#include "controllers/AnalyticsController.h"
#include "device/AnalyticsServerClient.h"
#include "device/MobileAnalytics.h"
#include "device/WebAnalytics.h"
#include "runtime/Errors.h"
#include "runtime/Lifecycle.h"

class MobileAnalyticsController : public AnalyticsController {
public:
    // A service left out counts as not supported (the analytics server client too: then events
    // go nowhere but the other services).
    struct Services {
        std::shared_ptr<device::MobileAnalytics> mobile;
        std::shared_ptr<device::WebAnalytics> web;
        std::shared_ptr<device::AnalyticsServerClient> server;
        bool ios = false;  // the runtime's manufacturer names iOS
    };

    // Platform setting of local runs: the analytics server's address in place of the build's.
    static constexpr const char* HOST_SETTING = "analyticsServerHost";

    MobileAnalyticsController() = default;
    explicit MobileAnalyticsController(Services services) : services_(std::move(services)) {}
    ~MobileAnalyticsController() override;

    // Sessions follow this app's activation, and its uncaught errors come from `errors`; both
    // are taken up in onConstruct when the mobile-analytics service is supported.
    void attach(runtime::Lifecycle& lifecycle, runtime::Errors& errors = runtime::Errors::global());

    void onConstruct() override;
    void enableWebAnalyticsAdIdCollection() override;
    void startSession() override;
    void stopSession() override;
    void logEvent(const std::string& eventName, const Properties& properties) override;
    void logError(const std::string& errorId, const std::string& message) override;

    bool isMobileAnalyticsSupported = false;
    bool isWebAnalyticsSupported = false;

    const Services& services() const { return services_; }

private:
    void onUncaughtError(const runtime::ErrorReport& report);

    Services services_;
    runtime::Lifecycle* lifecycle_ = nullptr;
    runtime::Errors* errors_ = nullptr;
    di::ListenerToken activateToken_ = 0, deactivateToken_ = 0;
    runtime::Errors::Token errorToken_ = 0;
    bool listening_ = false;
};
