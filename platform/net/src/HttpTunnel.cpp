/*
 * Carries a byte stream to the server and back in HTTP POST requests, using libcurl's multi
 * interface so the caller is never blocked on the network. The answer to the first request is the
 * session token, and each later exchange sends that token followed by waiting bytes. Nothing moves
 * unless poll() is called: it advances the running request, passes a completed one to finished(),
 * and otherwise starts the next exchange. finished() reads the state to decide what an answer
 * means, changes the state, then calls a handler last.
 */
#include "HttpTunnel.h"

#include <curl/curl.h>

#include <mutex>

namespace net {

namespace {
constexpr std::size_t kTokenLength = 32;
constexpr long kConnectTimeoutMs = 5000;
constexpr long kRequestTimeoutMs = 15000;

// libcurl may deliver one answer in several pieces, so each is appended. Returning a count other
// than size * n would make libcurl abort the transfer.
std::size_t collect(char* data, std::size_t size, std::size_t n, void* user) {
    static_cast<std::string*>(user)->append(data, size * n);
    return size * n;
}
}  // namespace

// Owns the memory that libcurl reaches through raw pointers during a request: body, answer and
// error. It lives on the heap, so moving the unique_ptr leaves those addresses unchanged.
struct HttpTunnel::Transfer {
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string body;
    std::string answer;
    char error[CURL_ERROR_SIZE] = {};

    ~Transfer() {
        // The easy handle goes first because it still refers to the header list.
        if (easy) curl_easy_cleanup(easy);
        if (headers) curl_slist_free_all(headers);
    }
};

HttpTunnel::HttpTunnel(std::string host, std::uint16_t port, std::chrono::milliseconds pollingRate,
                       Handlers handlers)
    : base_("http://" + (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" +
            std::to_string(port) + "/tunnel/"),
      loopback_(host == "127.0.0.1" || host == "localhost" || host == "::1"),
      pollingRate_(pollingRate),
      handlers_(std::move(handlers)) {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    multi_ = curl_multi_init();
}

HttpTunnel::~HttpTunnel() {
    // The easy handle must leave the multi handle before it is cleaned up, and the multi handle
    // goes last.
    if (transfer_) curl_multi_remove_handle(static_cast<CURLM*>(multi_), transfer_->easy);
    transfer_.reset();
    if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

void HttpTunnel::open() {
    if (state_ != State::Idle) return;
    state_ = State::Opening;
    start("open", {});
}

// Bytes given while opening wait for the first exchange; in Idle, Closing and Done they are
// dropped silently.
void HttpTunnel::send(const std::vector<std::uint8_t>& frames) {
    if (state_ == State::Opening || state_ == State::Open)
        outbox_.append(reinterpret_cast<const char*>(frames.data()), frames.size());
}

void HttpTunnel::close() {
    // Only an open session has a token to close. In the other states close() just abandons the
    // running request and ends in Done.
    const bool wasOpen = state_ == State::Open;
    if (transfer_) {
        curl_multi_remove_handle(static_cast<CURLM*>(multi_), transfer_->easy);
        transfer_.reset();
    }
    outbox_.clear();
    state_ = State::Done;
    if (wasOpen) {
        state_ = State::Closing;
        start("close", token_);
    }
}

bool HttpTunnel::closing() const {
    return state_ == State::Closing;
}

void HttpTunnel::start(const std::string& what, std::string body) {
    auto t = std::make_unique<Transfer>();
    t->easy = curl_easy_init();
    t->body = std::move(body);
    t->headers = curl_slist_append(nullptr, "Content-Type: application/octet-stream");
    // The server answers at once; waiting for a "100 Continue" would only stall large bodies.
    t->headers = curl_slist_append(t->headers, "Expect:");
    const std::string url = base_ + what;
    curl_easy_setopt(t->easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(t->easy, CURLOPT_POST, 1L);
    // libcurl keeps this pointer without copying, so the body must outlive the transfer. The
    // explicit size lets it contain zero bytes.
    curl_easy_setopt(t->easy, CURLOPT_POSTFIELDS, t->body.data());
    curl_easy_setopt(t->easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(t->body.size()));
    curl_easy_setopt(t->easy, CURLOPT_HTTPHEADER, t->headers);
    curl_easy_setopt(t->easy, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(t->easy, CURLOPT_WRITEDATA, &t->answer);
    curl_easy_setopt(t->easy, CURLOPT_ERRORBUFFER, t->error);
    curl_easy_setopt(t->easy, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    curl_easy_setopt(t->easy, CURLOPT_TIMEOUT_MS, kRequestTimeoutMs);
    curl_easy_setopt(t->easy, CURLOPT_NOSIGNAL, 1L);
    // A network that lets only HTTP out often does so through the proxy the system names; a
    // server on this machine is reached directly.
    if (loopback_) curl_easy_setopt(t->easy, CURLOPT_PROXY, "");
    curl_multi_add_handle(static_cast<CURLM*>(multi_), t->easy);
    transfer_ = std::move(t);
}

void HttpTunnel::poll(TimePoint now) {
    auto* multi = static_cast<CURLM*>(multi_);
    if (transfer_) {
        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE || !transfer_ || msg->easy_handle != transfer_->easy) continue;
            long status = 0;
            std::string error;
            if (msg->data.result == CURLE_OK) {
                curl_easy_getinfo(transfer_->easy, CURLINFO_RESPONSE_CODE, &status);
            } else {
                error = transfer_->error[0] ? transfer_->error : curl_easy_strerror(msg->data.result);
            }
            curl_multi_remove_handle(multi, transfer_->easy);
            // The answer is taken out and the transfer freed before a handler runs, so a handler
            // that calls close() can start the close request.
            std::string answer = std::move(transfer_->answer);
            transfer_.reset();
            finished(status, error, std::move(answer), now);
            return;  // a handler may have destroyed this tunnel
        }
    }
    if (state_ != State::Open || transfer_) return;
    // Waiting bytes go out at once; the polling period only delays requests that carry none.
    if (outbox_.empty() && now < nextPoll_) return;
    std::string body = token_;
    // The limit covers the frames, not the token: 100000 waiting bytes leave as 61440 and then
    // 38560, each after the 32-byte token.
    const std::size_t n = std::min(outbox_.size(), kMaxRequestBytes);
    body.append(outbox_, 0, n);
    outbox_.erase(0, n);
    start("exchange", std::move(body));
}

void HttpTunnel::finished(long status, const std::string& error, std::string answer, TimePoint now) {
    const std::string why = !error.empty() ? error : "the server answered HTTP " + std::to_string(status);
    switch (state_) {
        case State::Opening:
            // A 200 answer of any other length is refused too, since the token is sent back as a
            // fixed-length prefix.
            if (status == 200 && answer.size() == kTokenLength) {
                token_ = std::move(answer);
                state_ = State::Open;
                nextPoll_ = now;
                handlers_.opened();
            } else {
                state_ = State::Done;
                handlers_.openFailed(why);
            }
            return;
        case State::Open:
            if (status != 200) {
                state_ = State::Done;
                handlers_.lost(status == 404 ? "the server ended the session" : why);
                return;
            }
            // Set before the handler runs, as this object may be gone afterwards.
            nextPoll_ = now + pollingRate_;
            handlers_.received(reinterpret_cast<const std::uint8_t*>(answer.data()), answer.size());
            return;
        case State::Closing:
            state_ = State::Done;
            return;
        default:
            return;
    }
}

}  // namespace net
