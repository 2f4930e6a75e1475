// Loads the bytes behind a URL without ever blocking the frame loop: packaged files of the app
// folder ("app:/textures/a.png", "./server-config.xml", "Assets/gifts/gift_3.png") and http/https
// through libcurl. Completions are delivered only from poll(), once per frame, never from inside
// load(). Every other scheme (file:, ftp:, data:, javascript:, ...) is refused, and redirects may
// only lead to http or https. TLS certificates and host names are verified.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "runtime/AppFolder.h"
#include "runtime/Errors.h"
#include "runtime/FrameLoop.h"

namespace runtime {

struct UrlRequest {
    std::string url;
    std::string method = "GET";  // "GET" or "POST"
    std::string body;            // POST only
    std::string contentType;     // POST only; none gives libcurl's form type
    double timeoutSeconds = 30;  // the whole transfer, redirects included
    std::size_t maxBytes = 32u << 20;
};

struct UrlResult {
    // The bytes arrived: a packaged file was read, or an http(s) answer had a 2xx status.
    bool success = false;
    // HTTP status of the last answer; 0 for packaged files and when nothing was answered.
    long status = 0;
    std::string bytes;  // also filled for an answer with an error status
    std::string error;  // why it failed; never holds the URL (it may carry a token)
};

class UrlLoader {
  public:
    using Completion = std::function<void(const UrlResult&)>;
    using RequestId = std::uint64_t;

    enum class Kind { Packaged, Http, Refused };

    explicit UrlLoader(AppFolder folder = AppFolder::get(), Errors& errors = Errors::global());
    ~UrlLoader();
    UrlLoader(const UrlLoader&) = delete;
    UrlLoader& operator=(const UrlLoader&) = delete;

    // The completion runs exactly once, from a later poll(), unless the request is cancelled
    // first. What it throws goes to Errors. It must not destroy the loader.
    RequestId load(UrlRequest request, Completion done);
    RequestId load(std::string url, Completion done);
    RequestId post(std::string url, std::string body, std::string contentType, Completion done);

    // Drops the request; its completion never runs. Returns whether it was still pending.
    bool cancel(RequestId id);

    // Moves transfers on and delivers what finished since the last poll. Never blocks.
    void poll();
    // Polls in the frame loop's http phase while the returned handle lives.
    [[nodiscard]] StepHandle attach(FrameLoop& loop);
    // Sleeps until network activity or timeoutMs, for callers with nothing else to do (tools,
    // tests); returns at once when a completion is already due.
    void wait(int timeoutMs);

    std::size_t pending() const;

    // What load() would do with this URL.
    static Kind classify(std::string_view url);
    // The app-folder path a packaged URL names ("app:/a/b.png?v=2" gives "a/b.png").
    static std::string packagedPath(std::string_view url);

  private:
    struct Transfer;
    struct Queued {
        RequestId id;
        std::string path;   // packaged file to read; empty when refused
        std::string error;  // refusal
        std::size_t maxBytes;
        Completion done;
    };
    struct Done {
        RequestId id;
        Completion done;
        UrlResult result;
    };

    RequestId refuse(std::string why, Completion done);
    void deliver(std::vector<Done>& batch);

    AppFolder folder_;
    Errors& errors_;
    void* multi_ = nullptr;  // CURLM*
    std::map<RequestId, std::unique_ptr<Transfer>> transfers_;
    std::vector<Queued> queued_;
    std::unordered_set<RequestId> delivering_;
    RequestId nextId_ = 1;
    bool polling_ = false;
};

}  // namespace runtime
