// The small HTTP listener of king-server: accepts the app's error reports (stored) and analytics
// posts (counted), one request per connection, bounded sizes.
#pragma once

#include <asio.hpp>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "server/Accounts.h"
#include "server/Storage.h"

namespace server {

struct HttpRequest {
    std::string method;
    std::string path;  // without the query
    std::string body;
};

// Parses one request from what was read so far. Returns 0 while more bytes are needed, an HTTP
// status (400, 411, 413, 431) for a request that will not do, and 200 when `out` is complete.
int parseHttpRequest(const std::string& data, HttpRequest& out);

class HttpFront {
public:
    static constexpr std::size_t kMaxHeaderBytes = 16 * 1024;
    static constexpr std::size_t kMaxBodyBytes = 64 * 1024;

    HttpFront(asio::io_context& io, Storage& storage, Clock clock);
    unsigned short listen(const std::string& address, unsigned short port);
    void stop();

    int analyticsPosts() const { return analyticsPosts_; }

    // Status and body of the answer to a complete request.
    std::pair<int, std::string> handle(const HttpRequest& request);

    // Requests whose path starts with `prefix` go to `handler` (the tunnel lives outside).
    using Route = std::function<std::pair<int, std::string>(const HttpRequest&)>;
    void route(std::string prefix, Route handler) {
        routes_.emplace_back(std::move(prefix), std::move(handler));
    }

private:
    struct Connection;
    void accept();
    void read(const std::shared_ptr<Connection>& c);
    void respond(const std::shared_ptr<Connection>& c, int status, const std::string& body);

    Storage& storage_;
    Clock clock_;
    asio::ip::tcp::acceptor acceptor_;
    int analyticsPosts_ = 0;
    std::vector<std::pair<std::string, Route>> routes_;
    bool stopped_ = false;
};

}  // namespace server
