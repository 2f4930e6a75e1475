/*
 * Runs an HTTP/1.1 front on asio that reads one request per connection, answers it and closes.
 * listen and listenTls each start an accept loop; an accepted socket becomes a shared Connection
 * that goes through the handshake if it uses TLS, then read, parseHttpRequest, answer and respond,
 * and finishes in end. Pending handlers keep the Connection alive, and its ended flag tells late
 * ones to do nothing. The connection count and the report windows are shared by all connections
 * and no lock is taken here, so the handlers rely on running one at a time.
 */
#include "server/HttpFront.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <iostream>
#include <stdexcept>

namespace server {

namespace {
// A status without a case still gets a valid status line: the 500 that Graph returns goes out as
// "500 Error".
const char* reasonOf(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 204:
            return "No Content";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 411:
            return "Length Required";
        case 413:
            return "Payload Too Large";
        case 429:
            return "Too Many Requests";
        case 431:
            return "Request Header Fields Too Large";
        case 503:
            return "Service Unavailable";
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

// Returns 0 while more bytes are needed, 200 once out holds the whole request, and otherwise the
// error status to send. It parses data from the start on each call and keeps no state between
// calls; out may be half filled unless the result is 200.
int parseHttpRequest(const std::string& data, HttpRequest& out) {
    auto headerEnd = data.find("\r\n\r\n");
    // Headers that have not ended yet are put up with only to the limit, so a peer cannot grow
    // data forever by leaving out the blank line.
    if (headerEnd == std::string::npos) return data.size() > HttpFront::kMaxHeaderBytes ? 431 : 0;
    if (headerEnd > HttpFront::kMaxHeaderBytes) return 431;
    auto lineEnd = data.find("\r\n");
    std::string requestLine = data.substr(0, lineEnd);
    auto sp1 = requestLine.find(' ');
    // If there is no first space, npos is passed on as it is; npos + 1 would wrap to 0 and search
    // from the start again.
    auto sp2 = requestLine.find(' ', sp1 == std::string::npos ? sp1 : sp1 + 1);
    if (sp1 == std::string::npos || sp2 == std::string::npos) return 400;
    out.method = requestLine.substr(0, sp1);
    std::string target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
    out.path = target.substr(0, target.find('?'));
    if (auto q = target.find('?'); q != std::string::npos) out.query = target.substr(q + 1);
    if (out.path.empty() || out.path[0] != '/') return 400;

    // -1 means no Content-Length was seen. POST and PUT are then refused with 411, other methods
    // count as having no body; an explicit 0 is fine for any method.
    long long length = -1;
    bool chunked = false;
    std::size_t pos = lineEnd + 2;
    // The last header line ends at headerEnd itself, so the find below always succeeds. With no
    // headers at all, pos starts past headerEnd and the loop is skipped.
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
            // Twelve digits at most keep stoll from overflowing, and a sign or a trailing blank is
            // refused.
            if (value.empty() || value.size() > 12 || !std::all_of(value.begin(), value.end(), ::isdigit))
                return 400;
            length = std::stoll(value);
        } else if (name == "host") {
            out.host = value;
        } else if (name == "transfer-encoding") {
            // Set whatever the encoding is, since a body is read here only by its announced
            // length.
            chunked = true;
        }
    }
    if (chunked) return 411;
    if (length < 0) {
        if (out.method == "POST" || out.method == "PUT") return 411;
        length = 0;
    }
    // Tests the announced length, so an oversized upload is refused as soon as its headers are in,
    // without waiting for the body.
    if (static_cast<unsigned long long>(length) > HttpFront::kMaxBodyBytes) return 413;
    std::size_t bodyStart = headerEnd + 4;
    if (data.size() < bodyStart + static_cast<std::size_t>(length)) return 0;
    out.body = data.substr(bodyStart, static_cast<std::size_t>(length));
    return 200;
}

// State of one accepted socket, held by shared_ptr in each pending handler and freed when the last
// of them is gone.
struct HttpFront::Connection {
    Connection(asio::ip::tcp::socket s, asio::io_context& io) : socket(std::move(s)), deadline(io) {}
    // Declared before tls, which refers to it and so has to be destroyed first.
    asio::ip::tcp::socket socket;
    std::unique_ptr<asio::ssl::stream<asio::ip::tcp::socket&>> tls;  // over the socket, on the TLS port
    asio::steady_timer deadline;  // headers, then body; a peer that dawdles is cut off
    std::string address;
    std::array<char, 8192> buffer{};
    std::string data;
    // Kept here because async_write does not copy the bytes it sends; they must last until the
    // write completes.
    std::string answer;
    bool headersIn = false;
    // Set once, by end; handlers that run later check it and return.
    bool ended = false;
};

namespace {
std::chrono::steady_clock::duration seconds(double s) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(s));
}
}  // namespace

// analytics_ is given clock_, not the parameter, which has been moved from; clock_ therefore has
// to be declared before analytics_.
HttpFront::HttpFront(asio::io_context& io, Storage& storage, Clock clock)
    : io_(io),
      storage_(storage),
      clock_(std::move(clock)),
      acceptor_(io),
      tlsAcceptor_(io),
      analytics_(storage_, clock_, ""),
      acceptTimer_(io) {}

namespace {
// Port 0 lets the system choose, so the port returned is the one really bound. The address must be
// a numeric IP; a bad one, or a failed bind, throws.
unsigned short open(asio::ip::tcp::acceptor& acceptor, const std::string& address, unsigned short port) {
    asio::ip::tcp::endpoint ep(asio::ip::make_address(address), port);
    acceptor.open(ep.protocol());
    acceptor.set_option(asio::ip::tcp::acceptor::reuse_address(true));
    acceptor.bind(ep);
    acceptor.listen();
    return acceptor.local_endpoint().port();
}
}  // namespace

unsigned short HttpFront::listen(const std::string& address, unsigned short port) {
    unsigned short bound = open(acceptor_, address, port);
    accept(acceptor_, false);
    return bound;
}

unsigned short HttpFront::listenTls(const std::string& address, unsigned short port,
                                    const std::string& certFile, const std::string& keyFile) {
    // Tried first so that a missing or unreadable file is reported as such, not as bad PEM.
    for (const auto& file : {certFile, keyFile})
        if (!std::ifstream(file)) throw std::runtime_error("https: cannot read " + file);
    auto context = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
    context->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                         asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                         asio::ssl::context::no_tlsv1_1 | asio::ssl::context::single_dh_use);
    asio::error_code ec;
    context->use_certificate_chain_file(certFile, ec);
    if (ec) throw std::runtime_error("https: " + certFile + " is not a PEM certificate chain");
    context->use_private_key_file(keyFile, asio::ssl::context::pem, ec);
    if (ec) throw std::runtime_error("https: " + keyFile + " is not the certificate's PEM private key");
    if (SSL_CTX_check_private_key(context->native_handle()) != 1)
        throw std::runtime_error("https: " + keyFile + " does not belong to " + certFile);
    // Reached only when chain and key have loaded and match, so a throw above leaves the TLS port
    // unopened.
    tlsContext_ = std::move(context);
    unsigned short bound = open(tlsAcceptor_, address, port);
    accept(tlsAcceptor_, true);
    return bound;
}

// Ends accepting only. Connections already open run on until they are answered or their deadline
// passes.
void HttpFront::stop() {
    stopped_ = true;
    asio::error_code ec;
    acceptor_.close(ec);
    tlsAcceptor_.close(ec);
    acceptTimer_.cancel();
}

void HttpFront::accept(asio::ip::tcp::acceptor& acceptor, bool tls) {
    acceptor.async_accept([this, &acceptor, tls](const asio::error_code& ec, asio::ip::tcp::socket socket) {
        // A completion may already be queued when stop closes the acceptor, hence the flag besides
        // the aborted error.
        if (stopped_ || ec == asio::error::operation_aborted) return;
        if (ec) {
            // Out of descriptors: pause instead of spinning on the same failure.
            logs_.log("accept", "http accept failed: " + ec.message() + "; pausing");
            acceptTimer_.expires_after(seconds(limits_.acceptBackoffSeconds));
            acceptTimer_.async_wait([this, &acceptor, tls](const asio::error_code& e) {
                if (!e && !stopped_) accept(acceptor, tls);
            });
            return;
        }
        // open_ counts the connections of both ports. One over the cap is closed without an HTTP
        // answer, and accepting goes on.
        if (open_ >= limits_.maxConnections) {
            logs_.log("cap", "http connection refused: " + std::to_string(open_) + " open");
            asio::error_code ignored;
            socket.close(ignored);
            accept(acceptor, tls);
            return;
        }
        auto c = std::make_shared<Connection>(std::move(socket), io_);
        // The peer may be gone already, so the lookup must not throw; "?" then stands in for the
        // address.
        asio::error_code aec;
        auto remote = c->socket.remote_endpoint(aec);
        c->address = aec ? "?" : remote.address().to_string();
        ++open_;
        // The handshake counts towards the request's time, so a silent peer is cut off the same way.
        arm(c, limits_.headerSeconds, "request");
        if (tls && tlsContext_) {
            c->tls = std::make_unique<asio::ssl::stream<asio::ip::tcp::socket&>>(c->socket, *tlsContext_);
            c->tls->async_handshake(asio::ssl::stream_base::server, [this, c](const asio::error_code& e) {
                if (c->ended) return;
                if (e) {
                    logs_.log("tls " + c->address,
                              "https handshake with " + c->address + " failed: " + e.message());
                    end(c);
                    return;
                }
                read(c);
            });
        } else {
            read(c);
        }
        // Asks for the next socket without waiting for this request, so a slow client does not
        // hold up the others.
        accept(acceptor, tls);
    });
}

// Setting a new expiry cancels the earlier wait, whose handler then gets an error and returns. The
// pointer what is kept until the timer fires, so pass a string literal.
void HttpFront::arm(const std::shared_ptr<Connection>& c, double limit, const char* what) {
    c->deadline.expires_after(seconds(limit));
    c->deadline.async_wait([this, c, what](const asio::error_code& e) {
        if (e || c->ended) return;
        logs_.log("slow " + c->address,
                  std::string("http ") + what + " from " + c->address + " not complete in time; closed");
        end(c);
    });
}

// Reached from the deadline, a failed handshake or read, and a finished write. Only the first call
// acts, so open_ drops once per connection; closing the socket makes the operations still pending
// complete with an error.
void HttpFront::end(const std::shared_ptr<Connection>& c) {
    if (c->ended) return;
    c->ended = true;
    --open_;
    c->deadline.cancel();
    asio::error_code ec;
    c->socket.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
    c->socket.close(ec);
}

bool HttpFront::reportAllowed(const std::string& address, std::chrono::steady_clock::time_point now) {
    // Old windows are swept only once the map has grown past 4096 addresses, which keeps the usual
    // call to a single lookup.
    if (reportWindows_.size() > 4096) {
        for (auto it = reportWindows_.begin(); it != reportWindows_.end();) {
            it = now - it->second.start >= std::chrono::minutes(1) ? reportWindows_.erase(it) : std::next(it);
        }
        // Still that many within a minute: forgetting them costs a few extra reports, not memory.
        if (reportWindows_.size() > 65536) reportWindows_.clear();
    }
    Window& w = reportWindows_[address];
    // A fixed window that starts with its first report; a count of 0 marks a new address. With a
    // limit of 3, reports at 0, 10 and 20 seconds pass, one at 30 is refused, and one at 60 opens
    // a new window.
    if (w.count == 0 || now - w.start >= std::chrono::minutes(1)) {
        w.start = now;
        w.count = 0;
    }
    if (w.count >= limits_.reportsPerMinute) return false;
    ++w.count;
    return true;
}

void HttpFront::read(const std::shared_ptr<Connection>& c) {
    auto onRead = [this, c](const asio::error_code& ec, std::size_t n) {
        if (c->ended) return;
        if (ec) {
            end(c);  // the peer went away; nothing to answer
            return;
        }
        c->data.append(c->buffer.data(), n);
        HttpRequest req;
        int status = parseHttpRequest(c->data, req);
        if (status == 0) {
            // Done once per connection: re-arming on each read would let a peer that trickles
            // bytes stay forever.
            if (!c->headersIn && c->data.find("\r\n\r\n") != std::string::npos) {
                // The headers are in: from now on the body has its own time.
                c->headersIn = true;
                arm(c, limits_.bodySeconds, "body");
            }
            read(c);
            return;
        }
        if (status != 200) {
            respond(c, status, "");
            return;
        }
        req.peer = c->address;
        const bool report = req.method == "POST" &&
                            (req.path == "/errors/errorLogger.php" || req.path.rfind("/analytics", 0) == 0);
        // Checked before any route or storage call, so a refused report costs no write.
        if (report && !reportAllowed(c->address, std::chrono::steady_clock::now())) {
            logs_.log("rate " + c->address, "http reports from " + c->address + " over their rate; refused");
            respond(c, 429, "");
            return;
        }
        auto a = answer(req);
        // No further read follows, so bytes after the first request are dropped with the
        // connection.
        respond(c, a.status, a.body, a.contentType);
    };
    if (c->tls)
        c->tls->async_read_some(asio::buffer(c->buffer), std::move(onRead));
    else
        c->socket.async_read_some(asio::buffer(c->buffer), std::move(onRead));
}

// Keeps the content type a route handler chose. handle passes on only status and body, so its
// answers go out with the default type of HttpAnswer.
HttpAnswer HttpFront::answer(const HttpRequest& req) {
    for (const auto& [prefix, handler] : routes_) {
        if (req.path.rfind(prefix, 0) == 0) return handler(req);
    }
    auto [status, body] = handle(req);
    return {status, std::move(body)};
}

std::pair<int, std::string> HttpFront::handle(const HttpRequest& req) {
    // Coming from answer, the request has already missed these prefixes; the loop gives a direct
    // call of handle the same routing.
    for (const auto& [prefix, handler] : routes_) {
        if (req.path.rfind(prefix, 0) == 0) {
            auto a = handler(req);
            return {a.status, std::move(a.body)};
        }
    }
    if (req.path == "/errors/errorLogger.php") {
        if (req.method != "POST") return {405, ""};
        try {
            // A failed store is only logged and the app still gets 200.
            storage_.addErrorReport(clock_(), "app", req.body);
        } catch (const StorageError& e) {
            std::cerr << "king-server: could not store an error report: " << e.what() << "\n";
        }
        std::cerr << "king-server: error report received (" << req.body.size() << " bytes)\n";
        return {200, ""};
    }
    if (req.path.rfind("/analytics", 0) == 0) {
        if (req.method != "POST") return {405, ""};
        // Counts each POST under the prefix, even one whose path then gets 404.
        ++analyticsPosts_;
        if (req.path != Analytics::kPath) return {404, ""};
        return analytics_.handle(req);
    }
    if (req.path == "/health") return {200, "ok\n"};
    return {404, ""};
}

void HttpFront::respond(const std::shared_ptr<Connection>& c, int status, const std::string& body,
                        const std::string& contentType) {
    // Content-Length is the byte count of the body, and Connection: close tells the client not to
    // send another request here.
    c->answer = "HTTP/1.1 " + std::to_string(status) + " " + reasonOf(status) +
                "\r\nContent-Type: " + contentType +
                "\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    // The connection ends whether or not the write succeeded. The deadline armed last still runs
    // meanwhile, so a peer that does not take its answer is cut off too.
    auto done = [this, c](const asio::error_code&, std::size_t) { end(c); };
    if (c->tls)
        asio::async_write(*c->tls, asio::buffer(c->answer), std::move(done));
    else
        asio::async_write(c->socket, asio::buffer(c->answer), std::move(done));
}

}  // namespace server
