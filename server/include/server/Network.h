// The TCP front of king-server: accepts connections on the loopback address, frames bytes with
// the wire codec, hands messages to the zone and writes its replies; one io_context, one thread.
// Every peer is bounded before and after its login: connections in all and per address, frame
// size and time to complete a frame, a login deadline, and the output it lets wait.
#pragma once

#include <asio.hpp>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/LogLimiter.h"
#include "server/SessionLink.h"
#include "server/Zone.h"

namespace server {

class Network : public Transport {
public:
    using Clock = std::chrono::steady_clock;

    // What one peer's unfinished input costs and when its deadlines fall. Socket connections and
    // the tunnel's sessions keep one each, so both are held to the same rules.
    struct PeerInput {
        std::size_t counted = 0;  // of its decoder's memory, in the total
        bool partialFrame = false;
        bool seenLoggedIn = false;  // the login deadline is for peers that never logged in
        Clock::time_point connectedAt = Clock::now();
        Clock::time_point frameStartedAt{};
    };
    enum class InputCheck { Fine, FrameTooLargeBeforeLogin, TotalPassed };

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
    std::size_t pendingBytes() const { return totalPending_; }

    // Sessions that do not come through the socket listener (the HTTP tunnel) join here: the zone
    // sees them as sessions like any other. `received` feeds it what such a link read, and
    // `linkEnded` reports the end (the zone hears of it later, never inside the call).
    // `address` is the peer's, as the zone counts new guests by it.
    SessionId openLink(std::shared_ptr<SessionLink> link, const std::string& address = "");
    void received(SessionId session, const net::Message& message);
    // An empty reason: the link has said why already.
    void linkEnded(SessionId session, const std::string& reason);

    // After a peer's decoder gave out every complete message: counts the memory it holds in
    // `maxBufferedInputTotal` and checks what it holds unfinished against the limits; a refusal
    // is logged here, and the caller ends the peer.
    InputCheck admitInput(SessionId session, PeerInput& peer, const net::FrameDecoder& decoder,
                          bool completed, Clock::time_point now);
    // At the peer's end: its bytes leave the total.
    void releaseInput(PeerInput& peer);
    // The deadline the peer has passed ("a frame left unfinished", "no login in time"), or nullptr.
    const char* overdue(SessionId session, PeerInput& peer, Clock::time_point now) const;
    // How often deadlines are looked at: often enough to keep the shortest to a quarter of itself.
    double deadlineCheckSeconds() const;
    std::size_t bufferedInput() const { return totalInput_; }

    // A peer silent this long is pinged, and closed when it stays silent up to the timeout.
    static constexpr std::chrono::seconds kPingAfter{15};
    static constexpr std::chrono::seconds kIdleTimeout{45};

private:
    struct Connection;
    void accept();
    void refuse(asio::ip::tcp::socket& socket, const std::string& why);
    void read(const std::shared_ptr<Connection>& c);
    void received(const std::shared_ptr<Connection>& c);
    void write(const std::shared_ptr<Connection>& c);
    // Ends the connection at once; its removal waits for reap(). `logIt` false: the caller has said why.
    void finish(const std::shared_ptr<Connection>& c, const std::string& reason, bool logIt = true);
    void reap();
    void scheduleTick();
    void tickSlice(double seconds, int fromRoom);
    void scheduleHousekeeping();
    void housekeeping();

    asio::io_context& io_;
    const Settings& settings_;
    Zone* zone_ = nullptr;
    asio::ip::tcp::acceptor acceptor_;
    asio::steady_timer acceptTimer_;
    asio::steady_timer tickTimer_;
    asio::steady_timer houseTimer_;
    Clock::time_point lastTick_;
    // Finished connections stay here until reap() runs after the current handler, so nothing that
    // is still iterating (a delivery to a room, a read loop) ever holds a freed one.
    std::unordered_map<SessionId, std::shared_ptr<Connection>> connections_;
    std::vector<SessionId> finished_;
    bool reapPosted_ = false;
    std::unordered_map<std::string, int> perAddress_;
    std::size_t totalPending_ = 0;
    std::size_t totalInput_ = 0;  // memory of the input decoders of all sockets and links
    // Shared by all connections for the rest of a read that filled a connection's own small buffer,
    // so an idle socket costs little.
    std::vector<std::uint8_t> readBuffer_;
    LogLimiter logs_;
    std::unordered_map<SessionId, std::shared_ptr<SessionLink>> links_;
    SessionId nextSession_ = 1;
    bool stopped_ = false;
};

}  // namespace server
