/*
 * Collects analytics events in a bounded queue and posts them to a server as JSON batches. Events
 * enter through recordEvent() and leave through flush(), which a full batch, the timer or a
 * finished post can trigger. Only one post is under way at a time, and its batch travels with the
 * callback so that onPosted() can put it back after a failure. Nothing is queued or sent until
 * start() has accepted a host.
 */
#include "device/AnalyticsServerClient.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <random>

#include "runtime/Log.h"

namespace device {

AnalyticsServerClient::AnalyticsServerClient(std::filesystem::path deviceIdFile,
                                             std::shared_ptr<runtime::UrlLoader> loader)
    : deviceIdFile_(std::move(deviceIdFile)),
      loader_(loader ? std::move(loader) : std::make_shared<runtime::UrlLoader>()),
      timer_(FLUSH_SECONDS, [this] { flush(); }) {}

// The loader may be shared and outlive this object, so its callbacks check alive_ before they
// touch any member.
AnalyticsServerClient::~AnalyticsServerClient() {
    *alive_ = false;
}

void AnalyticsServerClient::start(const std::string& appKey, const std::string& appVersion,
                                  const std::string& host) {
    // Any other host leaves started_ as it was, so on a first start recordEvent() goes on dropping
    // events.
    const bool web = host.rfind("https://", 0) == 0 || host.rfind("http://", 0) == 0;
    if (!web) {
        runtime::trace("analytics server: the host is not an http(s) address; nothing is sent");
        return;
    }
    appKey_ = appKey;
    appVersion_ = appVersion;
    endpoint_ = host;
    while (!endpoint_.empty() && endpoint_.back() == '/') endpoint_.pop_back();
    endpoint_ += PATH;
    loadDeviceId();
    started_ = true;
    timer_.start();
}

void AnalyticsServerClient::loadDeviceId() {
    std::ifstream in(deviceIdFile_);
    std::string id;
    // Only 32 lowercase hex digits are accepted. A missing, shortened or edited id is replaced by
    // a new random one, and the server then sees a different device.
    if (in >> id && id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos) {
        deviceId_ = id;
        return;
    }
    std::random_device rd;
    static const char* hex = "0123456789abcdef";
    id.clear();
    for (int i = 0; i < 32; ++i) id.push_back(hex[rd() % 16]);
    deviceId_ = id;
    std::error_code ec;
    if (!deviceIdFile_.parent_path().empty())
        std::filesystem::create_directories(deviceIdFile_.parent_path(), ec);
    std::ofstream out(deviceIdFile_, std::ios::trunc);
    out << id << "\n";
    if (!out) runtime::trace("analytics server: cannot keep the device id; a new one comes next run");
}

void AnalyticsServerClient::recordEvent(const std::string& key, int count,
                                        const std::map<std::string, std::string>& segmentation) {
    if (!started_) return;
    queue_.push_back({key, count, segmentation});
    // The queue can outgrow a batch while a post is under way or the server is failing; past the
    // limit the oldest event is lost.
    if (queue_.size() > MAX_QUEUED) queue_.pop_front();
    if (queue_.size() >= BATCH_SIZE) flush();
}

void AnalyticsServerClient::flush() {
    // Waiting for the running post keeps batches in order, as a failed one goes back to the front
    // of the queue before the next is taken.
    if (!started_ || inFlight_ > 0 || queue_.empty()) return;
    std::deque<Event> batch;
    while (!queue_.empty() && batch.size() < BATCH_SIZE) {
        batch.push_back(std::move(queue_.front()));
        queue_.pop_front();
    }
    nlohmann::json events = nlohmann::json::array();
    for (const auto& e : batch) {
        nlohmann::json event = {{"key", e.key}, {"count", e.count}};
        if (!e.segmentation.empty()) event["segmentation"] = e.segmentation;
        events.push_back(std::move(event));
    }
    nlohmann::json body = {{"app_key", appKey_},
                           {"device_id", deviceId_},
                           {"app_version", appVersion_},
                           {"sdk", mobile_ ? "mobile" : "web"},
                           {"events", std::move(events)}};
    ++inFlight_;
    // The body is already built from copies of the events, so the batch itself can be moved into
    // the callback.
    std::weak_ptr<bool> alive = alive_;
    loader_->post(endpoint_, body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                  "application/json",
                  [this, alive, batch = std::move(batch)](const runtime::UrlResult& r) mutable {
                      if (auto a = alive.lock(); a && *a) onPosted(r, std::move(batch));
                  });
}

void AnalyticsServerClient::onPosted(const runtime::UrlResult& result, std::deque<Event> batch) {
    // This must come before the flush() below, which returns at once while a post is counted as
    // under way.
    --inFlight_;
    if (result.success) {
        failureTraced_ = false;
        if (queue_.size() >= BATCH_SIZE) flush();
        return;
    }
    // The server will not take a refused batch later either, so keeping it would block the queue.
    // 408 (timeout) and 429 (too many requests) are temporary: a 400 drops the batch, while a 429,
    // a 503 or no connection keeps it.
    const bool refused =
        result.status >= 400 && result.status < 500 && result.status != 408 && result.status != 429;
    if (!failureTraced_)
        runtime::trace("analytics server: a batch of " + std::to_string(batch.size()) + " events " +
                       (refused ? "was refused (" + std::to_string(result.status) + "); dropped"
                                : "did not go through (" +
                                      (result.error.empty() ? std::to_string(result.status) : result.error) +
                                      "); kept for the next try"));
    failureTraced_ = true;
    if (refused) return;
    // Back in front, in their order; the oldest go first when too many wait.
    for (auto it = batch.rbegin(); it != batch.rend(); ++it) queue_.push_front(std::move(*it));
    while (queue_.size() > MAX_QUEUED) queue_.pop_front();
}

// Both are needed: the loader's step brings the answers of posts, and the timer's step sends
// batches that never fill up.
void AnalyticsServerClient::attach(runtime::FrameLoop& loop) {
    poll_ = loader_->attach(loop);
    tick_ = timer_.attach(loop);
}

}  // namespace device
