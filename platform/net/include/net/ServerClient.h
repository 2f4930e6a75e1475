// The app's connection to the game server: loads "server-config.xml", connects over TCP, logs in
// to a zone, sends extension requests and raises ServerEvents for everything the server sends.
// Single-threaded: nothing happens between calls to poll(), which the frame loop calls once a
// frame; every event is raised from inside poll() (or from the call that caused it).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "di/EventDispatcher.h"
#include "di/Injectable.h"
#include "net/Codec.h"
#include "net/ServerClientConfig.h"
#include "net/ServerEvents.h"
#include "net/ServerObject.h"
#include "net/Types.h"

namespace net {

class HttpTunnel;

// An extension request; a null room addresses the zone.
struct ExtensionRequest {
    std::string command;
    ServerObject params;
    std::shared_ptr<const GameRoom> room;
};

class ServerClient : public di::EventDispatcher, public di::Injectable {
public:
    // Returns the file's text, or nullopt and a reason. Gets the URL as the app asked for it.
    using Loader = std::function<std::optional<std::string>(const std::string& url, std::string& error)>;
    using LogSink = std::function<void(std::string_view line)>;
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr const char* kDefaultConfigUrl = "server-config.xml?v=2";

    explicit ServerClient(bool debug = false);
    ~ServerClient() override;
    ServerClient(const ServerClient&) = delete;
    ServerClient& operator=(const ServerClient&) = delete;

    // --- set-up
    // Default loader: reads the file from disk (relative to baseDir), without the URL's query.
    static Loader fileLoader(std::string baseDir = {});
    void setLoader(Loader loader);
    // Where traces (debug only) and warnings (always) go; default: stderr.
    void setLogSink(LogSink sink);
    void setDebug(bool on) { debug_ = on; }
    bool debug() const { return debug_; }
    void setClock(Clock clock);
    // Sends a ping after `idle` without traffic; the connection is lost when nothing arrives
    // within `timeout` after it.
    void setKeepAlive(std::chrono::milliseconds idle, std::chrono::milliseconds timeout);
    void setLimits(CodecLimits limits);

    // Loads the configuration through the loader, raises CONFIG_LOAD_SUCCESS or
    // CONFIG_LOAD_FAILURE, and after a success connects by itself. The config's debug setting
    // replaces the constructor's.
    void loadConfig(const std::string& url = kDefaultConfigUrl);
    void setConfig(const ServerClientConfig& config) { config_ = config; }
    const ServerClientConfig& config() const { return config_; }
    bool configLoaded() const { return configLoaded_; }

    // --- connection
    // Connects to the configured host and port. Does nothing while connected or connecting. When
    // the socket connection fails and the configuration's useTunnel is on, the same session is
    // carried over HTTP to httpPort instead; the events are the same either way.
    void connect();
    void connect(const std::string& host, std::uint16_t port);
    // Closes the connection (CONNECTION_LOST with reason "manual"); a pending attempt is abandoned
    // (CONNECTION with success false).
    void disconnect();
    bool isConnected() const { return state_ == State::Connected; }
    bool isConnecting() const { return state_ == State::Connecting; }
    // True while the connection (or the attempt) goes through the HTTP tunnel.
    bool tunnelled() const { return tunnel_ != nullptr; }
    // Runs whatever the socket has ready and the keep-alive check; returns the number of I/O
    // handlers run.
    std::size_t poll();

    // --- zone
    void login(const std::string& userName, const std::string& password, const std::string& zone,
               const ServerObject& params = {});
    // Leaves the zone; the connection stays.
    void logout();
    // The zone logged in to, or "" when not logged in.
    const std::string& currentZone() const { return zone_; }
    // The logged-in user, or null.
    const ServerUser* mySelf() const { return mySelf_ ? &*mySelf_ : nullptr; }

    // --- requests
    void send(const ExtensionRequest& request);
    void leaveRoom(const GameRoom& room);
    // To `room`, or to the last joined room when null; dropped with a warning when there is none.
    void sendPublicMessage(const std::string& text, const ServerObject& params = {},
                           std::shared_ptr<const GameRoom> room = nullptr);

    // --- rooms and buddies
    std::shared_ptr<GameRoom> lastJoinedRoom() const { return lastJoinedRoom_; }
    const std::vector<std::shared_ptr<GameRoom>>& joinedRooms() const { return joinedRooms_; }
    std::shared_ptr<GameRoom> getRoomById(std::int32_t id) const;
    const std::vector<ServerBuddy>& buddyList() const { return buddies_; }
    const ServerBuddy* getBuddyByName(std::string_view name) const;

    // Keys whose values never appear in a trace.
    static bool isSecretKey(std::string_view key);
    // A copy with every secret value (at any depth) replaced by "<redacted>".
    static ServerObject redacted(const ServerObject& obj);

private:
    enum class State { Disconnected, Connecting, Connected };
    struct Io;

    void sendMessage(Message msg);
    void startRead();
    void startWrite();
    void onConnected();
    void onConnectFailed(const std::string& why);
    void openTunnel(const std::string& socketError);
    void retireTunnel();
    // Decodes what arrived and handles each message; false when this connection is over.
    bool feed(const std::uint8_t* data, std::size_t size);
    void lose(const std::string& reason, const std::string& detail);
    void closeSocket();
    void resetSession();
    void handle(Message& msg);
    void checkKeepAlive();

    void trace(const std::string& line);
    void warn(const std::string& line);

    std::unique_ptr<Io> io_;
    std::unique_ptr<HttpTunnel> tunnel_;
    // Tunnels that still tell the server they are done.
    std::vector<std::unique_ptr<HttpTunnel>> retiredTunnels_;
    std::string host_;
    Loader loader_;
    LogSink log_;
    Clock clock_;
    ServerClientConfig config_;
    bool configLoaded_ = false;
    bool debug_;
    CodecLimits limits_;
    State state_ = State::Disconnected;
    std::uint64_t generation_ = 0;

    std::chrono::milliseconds keepAliveIdle_{15000};
    std::chrono::milliseconds keepAliveTimeout_{15000};
    std::chrono::steady_clock::time_point lastReceived_{};
    std::optional<std::chrono::steady_clock::time_point> pingSentAt_;

    std::string zone_;
    std::string pendingZone_;
    std::optional<ServerUser> mySelf_;
    std::shared_ptr<GameRoom> lastJoinedRoom_;
    std::vector<std::shared_ptr<GameRoom>> joinedRooms_;
    std::vector<ServerBuddy> buddies_;
};

}  // namespace net
