/*
 * Loads packaged files and http/https URLs without blocking the caller, handing each outcome to a
 * completion. load() classifies the URL and either queues a local read or refusal, or starts a
 * libcurl transfer on the shared multi handle. Nothing is reported from load() itself: poll()
 * reads the queued files, drives the transfers, gathers finished results into one batch and then
 * delivers it. A request therefore sits in the queue, among the transfers or in the set being
 * delivered, and cancel() looks in all three. Progress depends on poll() being called, by hand or
 * through attach().
 */
#include "runtime/UrlLoader.h"

#include <curl/curl.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "runtime/Log.h"
#include "runtime/Settings.h"
#include "runtime/Version.h"

namespace runtime {
namespace {
// The "caFile" setting, else the local CA that the build made, when there is one.
std::string trustedCaFile() {
    if (auto set = Settings::global().get(Settings::CA_FILE)) return *set;
#ifdef KING_TLS_CA_FILE
    // The error_code overload makes an unreadable path count as no file instead of throwing.
    std::error_code ec;
    if (std::filesystem::is_regular_file(KING_TLS_CA_FILE, ec)) return KING_TLS_CA_FILE;
#endif
    return {};
}

constexpr double kDefaultTimeoutSeconds = 30;
constexpr double kMaxTimeoutSeconds = 24 * 3600;
constexpr long kMaxRedirects = 5;

bool hasControlCharacter(std::string_view s) {
    return std::any_of(s.begin(), s.end(), [](char c) {
        // Through unsigned char, bytes of 0x80 and above, as in UTF-8 text, do not turn negative
        // and pass for control characters.
        auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7f;
    });
}

// Folds s alone, so the prefix must be given in lower case.
bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char a = s[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (a != prefix[i]) return false;
    }
    return true;
}

// The scheme in lower case, or empty when the URL has none (a relative path).
std::string schemeOf(std::string_view url) {
    if (url.empty() || !std::isalpha(static_cast<unsigned char>(url[0]))) return {};
    for (std::size_t i = 1; i < url.size(); ++i) {
        char c = url[i];
        if (c == ':') {
            std::string s(url.substr(0, i));
            std::transform(s.begin(), s.end(), s.begin(), [](unsigned char ch) { return std::tolower(ch); });
            return s;
        }
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return {};
    }
    return {};
}

void globalInit() {
    // libcurl's global state is set up once per process, however many loaders are made.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

// State of one HTTP request. libcurl keeps raw pointers to this object and to its error buffer, so
// it must stay at one address until the easy handle is gone; that is why it is held by unique_ptr.
struct UrlLoader::Transfer {
    RequestId id = 0;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string bytes;
    std::size_t maxBytes = 0;
    bool tooLarge = false;
    Completion done;
    char errorText[CURL_ERROR_SIZE] = {};

    ~Transfer() {
        // The easy handle goes first, since it still refers to the header list, which libcurl does
        // not copy.
        if (easy) curl_easy_cleanup(easy);
        if (headers) curl_slist_free_all(headers);
    }

    static size_t write(char* data, size_t size, size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        size_t n = size * count;
        // Compares the chunk with the room left. With a limit of 100 and 90 bytes held, 10 more
        // fit and 11 abort. The inner min keeps the unsigned subtraction from wrapping.
        if (n > t->maxBytes - std::min(t->maxBytes, t->bytes.size())) {
            t->tooLarge = true;
            return 0;  // libcurl aborts the transfer
        }
        t->bytes.append(data, n);
        return n;
    }
};

UrlLoader::UrlLoader(AppFolder folder, Errors& errors) : folder_(std::move(folder)), errors_(errors) {
    globalInit();
    multi_ = curl_multi_init();
    if (!multi_) throw std::runtime_error("curl_multi_init failed");
}

UrlLoader::~UrlLoader() {
    auto* multi = static_cast<CURLM*>(multi_);
    // Easy handles must leave the multi handle before they are cleaned up, and the multi handle
    // goes last. Completions of requests still open are dropped without being called.
    for (auto& [id, t] : transfers_) curl_multi_remove_handle(multi, t->easy);
    transfers_.clear();
    curl_multi_cleanup(multi);
}

UrlLoader::Kind UrlLoader::classify(std::string_view url) {
    if (url.empty() || hasControlCharacter(url)) return Kind::Refused;
    std::string scheme = schemeOf(url);
    // "img/a.png" is packaged and "/img/a.png" is refused. Further down, "http:x" is refused as
    // well, because the two slashes are required.
    if (scheme.empty()) return url.front() == '/' ? Kind::Refused : Kind::Packaged;
    if (scheme == "app") return Kind::Packaged;
    if (startsWithNoCase(url, "http://") || startsWithNoCase(url, "https://")) return Kind::Http;
    return Kind::Refused;
}

std::string UrlLoader::packagedPath(std::string_view url) {
    if (schemeOf(url) == "app") {
        url.remove_prefix(4);
        while (!url.empty() && url.front() == '/') url.remove_prefix(1);
    }
    // A cache-busting query ("server-config.xml?v=2") or a fragment names the same file.
    if (auto cut = url.find_first_of("?#"); cut != std::string_view::npos) url = url.substr(0, cut);
    return std::string(url);
}

UrlLoader::RequestId UrlLoader::refuse(std::string why, Completion done) {
    RequestId id = nextId_++;
    // The empty path marks this entry as a failure for poll(), so a refusal reaches the caller in
    // the same way as any other result, after load() has returned the id.
    queued_.push_back(Queued{id, {}, std::move(why), 0, std::move(done)});
    return id;
}

UrlLoader::RequestId UrlLoader::load(std::string url, Completion done) {
    UrlRequest r;
    r.url = std::move(url);
    return load(std::move(r), std::move(done));
}

UrlLoader::RequestId UrlLoader::post(std::string url, std::string body, std::string contentType,
                                     Completion done) {
    UrlRequest r;
    r.url = std::move(url);
    r.method = "POST";
    r.body = std::move(body);
    r.contentType = std::move(contentType);
    return load(std::move(r), std::move(done));
}

UrlLoader::RequestId UrlLoader::load(UrlRequest request, Completion done) {
    // The comparison is case-sensitive: "post" is refused as an unsupported method.
    bool isPost = request.method == "POST";
    if (!isPost && request.method != "GET")
        return refuse("unsupported method " + request.method, std::move(done));

    switch (classify(request.url)) {
        case Kind::Refused:
            return refuse("refused: only packaged files and http/https URLs are loaded", std::move(done));
        case Kind::Packaged: {
            if (isPost) return refuse("refused: a packaged file cannot be posted to", std::move(done));
            // resolve() yields no path when the name would lead outside the folder; existence and
            // size are checked later, in poll().
            auto path = folder_.resolve(packagedPath(request.url));
            if (!path) return refuse("refused: the path leaves the app folder", std::move(done));
            RequestId id = nextId_++;
            queued_.push_back(Queued{id, path->string(), {}, request.maxBytes, std::move(done)});
            return id;
        }
        case Kind::Http:
            break;
    }
    // A line break in the content type would otherwise end the header and begin another one.
    if (hasControlCharacter(request.contentType)) {
        return refuse("refused: control characters in the content type", std::move(done));
    }

    auto t = std::make_unique<Transfer>();
    t->id = nextId_++;
    t->maxBytes = request.maxBytes;
    t->done = std::move(done);
    t->easy = curl_easy_init();
    if (!t->easy) return refuse("cannot create a transfer", std::move(t->done));
    CURL* e = t->easy;
    double timeout = request.timeoutSeconds;
    // NaN, infinite, zero and negative timeouts become 30 seconds. The one-day cap below gives at
    // most 86,400,000 ms, which fits even a 32-bit long.
    if (!std::isfinite(timeout) || timeout <= 0) timeout = kDefaultTimeoutSeconds;
    timeout = std::min(timeout, kMaxTimeoutSeconds);
    static const std::string userAgent = "king/" + Version::string();

    curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // classify() sees just the first URL; redirects are followed inside libcurl, so the scheme
    // limit has to be repeated here.
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    // The local server's CA is trusted beside the system's (those stay in the CA folder).
    const std::string caFile = trustedCaFile();
    if (!caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, caFile.c_str());
    // Keeps libcurl from using signals for timeouts, which would not suit a program with several
    // threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max(1.0, timeout * 1000)));
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(e, CURLOPT_USERAGENT, userAgent.c_str());
    // Stops early when the server announces too large a size; Transfer::write enforces the limit
    // when no size is known beforehand.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBytes));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::write);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorText);
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
    if (isPost) {
        // The size must be set before the body: COPYPOSTFIELDS copies at once and would otherwise
        // measure the data as a C string, cutting it at the first zero byte. The copy is needed
        // because the request dies when this method returns.
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, request.body.data());
        // Without this, libcurl waits for a "100 Continue" before sending bodies above 1 KiB.
        t->headers = curl_slist_append(t->headers, "Expect:");
        if (!request.contentType.empty()) {
            t->headers = curl_slist_append(t->headers, ("Content-Type: " + request.contentType).c_str());
        }
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
    }
    if (curl_multi_add_handle(static_cast<CURLM*>(multi_), e) != CURLM_OK) {
        return refuse("cannot start the transfer", std::move(t->done));
    }
    // Read before t is moved into the map.
    RequestId id = t->id;
    transfers_.emplace(id, std::move(t));
    return id;
}

bool UrlLoader::cancel(RequestId id) {
    // Taking the id out of the set is enough here: deliver() skips a result whose id is gone. A
    // completion that cancels its own request gets false, since its id was removed just before the
    // call.
    if (delivering_.erase(id) > 0) return true;
    if (auto it = transfers_.find(id); it != transfers_.end()) {
        curl_multi_remove_handle(static_cast<CURLM*>(multi_), it->second->easy);
        transfers_.erase(it);
        return true;
    }
    auto it = std::find_if(queued_.begin(), queued_.end(), [id](const Queued& q) { return q.id == id; });
    if (it == queued_.end()) return false;
    queued_.erase(it);
    return true;
}

std::size_t UrlLoader::pending() const {
    // Results of the current batch that have not been delivered yet still count as pending.
    return transfers_.size() + queued_.size() + delivering_.size();
}

void UrlLoader::poll() {
    // A completion that polls again would interleave two batches.
    if (polling_) return;
    polling_ = true;
    std::vector<Done> batch;
    // Requests made by the completions below wait for the next poll.
    std::vector<Queued> queued;
    queued.swap(queued_);
    for (auto& q : queued) {
        UrlResult r;
        // refuse() leaves the path empty and supplies the error text.
        if (q.path.empty()) {
            r.error = std::move(q.error);
        } else {
            std::error_code ec;
            auto status = std::filesystem::status(q.path, ec);
            if (ec || !std::filesystem::exists(status)) {
                r.error = "packaged file not found";
            } else if (!std::filesystem::is_regular_file(status)) {
                r.error = "not a packaged file";
            } else if (auto size = std::filesystem::file_size(q.path, ec); ec || size > q.maxBytes) {
                r.error = ec ? "cannot read the packaged file" : "packaged file larger than the limit";
            } else {
                std::ifstream in(q.path, std::ios::binary);
                std::string data(static_cast<std::size_t>(size), '\0');
                in.read(data.data(), static_cast<std::streamsize>(data.size()));
                // A file that shrank after its size was taken counts as a failure, not as a
                // shorter result.
                if (!in || static_cast<std::uintmax_t>(in.gcount()) != size) {
                    r.error = "cannot read the packaged file";
                } else {
                    r.bytes = std::move(data);
                    r.success = true;
                }
            }
        }
        batch.push_back(Done{q.id, std::move(q.done), std::move(r)});
    }

    auto* multi = static_cast<CURLM*>(multi_);
    if (!transfers_.empty()) {
        int running = 0;
        // Does whatever work is possible now and returns without waiting for the network.
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Transfer* t = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
            // Copied out now, because the message is no longer valid once its handle is removed
            // from the multi handle below.
            CURLcode code = msg->data.result;
            auto it = transfers_.find(t ? t->id : 0);
            if (it == transfers_.end()) continue;
            UrlResult r;
            curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &r.status);
            r.bytes = std::move(t->bytes);
            if (code != CURLE_OK) {
                // An abort by Transfer::write arrives as a general write error, so the flag is
                // what tells an oversized body from other failures.
                if (t->tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
                    r.error = "response larger than " + std::to_string(t->maxBytes) + " bytes";
                } else {
                    r.error =
                        t->errorText[0] ? std::string(t->errorText) : std::string(curl_easy_strerror(code));
                }
                // A broken transfer hands over no partial body. An HTTP error status such as 404
                // keeps its body beside the error text.
                r.bytes.clear();
            } else if (r.status < 200 || r.status > 299) {
                r.error = "HTTP status " + std::to_string(r.status);
            } else {
                r.success = true;
            }
            curl_multi_remove_handle(multi, t->easy);
            // The result is moved out before the erase, which destroys t.
            batch.push_back(Done{t->id, std::move(t->done), std::move(r)});
            transfers_.erase(it);
        }
    }
    // Completions run after both loops, so they may load or cancel requests without disturbing an
    // iteration over the transfers.
    deliver(batch);
    polling_ = false;
}

void UrlLoader::deliver(std::vector<Done>& batch) {
    // All ids are entered before the first completion runs, so that it can cancel a later one in
    // the batch.
    for (auto& d : batch) delivering_.insert(d.id);
    for (auto& d : batch) {
        // An earlier completion of this batch may have cancelled this one.
        if (delivering_.erase(d.id) == 0) continue;
        if (d.done) guarded([&] { d.done(d.result); }, errors_, "url loader completion");
    }
    delivering_.clear();
}

StepHandle UrlLoader::attach(FrameLoop& loop) {
    // The step captures this, so the loader must outlive its registration with the loop.
    return loop.add(
        FramePhase::PollHttp, [this](double) { poll(); }, "url loader");
}

void UrlLoader::wait(int timeoutMs) {
    // Queued entries need no network and are ready for the next poll(), so waiting would just
    // delay them. With no transfers there is nothing to wait for.
    if (!queued_.empty() || transfers_.empty()) return;
    // Returns on network activity or at the timeout; the data itself is handled by poll(). A
    // negative timeout counts as 0.
    curl_multi_poll(static_cast<CURLM*>(multi_), nullptr, 0, std::max(0, timeoutMs), nullptr);
}

}  // namespace runtime
