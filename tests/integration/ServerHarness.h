// Starts the real king-server on a free loopback port with a temporary database, and a small
// blocking client over the wire codec to talk to it.
#pragma once

#include <unistd.h>

#include <asio.hpp>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/Codec.h"

namespace itest {

class ServerProcess {
public:
    // Extra arguments are appended to --port 0 --http-port 0 --https-port 0 --db DIR/king.db.
    explicit ServerProcess(std::vector<std::string> extraArgs = {});
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    unsigned short port() const { return port_; }
    int pid() const { return pid_; }
    unsigned short httpPort() const { return httpPort_; }
    unsigned short httpsPort() const { return httpsPort_; }  // 0: the server runs without https
    const std::filesystem::path& dir() const { return dir_; }
    std::string databasePath() const { return (dir_ / "king.db").string(); }
    std::string log() const;  // what the server wrote to stderr so far
    void stop();
    // SIGKILL: the server gets no chance to finish anything (a crash, a power cut).
    void kill();

private:
    void end(int signal);
    std::filesystem::path dir_;
    int pid_ = -1;
    unsigned short port_ = 0;
    unsigned short httpPort_ = 0;
    unsigned short httpsPort_ = 0;
};

class TestClient {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kWait{5000};

    explicit TestClient(unsigned short port);

    void send(const net::Message& m);
    void sendRaw(const std::vector<std::uint8_t>& bytes);
    void zone(const std::string& command, net::ServerObject params = {});
    void room(int roomId, const std::string& command, net::ServerObject params = {});

    // The first message (received before or within the wait) that matches; it is taken out.
    std::optional<net::Message> waitFor(const std::function<bool(const net::Message&)>& match,
                                        std::chrono::milliseconds wait = kWait);
    std::optional<net::Message> waitFor(net::MessageKind kind, const std::string& command = "",
                                        std::chrono::milliseconds wait = kWait);
    std::optional<net::Message> reply(const std::string& command, std::chrono::milliseconds wait = kWait) {
        return waitFor(net::MessageKind::Response, command, wait);
    }
    // Whether such a message arrives within a short while (for things that must not come).
    bool arrives(net::MessageKind kind, const std::string& command = "",
                 std::chrono::milliseconds wait = std::chrono::milliseconds(300)) {
        return waitFor(kind, command, wait).has_value();
    }

    // Logs in and returns the login reply's data; empty when the login failed.
    std::optional<net::ServerObject> login(const std::string& deviceId = "", const std::string& token = "",
                                           const std::string& zone = "King");
    // True once the server has closed the connection (waits up to `wait`).
    bool closedByServer(std::chrono::milliseconds wait = kWait);
    bool open() const { return open_; }

private:
    bool pump(Clock::time_point deadline);

    asio::io_context io_;
    asio::ip::tcp::socket socket_;
    net::FrameDecoder decoder_;
    std::deque<net::Message> inbox_;
    std::array<std::uint8_t, 16384> buffer_{};
    bool open_ = true;
};

// Money as the server stores it, read from its database; -1 when the account is not there.
int storedMoney(const ServerProcess& server, int accountId);
// The first column of the first row of a query with one integer parameter (for instance
// "SELECT stake FROM accounts WHERE id = ?"); -1 when there is no row.
std::int64_t storedNumber(const ServerProcess& server, const std::string& sql, std::int64_t param = 0);
// Runs SQL against the server's database as another process (an operator's tool) beside the
// server; false when it failed.
bool writeBeside(const ServerProcess& server, const std::string& sql);

// A server started with the given settings (JSON written to a file of its own).
struct LimitedServer {
    explicit LimitedServer(const std::string& json, std::vector<std::string> extra = {}) {
        static int counter = 0;
        path = std::filesystem::temp_directory_path() /
               ("king-limits-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".json");
        std::ofstream(path) << json;
        std::vector<std::string> args = {"--settings", path.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        server = std::make_unique<ServerProcess>(args);
    }
    ~LimitedServer() {
        server.reset();
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
    ServerProcess& operator*() { return *server; }
    ServerProcess* operator->() { return server.get(); }
    std::filesystem::path path;
    std::unique_ptr<ServerProcess> server;
};

}  // namespace itest
