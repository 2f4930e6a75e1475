/*
 * Turns error reports into plain text and posts them. subscribe ties onUncaughtError to an error
 * source; that method picks the text by the kind of report and hands it to logErrorMessage, where
 * the limit and the endpoint are checked.
 */
#include "controllers/ErrorController.h"

#include "BuildSettings.h"
#include "runtime/Log.h"
#include "runtime/Settings.h"

ErrorController::ErrorController(std::string endpoint, std::shared_ptr<runtime::UrlLoader> loader)
    : endpoint_(std::move(endpoint)),
      loader_(loader ? std::move(loader) : std::make_shared<runtime::UrlLoader>()) {}

namespace {
std::string appEndpoint() {
    // A local run may send them to another server (a test's own king-server); https all the same.
    const std::string host =
        runtime::Settings::global().get(ErrorController::HOST_SETTING, build::ERROR_REPORT_HOST);
    if (host.rfind("https://", 0) != 0) {
        runtime::trace("error reports: the report host is not an https:// address; nothing is sent");
        return {};
    }
    return host + ErrorController::PATH;
}
}  // namespace

ErrorController& ErrorController::getInstance() {
    // The endpoint is worked out once, on the first call; a later change of the host setting has
    // no effect.
    static ErrorController instance(appEndpoint());
    return instance;
}

ErrorController::~ErrorController() {
    if (errors_) errors_->unsubscribe(token_);
}

void ErrorController::subscribe(runtime::Errors& errors) {
    // The callback holds this object, so the old source must let go of it before token_ is
    // overwritten.
    if (errors_) errors_->unsubscribe(token_);
    errors_ = &errors;
    token_ = errors.subscribe([this](const runtime::ErrorReport& r) { onUncaughtError(r); });
}

void ErrorController::onUncaughtError(const runtime::ErrorReport& report) {
    std::string text;
    switch (report.kind) {
        case runtime::ErrorReport::Kind::Exception:
            text = report.message;
            if (!report.where.empty()) text += "\n  at " + report.where;
            break;
        case runtime::ErrorReport::Kind::Message:
            text = (report.where.empty() ? std::string("error") : report.where) + " " + report.message;
            break;
        case runtime::ErrorReport::Kind::Other:
            return;
    }
    logErrorMessage(text);
}

void ErrorController::logErrorMessage(const std::string& errorString) {
    if (count_ >= MAX_REPORTS || endpoint_.empty()) return;
    // Counted before the answer is known, so a failed post uses up one of the reports too.
    ++count_;
    loader_->post(endpoint_, errorString, "text/plain; charset=utf-8", [](const runtime::UrlResult&) {});
}
