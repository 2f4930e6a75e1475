#include "server/HttpFront.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <iostream>

namespace server {

namespace {
const char* reasonOf(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 204:
            return "No Content";
        case 400:
            return "Bad Request";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 411:
            return "Length Required";
        case 413:
            return "Payload Too Large";
        case 431:
            return "Request Header Fields Too Large";
        default:
            return "Error";
    }
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}
}  // namespace

int parseHttpRequest(const std::string& data, HttpRequest& out) {
    auto headerEnd = data.find("\r\n\r\n");
    if (headerEnd == std::string::npos) return data.size() > HttpFront::kMaxHeaderBytes ? 431 : 0;
    if (headerEnd > HttpFront::kMaxHeaderBytes) return 431;
    auto lineEnd = data.find("\r\n");
    std::string requestLine = data.substr(0, lineEnd);
    auto sp1 = requestLine.find(' ');
    auto sp2 = requestLine.find(' ', sp1 == std::string::npos ? sp1 : sp1 + 1);
    if (sp1 == std::string::npos || sp2 == std::string::npos) return 400;
    out.method = requestLine.substr(0, sp1);
    std::string target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
    out.path = target.substr(0, target.find('?'));
    if (out.path.empty() || out.path[0] != '/') return 400;

    long long length = -1;
    bool chunked = false;
    std::size_t pos = lineEnd + 2;
    while (pos < headerEnd) {
        auto end = data.find("\r\n", pos);
        std::string line = data.substr(pos, end - pos);
        pos = end + 2;
        auto colon = line.find(':');
        if (colon == std::string::npos) return 400;
        std::string name = lower(line.substr(0, colon));
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(" \t"));
        if (name == "content-length") {
            if (value.empty() || value.size() > 12 || !std::all_of(value.begin(), value.end(), ::isdigit))
                return 400;
            length = std::stoll(value);
        } else if (name == "transfer-encoding") {
            chunked = true;
        }
    }
    if (chunked) return 411;
    if (length < 0) {
        if (out.method == "POST" || out.method == "PUT") return 411;
        length = 0;
    }
    if (static_cast<unsigned long long>(length) > HttpFront::kMaxBodyBytes) return 413;
    std::size_t bodyStart = headerEnd + 4;
    if (data.size() < bodyStart + static_cast<std::size_t>(length)) return 0;
    out.body = data.substr(bodyStart, static_cast<std::size_t>(length));
    return 200;
}

struct HttpFront::Connection {
    explicit Connection(asio::ip::tcp::socket s) : socket(std::move(s)) {}
    asio::ip::tcp::socket socket;
    std::array<char, 8192> buffer{};
    std::string data;
    std::string answer;
};

HttpFront::HttpFront(asio::io_context& io, Storage& storage, Clock clock)
    : storage_(storage), clock_(std::move(clock)), acceptor_(io) {}

unsigned short HttpFront::listen(const std::string& address, unsigned short port) {
    asio::ip::tcp::endpoint ep(asio::ip::make_address(address), port);
    acceptor_.open(ep.protocol());
    acceptor_.set_option(asio::ip::tcp::acceptor::reuse_address(true));
    acceptor_.bind(ep);
    acceptor_.listen();
    accept();
    return acceptor_.local_endpoint().port();
}

void HttpFront::stop() {
    stopped_ = true;
    asio::error_code ec;
    acceptor_.close(ec);
}

void HttpFront::accept() {
    acceptor_.async_accept([this](const asio::error_code& ec, asio::ip::tcp::socket socket) {
        if (ec) {
            if (ec != asio::error::operation_aborted && !stopped_) accept();
            return;
        }
        read(std::make_shared<Connection>(std::move(socket)));
        accept();
    });
}

void HttpFront::read(const std::shared_ptr<Connection>& c) {
    c->socket.async_read_some(asio::buffer(c->buffer), [this, c](const asio::error_code& ec, std::size_t n) {
        if (ec) return;  // the peer went away; nothing to answer
        c->data.append(c->buffer.data(), n);
        HttpRequest req;
        int status = parseHttpRequest(c->data, req);
        if (status == 0) {
            read(c);
            return;
        }
        if (status != 200) {
            respond(c, status, "");
            return;
        }
        auto [code, body] = handle(req);
        respond(c, code, body);
    });
}

std::pair<int, std::string> HttpFront::handle(const HttpRequest& req) {
    for (const auto& [prefix, handler] : routes_) {
        if (req.path.rfind(prefix, 0) == 0) return handler(req);
    }
    if (req.path == "/errors/errorLogger.php") {
        if (req.method != "POST") return {405, ""};
        try {
            storage_.addErrorReport(clock_(), "app", req.body);
        } catch (const StorageError& e) {
            std::cerr << "king-server: could not store an error report: " << e.what() << "\n";
        }
        std::cerr << "king-server: error report received (" << req.body.size() << " bytes)\n";
        return {200, ""};
    }
    if (req.path.rfind("/analytics", 0) == 0) {
        if (req.method != "POST") return {405, ""};
        ++analyticsPosts_;
        return {204, ""};
    }
    if (req.path == "/health") return {200, "ok\n"};
    return {404, ""};
}

void HttpFront::respond(const std::shared_ptr<Connection>& c, int status, const std::string& body) {
    c->answer = "HTTP/1.1 " + std::to_string(status) + " " + reasonOf(status) +
                "\r\nContent-Type: text/plain\r\nConnection: close\r\nContent-Length: " +
                std::to_string(body.size()) + "\r\n\r\n" + body;
    asio::async_write(c->socket, asio::buffer(c->answer), [c](const asio::error_code&, std::size_t) {
        asio::error_code ec;
        c->socket.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
        c->socket.close(ec);
    });
}

}  // namespace server
