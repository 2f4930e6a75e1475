// HTTP tunnelling for clients that cannot keep a socket to the game server: the same frames as on
// the socket, carried in POST bodies on the HTTP front. Each tunnel session is a session of the
// zone like a socket connection; what the zone sends waits in the session until the client polls.
//
//   POST /tunnel/open                       -> 200, body: the session token (32 hex characters)
//   POST /tunnel/exchange  token + frames   -> 200, body: the frames queued for the client
//   POST /tunnel/close     token            -> 200
//
// An unknown or ended token gets 404; the client takes that as the connection lost.
#pragma once

#include <asio.hpp>
#include <chrono>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include "server/HttpFront.h"
#include "server/Network.h"
#include "server/Settings.h"

namespace server {

class Tunnel {
public:
    static constexpr const char* kPrefix = "/tunnel/";
    static constexpr std::size_t kTokenLength = 32;

    Tunnel(asio::io_context& io, Network& network, const Settings& settings);
    ~Tunnel();
    Tunnel(const Tunnel&) = delete;
    Tunnel& operator=(const Tunnel&) = delete;

    // The HTTP front's route for everything under kPrefix.
    std::pair<int, std::string> handle(const HttpRequest& request);
    // Starts the idle check.
    void start();
    void stop();

    std::size_t sessionCount() const { return sessions_.size(); }
    // Ends every session that no request reached within the idle timeout before `now`.
    void expireIdle(std::chrono::steady_clock::time_point now);

private:
    class Session;
    friend class Session;

    std::pair<int, std::string> open(const std::string& address);
    std::pair<int, std::string> exchange(const std::string& body);
    std::pair<int, std::string> closeByClient(const std::string& body);
    std::shared_ptr<Session> find(const std::string& body);
    void end(const std::shared_ptr<Session>& session, const std::string& reason);
    void scheduleIdleCheck();

    Network& network_;
    const Settings& settings_;
    asio::steady_timer idleTimer_;
    // By token. The token is a bearer credential: it never reaches the log.
    std::unordered_map<std::string, std::shared_ptr<Session>> sessions_;
    bool stopped_ = false;
};

}  // namespace server
