// Sends errors that nothing caught to the publisher's error log, as plain text, at most
// MAX_REPORTS times per run. A plain object, not a service: it works before the service
// container exists.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "runtime/Errors.h"
#include "runtime/FrameLoop.h"
#include "runtime/UrlLoader.h"

class ErrorController {
public:
    static constexpr const char* PATH = "/errors/errorLogger.php";
    static constexpr std::int32_t MAX_REPORTS = 4;
    // Platform setting of local runs: the report host in place of the build's (https only).
    static constexpr const char* HOST_SETTING = "errorReportHost";

    // Reports go to `endpoint` through `loader` (tests); the app's one uses getInstance().
    ErrorController(std::string endpoint, std::shared_ptr<runtime::UrlLoader> loader = nullptr);

    // The one of the app: HTTPS to the error-report host of the build settings (a host that is
    // not https:// sends nothing: the texts may hold player data).
    static ErrorController& getInstance();

    ~ErrorController();
    ErrorController(const ErrorController&) = delete;
    ErrorController& operator=(const ErrorController&) = delete;

    // Hears every error that reaches `errors` from now on (one sink at a time).
    void subscribe(runtime::Errors& errors = runtime::Errors::global());

    // An exception reports its description, an error described in words its place and text;
    // anything else thrown is not reported and not counted.
    void onUncaughtError(const runtime::ErrorReport& report);
    // Sends the text as the whole request body. The answer is not read.
    void logErrorMessage(const std::string& errorString);

    std::int32_t reportsSent() const { return count_; }
    const std::string& endpoint() const { return endpoint_; }

    // Moves the requests on in the frame loop's http phase from now on.
    void attach(runtime::FrameLoop& loop) { poll_ = loader_->attach(loop); }
    runtime::UrlLoader& loader() { return *loader_; }

private:
    std::string endpoint_;
    std::shared_ptr<runtime::UrlLoader> loader_;
    std::int32_t count_ = 0;
    runtime::Errors* errors_ = nullptr;
    runtime::Errors::Token token_ = 0;
    runtime::StepHandle poll_;
};
