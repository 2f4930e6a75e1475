#include "server/Network.h"

#include <iostream>

namespace server {

struct Network::Connection {
    explicit Connection(asio::ip::tcp::socket s, net::CodecLimits limits)
        : socket(std::move(s)), decoder(limits) {}
    SessionId id = kNoSession;
    asio::ip::tcp::socket socket;
    net::FrameDecoder decoder;
    std::array<std::uint8_t, 16384> buffer{};
    std::deque<std::vector<std::uint8_t>> outbox;
    std::size_t pendingBytes = 0;
    bool writing = false;
    bool closing = false;  // no more reads; close once the outbox is written
    bool finished = false;
    std::chrono::steady_clock::time_point lastHeard = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point lastPing{};
};

namespace {
void log(const std::string& line) {
    std::cerr << "king-server: " << line << "\n";
}
}  // namespace

Network::Network(asio::io_context& io, const Settings& settings)
    : io_(io), settings_(settings), acceptor_(io), tickTimer_(io), idleTimer_(io) {}

Network::~Network() {
    stop();
}

unsigned short Network::listen(const std::string& address, unsigned short port) {
    asio::ip::tcp::endpoint ep(asio::ip::make_address(address), port);
    acceptor_.open(ep.protocol());
    acceptor_.set_option(asio::ip::tcp::acceptor::reuse_address(true));
    acceptor_.bind(ep);
    acceptor_.listen();
    accept();
    scheduleIdleCheck();
    return acceptor_.local_endpoint().port();
}

void Network::stop() {
    if (stopped_) return;
    stopped_ = true;
    asio::error_code ec;
    acceptor_.close(ec);
    tickTimer_.cancel();
    idleTimer_.cancel();
    for (auto& [id, c] : connections_) c->socket.close(ec);
    connections_.clear();
    links_.clear();
}

SessionId Network::openLink(std::shared_ptr<SessionLink> link) {
    const SessionId id = nextSession_++;
    links_[id] = std::move(link);
    if (zone_) zone_->onConnect(id);
    return id;
}

void Network::received(SessionId session, const net::Message& message) {
    if (zone_ && links_.count(session)) zone_->onMessage(session, message);
}

void Network::linkEnded(SessionId session, const std::string& reason) {
    if (!links_.erase(session)) return;
    if (reason != "closed by the client") log("session " + std::to_string(session) + " ended: " + reason);
    asio::post(io_, [this, session] {
        if (zone_ && !stopped_) zone_->onDisconnect(session);
    });
}

void Network::accept() {
    acceptor_.async_accept([this](const asio::error_code& ec, asio::ip::tcp::socket socket) {
        if (ec) {
            if (ec != asio::error::operation_aborted && !stopped_) {
                log("accept failed: " + ec.message());
                accept();
            }
            return;
        }
        asio::error_code ignored;
        socket.set_option(asio::ip::tcp::no_delay(true), ignored);
        net::CodecLimits limits;
        limits.maxFrameBytes = settings_.maxFrameBytes;
        auto c = std::make_shared<Connection>(std::move(socket), limits);
        c->id = nextSession_++;
        connections_[c->id] = c;
        if (zone_) zone_->onConnect(c->id);
        read(c);
        accept();
    });
}

void Network::read(const std::shared_ptr<Connection>& c) {
    c->socket.async_read_some(asio::buffer(c->buffer), [this, c](const asio::error_code& ec, std::size_t n) {
        if (c->finished || c->closing) return;
        if (ec) {
            finish(c, ec == asio::error::eof ? "closed by the client" : ec.message());
            return;
        }
        c->lastHeard = std::chrono::steady_clock::now();
        c->decoder.feed(c->buffer.data(), n);
        for (;;) {
            auto r = c->decoder.next();
            if (r.status == net::FrameDecoder::Status::NeedMore) break;
            if (r.status != net::FrameDecoder::Status::Message) {
                // A client that sends what no client of ours would send is not trusted further.
                log("session " + std::to_string(c->id) + ": malformed frame (" + r.error + "); closing");
                close(c->id, "malformed frame");
                return;
            }
            if (zone_) zone_->onMessage(c->id, r.message);
            if (c->finished || c->closing) return;
        }
        read(c);
    });
}

void Network::deliver(SessionId session, const net::Message& message) {
    if (auto link = links_.find(session); link != links_.end()) {
        // Held: delivering may end the link and erase it.
        auto keep = link->second;
        keep->deliver(message);
        return;
    }
    auto it = connections_.find(session);
    if (it == connections_.end()) return;
    auto& c = it->second;
    if (c->finished) return;
    std::vector<std::uint8_t> frame;
    std::string error;
    net::CodecLimits limits;
    limits.maxFrameBytes = settings_.maxFrameBytes;
    if (!net::encodeFrame(message, frame, &error, limits)) {
        log("cannot encode " + message.command + " for session " + std::to_string(session) + ": " + error);
        return;
    }
    c->pendingBytes += frame.size();
    c->outbox.push_back(std::move(frame));
    if (c->pendingBytes > kMaxPendingBytes) {
        log("session " + std::to_string(session) + " reads too slowly; dropping it");
        finish(c, "output backlog");
        return;
    }
    write(c);
}

void Network::write(const std::shared_ptr<Connection>& c) {
    if (c->writing || c->finished) return;
    if (c->outbox.empty()) {
        if (c->closing) finish(c, "closed by the server");
        return;
    }
    c->writing = true;
    asio::async_write(c->socket, asio::buffer(c->outbox.front()),
                      [this, c](const asio::error_code& ec, std::size_t) {
                          c->writing = false;
                          if (c->finished) return;
                          if (ec) {
                              finish(c, ec.message());
                              return;
                          }
                          c->pendingBytes -= c->outbox.front().size();
                          c->outbox.pop_front();
                          write(c);
                      });
}

void Network::close(SessionId session, const std::string& reason) {
    if (auto link = links_.find(session); link != links_.end()) {
        auto keep = link->second;
        keep->close(reason);
        return;
    }
    auto it = connections_.find(session);
    if (it == connections_.end()) return;
    auto c = it->second;
    if (c->closing || c->finished) return;
    log("session " + std::to_string(session) + ": closing (" + reason + ")");
    c->closing = true;
    write(c);
}

void Network::finish(const std::shared_ptr<Connection>& c, const std::string& reason) {
    if (c->finished) return;
    c->finished = true;
    asio::error_code ec;
    c->socket.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
    c->socket.close(ec);
    connections_.erase(c->id);
    if (reason != "closed by the client") log("session " + std::to_string(c->id) + " ended: " + reason);
    // Later, never inside a zone call that led here.
    asio::post(io_, [this, id = c->id] {
        if (zone_ && !stopped_) zone_->onDisconnect(id);
    });
}

void Network::startTicking() {
    lastTick_ = std::chrono::steady_clock::now();
    scheduleTick();
}

void Network::scheduleTick() {
    tickTimer_.expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(settings_.tickSeconds)));
    tickTimer_.async_wait([this](const asio::error_code& ec) {
        if (ec || stopped_) return;
        auto now = std::chrono::steady_clock::now();
        double seconds = std::chrono::duration<double>(now - lastTick_).count();
        lastTick_ = now;
        if (zone_) zone_->tick(seconds);
        scheduleTick();
    });
}

void Network::scheduleIdleCheck() {
    idleTimer_.expires_after(std::chrono::seconds(5));
    idleTimer_.async_wait([this](const asio::error_code& ec) {
        if (ec || stopped_) return;
        auto now = std::chrono::steady_clock::now();
        std::vector<std::shared_ptr<Connection>> idle, quiet;
        for (auto& [id, c] : connections_) {
            if (now - c->lastHeard > kIdleTimeout) {
                idle.push_back(c);
            } else if (now - c->lastHeard > kPingAfter && c->lastPing < c->lastHeard) {
                quiet.push_back(c);
            }
        }
        for (auto& c : idle) finish(c, "idle");
        // A client that only listens (a table of bots playing) has no reason to speak; ask it to.
        for (auto& c : quiet) {
            c->lastPing = now;
            net::Message ping;
            ping.kind = net::MessageKind::Ping;
            deliver(c->id, ping);
        }
        scheduleIdleCheck();
    });
}

}  // namespace server
