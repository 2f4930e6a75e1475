// The analytics endpoint of the HTTP front: batches of the app's usage events, checked and stored.
#pragma once

#include <string>
#include <utility>

#include "server/Accounts.h"
#include "server/Storage.h"

namespace server {

struct HttpRequest;

class Analytics {
public:
    static constexpr const char* kPath = "/analytics/events";
    static constexpr std::size_t kMaxEventsPerBatch = 100;
    static constexpr std::size_t kMaxProperties = 32;
    static constexpr std::size_t kMaxNameBytes = 128;
    static constexpr std::size_t kMaxValueBytes = 512;

    Analytics(Storage& storage, Clock clock, std::string appKey)
        : storage_(storage), clock_(std::move(clock)), appKey_(std::move(appKey)) {}

    void setAppKey(std::string key) { appKey_ = std::move(key); }

    // A batch is a JSON object {"app_key", "device_id", "app_version", "events": [{"key",
    // "count", "segmentation": {name: value}}]}. 200 when stored; 400 for a batch that is not one
    // (nothing of it stored); 403 for another app's key; 503 when the database refused it.
    std::pair<int, std::string> handle(const HttpRequest& request);

private:
    Storage& storage_;
    Clock clock_;
    std::string appKey_;
};

}  // namespace server
