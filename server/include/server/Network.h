// The TCP front of king-server: accepts connections on the loopback address, frames bytes with
// the wire codec, hands messages to the zone and writes its replies; one io_context, one thread.
#pragma once

#include <asio.hpp>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/SessionLink.h"
#include "server/Zone.h"

namespace server {

class Network : public Transport {
public:
    Network(asio::io_context& io, const Settings& settings);
    ~Network() override;

    void attach(Zone& zone) { zone_ = &zone; }
    // Binds and starts accepting; returns the bound port (the chosen one for port 0). Throws
    // std::system_error when the address cannot be bound.
    unsigned short listen(const std::string& address, unsigned short port);
    // Starts the rooms' steady timer.
    void startTicking();
    void stop();

    void deliver(SessionId session, const net::Message& message) override;
    void close(SessionId session, const std::string& reason) override;

    std::size_t connectionCount() const { return connections_.size(); }

    // Sessions that do not come through the socket listener (the HTTP tunnel) join here: the zone
    // sees them as sessions like any other. `received` feeds it what such a link read, and
    // `linkEnded` reports the end (the zone hears of it later, never inside the call).
    SessionId openLink(std::shared_ptr<SessionLink> link);
    void received(SessionId session, const net::Message& message);
    void linkEnded(SessionId session, const std::string& reason);

    // A peer silent this long is pinged, and closed when it stays silent up to the timeout.
    static constexpr std::chrono::seconds kPingAfter{15};
    static constexpr std::chrono::seconds kIdleTimeout{45};
    // A peer that reads so slowly that this much output waits is dropped.
    static constexpr std::size_t kMaxPendingBytes = 8u << 20;

private:
    struct Connection;
    void accept();
    void read(const std::shared_ptr<Connection>& c);
    void write(const std::shared_ptr<Connection>& c);
    void finish(const std::shared_ptr<Connection>& c, const std::string& reason);
    void scheduleTick();
    void scheduleIdleCheck();

    asio::io_context& io_;
    const Settings& settings_;
    Zone* zone_ = nullptr;
    asio::ip::tcp::acceptor acceptor_;
    asio::steady_timer tickTimer_;
    asio::steady_timer idleTimer_;
    std::chrono::steady_clock::time_point lastTick_;
    std::unordered_map<SessionId, std::shared_ptr<Connection>> connections_;
    std::unordered_map<SessionId, std::shared_ptr<SessionLink>> links_;
    SessionId nextSession_ = 1;
    bool stopped_ = false;
};

}  // namespace server
