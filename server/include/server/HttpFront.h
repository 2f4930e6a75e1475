// The small HTTP listener of king-server: accepts the app's error reports and analytics batches
// (both stored), one request per connection, bounded sizes; over plain HTTP and over HTTPS.
#pragma once

#include <asio.hpp>
#include <asio/ssl.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "server/Accounts.h"
#include "server/Analytics.h"
#include "server/LogLimiter.h"
#include "server/Settings.h"
#include "server/Storage.h"

namespace server {

struct HttpRequest {
    std::string method;
    std::string path;  // without the query
    std::string body;
    std::string query{};  // after the '?', as sent
    std::string host{};   // the Host header
    std::string peer{};   // the connection's remote address
};

// A route's answer, when it is not plain text.
struct HttpAnswer {
    int status = 200;
    std::string body;
    std::string contentType = "text/plain";
};

// Parses one request from what was read so far. Returns 0 while more bytes are needed, an HTTP
// status (400, 411, 413, 431) for a request that will not do, and 200 when `out` is complete.
int parseHttpRequest(const std::string& data, HttpRequest& out);

// What one HTTP peer, and all of them, may hold of the listener.
struct HttpLimits {
    int maxConnections = 64;
    double headerSeconds = 5;
    double bodySeconds = 10;
    int reportsPerMinute = 20;  // per address: error reports and analytics posts
    double acceptBackoffSeconds = 1;
    static HttpLimits from(const Settings& s) {
        return {s.httpMaxConnections, s.httpHeaderSeconds, s.httpBodySeconds, s.httpReportsPerMinute,
                s.acceptBackoffSeconds};
    }
};

class HttpFront {
public:
    static constexpr std::size_t kMaxHeaderBytes = 16 * 1024;
    static constexpr std::size_t kMaxBodyBytes = 64 * 1024;

    HttpFront(asio::io_context& io, Storage& storage, Clock clock);
    void setLimits(const HttpLimits& limits) { limits_ = limits; }
    unsigned short listen(const std::string& address, unsigned short port);
    // The same front over TLS with the PEM certificate chain and private key in these files (a
    // file that does not do throws std::runtime_error, naming the file but never its contents).
    unsigned short listenTls(const std::string& address, unsigned short port, const std::string& certFile,
                             const std::string& keyFile);
    // The key that analytics batches must carry (empty: any well-formed key).
    void setAnalyticsAppKey(std::string key) { analytics_.setAppKey(std::move(key)); }
    void stop();

    int analyticsPosts() const { return analyticsPosts_; }
    int openConnections() const { return open_; }
    // Whether a report from this address is within its rate now (counts it when it is).
    bool reportAllowed(const std::string& address, std::chrono::steady_clock::time_point now);

    // Status and body of the answer to a complete request.
    std::pair<int, std::string> handle(const HttpRequest& request);

    // Requests whose path starts with `prefix` go to `handler` (the tunnel lives outside).
    using Route = std::function<std::pair<int, std::string>(const HttpRequest&)>;
    void route(std::string prefix, Route handler) {
        routes_.emplace_back(std::move(prefix), [h = std::move(handler)](const HttpRequest& r) {
            auto [status, body] = h(r);
            return HttpAnswer{status, std::move(body)};
        });
    }
    using AnswerRoute = std::function<HttpAnswer(const HttpRequest&)>;
    void routeAnswer(std::string prefix, AnswerRoute handler) {
        routes_.emplace_back(std::move(prefix), std::move(handler));
    }
    // handle() with the content type.
    HttpAnswer answer(const HttpRequest& request);

private:
    struct Connection;
    void accept(asio::ip::tcp::acceptor& acceptor, bool tls);
    void read(const std::shared_ptr<Connection>& c);
    void respond(const std::shared_ptr<Connection>& c, int status, const std::string& body,
                 const std::string& contentType = "text/plain");
    void end(const std::shared_ptr<Connection>& c);
    // Closes the connection unless what it is sending is in within `limit` seconds.
    void arm(const std::shared_ptr<Connection>& c, double limit, const char* what);

    struct Window {
        std::chrono::steady_clock::time_point start;
        int count = 0;
    };

    asio::io_context& io_;
    Storage& storage_;
    Clock clock_;
    asio::ip::tcp::acceptor acceptor_;
    asio::ip::tcp::acceptor tlsAcceptor_;
    std::unique_ptr<asio::ssl::context> tlsContext_;
    Analytics analytics_;
    asio::steady_timer acceptTimer_;
    HttpLimits limits_;
    LogLimiter logs_;
    std::unordered_map<std::string, Window> reportWindows_;
    int open_ = 0;
    int analyticsPosts_ = 0;
    std::vector<std::pair<std::string, AnswerRoute>> routes_;
    bool stopped_ = false;
};

}  // namespace server
