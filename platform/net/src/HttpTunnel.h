// The ServerClient's way to the server when the socket connection fails: the same frames, carried
// in POST requests to the server's HTTP front (libcurl multi, driven from the frame loop). One
// request is in flight at a time, so frames keep their order both ways; with nothing to send the
// tunnel asks for what the server has queued every polling period.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace net {

class HttpTunnel {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    struct Handlers {
        std::function<void()> opened;
        std::function<void(const std::string& why)> openFailed;
        // Every answer of the server, also an empty one: it proves the server is there.
        std::function<void(const std::uint8_t* data, std::size_t size)> received;
        std::function<void(const std::string& why)> lost;
    };

    // Request bodies stay below the server's body limit; the byte stream is cut anywhere, since
    // the server reassembles frames per session.
    static constexpr std::size_t kMaxRequestBytes = 60 * 1024;

    HttpTunnel(std::string host, std::uint16_t port, std::chrono::milliseconds pollingRate,
               Handlers handlers);
    ~HttpTunnel();
    HttpTunnel(const HttpTunnel&) = delete;
    HttpTunnel& operator=(const HttpTunnel&) = delete;

    void open();
    // Frames for the server; they leave with the next request.
    void send(const std::vector<std::uint8_t>& frames);
    // Tells the server the session is over (best effort) and raises nothing more.
    void close();
    // True while a close request is still on its way.
    bool closing() const;
    // Runs the transfers and starts the next request when it is due. A handler may destroy the
    // tunnel; nothing touches it after a handler returns.
    void poll(TimePoint now);

private:
    enum class State { Idle, Opening, Open, Closing, Done };
    struct Transfer;

    void start(const std::string& what, std::string body);
    void finished(long status, const std::string& error, std::string answer, TimePoint now);

    std::string base_;
    bool loopback_;
    std::chrono::milliseconds pollingRate_;
    Handlers handlers_;
    State state_ = State::Idle;
    std::string token_;
    std::string outbox_;
    TimePoint nextPoll_{};
    void* multi_ = nullptr;
    std::unique_ptr<Transfer> transfer_;
};

}  // namespace net
