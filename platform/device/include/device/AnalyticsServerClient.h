// The client of the self-hosted analytics server: events are queued and posted in batches, as
// JSON, to "<host>/analytics/events" (the server's front). A batch goes when BATCH_SIZE events
// wait, every FLUSH_SECONDS of app time, and at flush(); one post is in flight at a time. A
// batch that the network failed to carry is kept for the next try (at most MAX_QUEUED events
// wait; past that the oldest go); one the server refused as malformed is dropped. Each failure is
// traced once.
#pragma once

#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "runtime/FrameLoop.h"
#include "runtime/Timer.h"
#include "runtime/UrlLoader.h"

namespace device {

class AnalyticsServerClient {
public:
    static constexpr const char* PATH = "/analytics/events";
    static constexpr std::size_t BATCH_SIZE = 20;
    static constexpr double FLUSH_SECONDS = 10;
    static constexpr std::size_t MAX_QUEUED = 1000;
    static constexpr const char* DEVICE_ID_FILE = "analytics-device-id";

    // `deviceIdFile` keeps this install's random device id (made on first use).
    explicit AnalyticsServerClient(std::filesystem::path deviceIdFile,
                                   std::shared_ptr<runtime::UrlLoader> loader = nullptr);
    ~AnalyticsServerClient();
    AnalyticsServerClient(const AnalyticsServerClient&) = delete;
    AnalyticsServerClient& operator=(const AnalyticsServerClient&) = delete;

    // Mobile mode: the device id is this install's, not a browser's.
    void setMobileMode(bool mobile) { mobile_ = mobile; }
    // Events are queued from now on; a host that is not http(s):// sends nothing (one trace).
    void start(const std::string& appKey, const std::string& appVersion, const std::string& host);
    bool started() const { return started_; }

    void recordEvent(const std::string& key, int count,
                     const std::map<std::string, std::string>& segmentation = {});
    // Posts what waits (one batch at most) unless a post is in flight.
    void flush();

    // Moves the posts on and flushes on time in the frame loop from now on.
    void attach(runtime::FrameLoop& loop);

    struct Event {
        std::string key;
        int count;
        std::map<std::string, std::string> segmentation;
    };
    // What waits to be posted, oldest first.
    const std::deque<Event>& pending() const { return queue_; }
    std::size_t queued() const { return queue_.size(); }
    bool posting() const { return inFlight_ > 0; }
    const std::string& deviceId() const { return deviceId_; }
    runtime::UrlLoader& loader() { return *loader_; }

private:
    void loadDeviceId();
    void onPosted(const runtime::UrlResult& result, std::deque<Event> batch);

    std::filesystem::path deviceIdFile_;
    std::shared_ptr<runtime::UrlLoader> loader_;
    bool mobile_ = false;
    bool started_ = false;
    std::string appKey_, appVersion_, endpoint_, deviceId_;
    std::deque<Event> queue_;
    std::size_t inFlight_ = 0;
    bool failureTraced_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    runtime::Timer timer_;
    runtime::StepHandle poll_, tick_;
};

}  // namespace device
