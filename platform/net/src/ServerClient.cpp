/*
 * Keeps one session with a game server over TCP, or through an HTTP tunnel when the socket cannot
 * connect, and turns incoming frames into events. The owner calls poll() regularly; it runs the
 * socket handlers, the tunnels and the keep-alive check. Bytes from either transport pass through
 * feed() and the decoder to handle(), which updates the session and then dispatches an event,
 * while sendMessage() encodes into one queue that the active transport drains. Callbacks carry the
 * value of generation_ they were started under and do nothing once connect(), disconnect() or
 * lose() has raised it.
 */
#include "net/ServerClient.h"

#include <algorithm>
#include <array>
#include <asio.hpp>
#include <fstream>
#include <iostream>
#include <sstream>

#include "HttpTunnel.h"
#include "net/TypedJson.h"

namespace net {

namespace {

constexpr const char* kRedacted = "<redacted>";

// Declared ahead because redactedValue() and redactedArray() call each other for nested arrays.
ServerArray redactedArray(const ServerArray& arr);

// Rebuilds containers so that a secret key is masked at whatever depth it sits: in {"params":
// {"password": "x"}} the outer value is an object, so redacted() runs again on it and masks the
// inner entry. Other values are returned as they are.
Value redactedValue(const Value& v) {
    if (const auto* o = v.as<ServerObject>()) return Value(ServerClient::redacted(*o));
    if (const auto* a = v.as<ServerArray>()) return Value(redactedArray(*a));
    return v;
}

ServerArray redactedArray(const ServerArray& arr) {
    ServerArray out;
    out.reserve(arr.size());
    for (const auto& v : arr) out.add(redactedValue(v));
    return out;
}

}  // namespace

// ctx has to stay the first member: resolver and socket are constructed from it, and members are
// destroyed in reverse order, so it outlives them. The two output buffers are separate because
// asio reads from outWriting until the write completes, while new frames may be added to outQueue
// meanwhile.
struct ServerClient::Io {
    asio::io_context ctx;
    asio::ip::tcp::resolver resolver{ctx};
    asio::ip::tcp::socket socket{ctx};
    FrameDecoder decoder;
    std::array<std::uint8_t, 64 * 1024> readBuf{};
    std::vector<std::uint8_t> outQueue;    // frames waiting for the socket
    std::vector<std::uint8_t> outWriting;  // the frames of the write in flight
    bool writing = false;
};

// Loader, log sink and clock get working defaults here, and the setters never store an empty
// function, so the rest of the class calls them without a check.
ServerClient::ServerClient(bool debug)
    : io_(std::make_unique<Io>()),
      loader_(fileLoader()),
      log_([](std::string_view line) { std::cerr << "[net] " << line << '\n'; }),
      clock_([] { return std::chrono::steady_clock::now(); }),
      debug_(debug) {}

ServerClient::~ServerClient() {
    // Pending handlers are destroyed with the io_context without running.
    closeSocket();
    // Dropped rather than retired: no further poll() will come to carry a close request through.
    tunnel_.reset();
}

// With baseDir "data", a stripped path "a.xml" opens "data/a.xml"; with an empty baseDir the path
// is used as given. An empty file gives an empty string, which is a successful load; only a file
// that cannot be opened gives nullopt and an error text.
ServerClient::Loader ServerClient::fileLoader(std::string baseDir) {
    return [baseDir = std::move(baseDir)](const std::string& url,
                                          std::string& error) -> std::optional<std::string> {
        std::string path = stripUrlQuery(url);
        if (!baseDir.empty()) path = baseDir + "/" + path;
        // Binary mode hands the bytes over unchanged on platforms that would otherwise translate
        // line ends.
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            error = "cannot open " + path;
            return std::nullopt;
        }
        std::ostringstream ss;
        ss << in.rdbuf();
        return ss.str();
    };
}

// An empty loader brings the file loader back, unlike the two setters below, which ignore an empty
// function and keep the present one.
void ServerClient::setLoader(Loader loader) {
    loader_ = loader ? std::move(loader) : fileLoader();
}
void ServerClient::setLogSink(LogSink sink) {
    if (sink) log_ = std::move(sink);
}
// Time points already taken are not converted, so a clock set during a connection is compared with
// readings of the one before it.
void ServerClient::setClock(Clock clock) {
    if (clock) clock_ = std::move(clock);
}
void ServerClient::setKeepAlive(std::chrono::milliseconds idle, std::chrono::milliseconds timeout) {
    keepAliveIdle_ = idle;
    keepAliveTimeout_ = timeout;
}
// The encoder uses the new limits from the next message on, but the decoder is given them only
// when connect() builds a new one.
void ServerClient::setLimits(CodecLimits limits) {
    limits_ = limits;
}

void ServerClient::trace(const std::string& line) {
    if (debug_) log_(line);
}
void ServerClient::warn(const std::string& line) {
    log_(line);
}

// The list that decides what traces mask. A message field that must not show up in the log has to
// be added here.
bool ServerClient::isSecretKey(std::string_view key) {
    return key == "fbToken" || key == "deviceId" || key == "password" || key == "token";
}

// Works on a copy, so the message that is sent or handled keeps its real values. A secret entry
// becomes the placeholder string whatever type it had, and the key itself stays visible.
ServerObject ServerClient::redacted(const ServerObject& obj) {
    ServerObject out;
    out.reserve(obj.size());
    for (const auto& e : obj) {
        if (isSecretKey(e.key))
            out.putUtfString(e.key, kRedacted);
        else
            out.put(e.key, redactedValue(e.value));
    }
    return out;
}

// --- configuration --------------------------------------------------------------------------

void ServerClient::loadConfig(const std::string& url) {
    std::string error;
    std::optional<std::string> text;
    // The loader may be supplied by the caller, so a standard exception from it is turned into the
    // same failure event as a returned error.
    try {
        text = loader_(url, error);
    } catch (const std::exception& e) {
        error = e.what();
    }
    std::optional<ServerClientConfig> cfg;
    std::vector<std::string> warnings;
    if (text) cfg = parseServerClientConfig(*text, &error, &warnings);
    if (!cfg) {
        warn("configuration " + url + " failed: " + error);
        // config_ has not been touched at this point, so after a failed load the previous
        // configuration stays in force and travels with the event.
        ConfigEvent ev(ServerEvent::CONFIG_LOAD_FAILURE, config_, error);
        dispatchEvent(ev);
        return;
    }
    for (const auto& w : warnings) warn("configuration " + url + ": " + w);
    config_ = *cfg;
    configLoaded_ = true;
    // From here on the configuration decides about tracing and overrides the constructor's
    // argument.
    debug_ = config_.debug;
    trace("configuration loaded: " + config_.ip + ":" + std::to_string(config_.port) + " zone " +
          config_.zone);
    ConfigEvent ev(ServerEvent::CONFIG_LOAD_SUCCESS, config_);
    dispatchEvent(ev);
    // Does nothing if a listener of the success event has already started a connection, since
    // connect() acts only when disconnected.
    connect();
}

// --- connection -----------------------------------------------------------------------------

void ServerClient::connect() {
    connect(config_.ip, config_.port);
}

// Resolves the host, then tries the resolved endpoints in turn until one accepts. Both steps only
// start here; their handlers run in later poll() calls. A call while connecting or connected is
// ignored.
void ServerClient::connect(const std::string& host, std::uint16_t port) {
    if (state_ != State::Disconnected) return;
    state_ = State::Connecting;
    // If this attempt gets number 4 and disconnect() raises the counter to 5, the handlers holding
    // 4 return at their first line, even when they were already queued with a success.
    const std::uint64_t gen = ++generation_;
    // Leftovers of the previous connection would corrupt the new stream: half a frame in the
    // decoder would be joined to the first bytes received, and old output would go to the new
    // server.
    io_->decoder = FrameDecoder(limits_);
    io_->outQueue.clear();
    io_->outWriting.clear();
    io_->writing = false;
    host_ = host;
    trace("connecting to " + host + ":" + std::to_string(port));
    io_->resolver.async_resolve(
        host, std::to_string(port),
        [this, gen](const asio::error_code& ec, asio::ip::tcp::resolver::results_type results) {
            if (gen != generation_) return;
            if (ec) {
                onConnectFailed("cannot resolve host: " + ec.message());
                return;
            }
            asio::async_connect(io_->socket, results,
                                [this, gen](const asio::error_code& ec2, const asio::ip::tcp::endpoint&) {
                                    if (gen != generation_) return;
                                    if (ec2) {
                                        onConnectFailed(ec2.message());
                                        return;
                                    }
                                    onConnected();
                                });
        });
}

// Reached from both transports; tunnel_ being set tells which one succeeded. The state changes
// before the event is dispatched, so a listener can log in from within it.
void ServerClient::onConnected() {
    state_ = State::Connected;
    // Starts the idle period now; otherwise the time of the previous connection's last data would
    // count and could trigger a ping at once.
    lastReceived_ = clock_();
    pingSentAt_.reset();
    if (tunnel_) {
        trace("connected through the HTTP tunnel");
        tunnel_->send(io_->outQueue);
        io_->outQueue.clear();
    } else {
        asio::error_code ignored;
        // Turns off Nagle's algorithm so that small frames are not held back to be merged. A
        // failure to set it is ignored, as the connection works without it.
        io_->socket.set_option(asio::ip::tcp::no_delay(true), ignored);
        trace("connected");
        startRead();
        // Requests queued while connecting (none normally) go out now.
        if (!io_->outQueue.empty()) startWrite();
    }
    ConnectionEvent ev(true);
    dispatchEvent(ev);
}

// May run twice for one attempt. The first time, with the tunnel enabled and tunnel_ still null,
// it opens the tunnel and the state stays Connecting, with no event raised. When the tunnel fails
// too, tunnel_ is set, so the attempt ends here and the listener gets one event that names both
// errors.
void ServerClient::onConnectFailed(const std::string& why) {
    closeSocket();
    if (config_.useTunnel && !tunnel_) {
        openTunnel(why);
        return;
    }
    retireTunnel();
    state_ = State::Disconnected;
    io_->outQueue.clear();
    warn("connection failed: " + why);
    ConnectionEvent ev(false, why);
    dispatchEvent(ev);
}

void ServerClient::openTunnel(const std::string& socketError) {
    trace("socket connection failed (" + socketError + "); trying the HTTP tunnel on port " +
          std::to_string(config_.httpPort));
    // The tunnel belongs to the same attempt as the failed socket, so the generation is read, not
    // raised; disconnect() then cancels either in the same way.
    const std::uint64_t gen = generation_;
    HttpTunnel::Handlers h;
    h.opened = [this, gen] {
        if (gen == generation_) onConnected();
    };
    h.openFailed = [this, gen, socketError](const std::string& why) {
        if (gen == generation_) onConnectFailed(socketError + "; HTTP tunnel: " + why);
    };
    h.received = [this, gen](const std::uint8_t* data, std::size_t size) {
        if (gen != generation_) return;
        // Even an empty answer counts as a sign of life here, so the tunnel's regular polling also
        // holds off the keep-alive ping.
        lastReceived_ = clock_();
        pingSentAt_.reset();
        feed(data, size);
    };
    h.lost = [this, gen](const std::string& why) {
        if (gen == generation_) lose("remote", why);
    };
    // A configured rate of 0 or less is raised to 1 ms.
    tunnel_ = std::make_unique<HttpTunnel>(host_, config_.httpPort,
                                           std::chrono::milliseconds(std::max(1, config_.tunnelPollingRate)),
                                           std::move(h));
    tunnel_->open();
}

void ServerClient::retireTunnel() {
    if (!tunnel_) return;
    tunnel_->close();
    // Kept until its close request is done, and at least until the next poll: one of its handlers
    // may be what is running now.
    retiredTunnels_.push_back(std::move(tunnel_));
}

// Uses the error_code overloads, so that shutting down a socket that never got connected does not
// throw. Cancelled operations still call their handlers later with an error; callers that abandon
// a connection raise generation_ first so that those calls are ignored.
void ServerClient::closeSocket() {
    asio::error_code ignored;
    io_->resolver.cancel();
    if (io_->socket.is_open()) {
        io_->socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
        io_->socket.close(ignored);
    }
}

void ServerClient::resetSession() {
    zone_.clear();
    pendingZone_.clear();
    mySelf_.reset();
    lastJoinedRoom_.reset();
    joinedRooms_.clear();
    buddies_.clear();
    pingSentAt_.reset();
}

// An attempt that is still under way ends with a failed ConnectionEvent, an established connection
// with a ConnectionLostEvent through lose().
void ServerClient::disconnect() {
    if (state_ == State::Disconnected) return;
    if (state_ == State::Connecting) {
        ++generation_;
        closeSocket();
        retireTunnel();
        state_ = State::Disconnected;
        ConnectionEvent ev(false, "connection attempt abandoned");
        dispatchEvent(ev);
        return;
    }
    lose("manual", {});
}

// The single way out of the Connected state. The state check makes a second call harmless, for
// instance when a read and a write fail together. The event comes last, when the client is already
// disconnected and cleared, so a listener may call connect() from it.
void ServerClient::lose(const std::string& reason, const std::string& detail) {
    if (state_ != State::Connected) return;
    ++generation_;
    closeSocket();
    retireTunnel();
    state_ = State::Disconnected;
    resetSession();
    io_->outQueue.clear();
    io_->outWriting.clear();
    io_->writing = false;
    // A broken stream was already logged where it was found.
    if (reason != "manual" && reason != "protocol") {
        warn("connection lost: " + reason + (detail.empty() ? "" : " (" + detail + ")"));
    }
    ConnectionLostEvent ev(reason, detail);
    dispatchEvent(ev);
}

std::size_t ServerClient::poll() {
    // An io_context that has run out of work counts as stopped, and its poll() would then return
    // at once without running anything started since.
    if (io_->ctx.stopped()) io_->ctx.restart();
    std::size_t n = io_->ctx.poll();
    const auto now = clock_();
    // Retired tunnels are driven before the active one because a handler of the active tunnel can
    // end in retireTunnel(), which adds to this vector and must not do so while it is being
    // walked.
    std::erase_if(retiredTunnels_, [&](const auto& t) {
        if (!t->closing()) return true;
        t->poll(now);
        return false;
    });
    if (tunnel_) tunnel_->poll(now);
    // Comes after the transports, so data that arrived since the last call resets the timers
    // before they are judged. Otherwise a long pause between two calls could look like a dead
    // server.
    checkKeepAlive();
    // Counts the io_context handlers only; work done by tunnels is not included.
    return n;
}

// With an idle time of 10 s and a timeout of 5 s, data last seen at 0 s leads to a ping at the
// first poll from 10 s on, and to a loss at the first poll from 15 s on. Data received at 12 s
// clears pingSentAt_, and the next ping is due at 22 s. While a ping is outstanding no second one
// is sent.
void ServerClient::checkKeepAlive() {
    if (state_ != State::Connected) return;
    auto now = clock_();
    if (pingSentAt_) {
        if (now - *pingSentAt_ >= keepAliveTimeout_) lose("idle", "no answer to the keep-alive ping");
        return;
    }
    if (now - lastReceived_ >= keepAliveIdle_) {
        pingSentAt_ = now;
        sendMessage(Message{MessageKind::Ping, {}, std::nullopt, {}});
    }
}

// --- I/O ------------------------------------------------------------------------------------

void ServerClient::startRead() {
    const std::uint64_t gen = generation_;
    io_->socket.async_read_some(asio::buffer(io_->readBuf),
                                [this, gen](const asio::error_code& ec, std::size_t n) {
                                    if (gen != generation_) return;
                                    if (ec) {
                                        if (ec == asio::error::eof || ec == asio::error::connection_reset)
                                            lose("remote", ec.message());
                                        else
                                            lose("error", ec.message());
                                        return;
                                    }
                                    lastReceived_ = clock_();
                                    pingSentAt_.reset();
                                    if (feed(io_->readBuf.data(), n)) startRead();
                                });
}

// One chunk may hold several frames or only part of one, so the loop runs until the decoder asks
// for more. A malformed message costs only itself, because the frame borders are still known;
// broken framing ends the connection. Returns false when the connection the bytes came from is
// gone, and the caller must then not read on.
bool ServerClient::feed(const std::uint8_t* data, std::size_t size) {
    const std::uint64_t gen = generation_;
    io_->decoder.feed(data, size);
    for (;;) {
        auto res = io_->decoder.next();
        if (res.status == FrameDecoder::Status::NeedMore) return true;
        if (res.status == FrameDecoder::Status::BadMessage) {
            warn("dropped a malformed message: " + res.error);
            continue;
        }
        if (res.status == FrameDecoder::Status::BrokenFraming) {
            warn("closing the connection: " + res.error);
            lose("protocol", res.error);
            return false;
        }
        handle(res.message);
        // A listener may have disconnected (and even reconnected) this client.
        if (gen != generation_) return false;
    }
}

// While connecting, a message is encoded and stays in outQueue until onConnected() sends it. When
// disconnected, or when encoding fails, it is logged and dropped without an event.
void ServerClient::sendMessage(Message msg) {
    if (state_ == State::Disconnected) {
        warn(std::string("not connected: ") + kindName(msg.kind) + " " + msg.command + " not sent");
        return;
    }
    std::string error;
    // Encoded before tracing, so the trace shows only messages that were really queued.
    if (!encodeFrame(msg, io_->outQueue, &error, limits_)) {
        warn(std::string("cannot send ") + kindName(msg.kind) + " " + msg.command + ": " + error);
        return;
    }
    if (debug_ && msg.kind != MessageKind::Ping && msg.kind != MessageKind::Pong) {
        Message shown = msg;
        shown.params = redacted(msg.params);
        trace("-> " + toTypedJson(shown));
    }
    if (state_ != State::Connected) return;
    if (tunnel_) {
        tunnel_->send(io_->outQueue);
        io_->outQueue.clear();
    } else {
        startWrite();
    }
}

// Does nothing while a write is in flight: overlapping async_write calls could interleave their
// bytes. Frames queued meanwhile leave together in the next write, which the completion handler
// starts.
void ServerClient::startWrite() {
    if (io_->writing || io_->outQueue.empty()) return;
    io_->writing = true;
    // Swapping hands the frames over without copying and lets both vectors keep reusing their
    // memory.
    std::swap(io_->outWriting, io_->outQueue);
    io_->outQueue.clear();
    const std::uint64_t gen = generation_;
    asio::async_write(io_->socket, asio::buffer(io_->outWriting),
                      [this, gen](const asio::error_code& ec, std::size_t) {
                          if (gen != generation_) return;
                          io_->writing = false;
                          io_->outWriting.clear();
                          if (ec) {
                              lose("error", ec.message());
                              return;
                          }
                          startWrite();
                      });
}

// --- requests -------------------------------------------------------------------------------

void ServerClient::login(const std::string& userName, const std::string& password, const std::string& zone,
                         const ServerObject& params) {
    if (state_ != State::Connected) {
        // Raised so that a caller waiting for the answer is not left waiting for ever.
        warn("login to " + zone + " while not connected");
        LoginErrorEvent ev("You are not connected to the game server.");
        dispatchEvent(ev);
        return;
    }
    ServerObject p;
    p.putUtfString(keys::kUserName, userName)
        .putUtfString(keys::kPassword, password)
        .putObject(keys::kParams, params);
    // Remembered because the server's answer may leave out the zone name; handle() then falls back
    // to this one.
    pendingZone_ = zone;
    sendMessage(Message{MessageKind::Login, zone, std::nullopt, std::move(p)});
}

// Only asks; the session data is cleared when the server answers with LogoutOk.
void ServerClient::logout() {
    sendMessage(Message{MessageKind::Logout, {}, std::nullopt, {}});
}

void ServerClient::send(const ExtensionRequest& request) {
    if (request.room) {
        sendMessage(Message{MessageKind::RoomRequest, request.command, request.room->id, request.params});
    } else {
        sendMessage(Message{MessageKind::ZoneRequest, request.command, std::nullopt, request.params});
    }
}

// The room leaves the local list at once, without waiting for the server's RoomLeft. When that
// message arrives it finds nothing to remove but still raises its event.
void ServerClient::leaveRoom(const GameRoom& room) {
    sendMessage(Message{MessageKind::LeaveRoom, {}, room.id, {}});
    std::erase_if(joinedRooms_, [&](const auto& r) { return r->id == room.id; });
    if (lastJoinedRoom_ && lastJoinedRoom_->id == room.id) {
        lastJoinedRoom_ = joinedRooms_.empty() ? nullptr : joinedRooms_.back();
    }
}

void ServerClient::sendPublicMessage(const std::string& text, const ServerObject& params,
                                     std::shared_ptr<const GameRoom> room) {
    // Without an explicit room the text goes to the most recently joined one that has not been
    // left.
    if (!room) room = lastJoinedRoom_;
    if (!room) {
        warn("public message not sent: no room joined");
        return;
    }
    ServerObject p;
    p.putUtfString(keys::kMessage, text).putObject(keys::kParams, params);
    sendMessage(Message{MessageKind::PublicMessage, {}, room->id, std::move(p)});
}

std::shared_ptr<GameRoom> ServerClient::getRoomById(std::int32_t id) const {
    for (const auto& r : joinedRooms_) {
        if (r->id == id) return r;
    }
    return nullptr;
}

// The result points into buddies_, so it must not be kept across a poll(): a buddy message, a
// logout or a lost connection may change or clear that vector. Returns null for an unknown name.
const ServerBuddy* ServerClient::getBuddyByName(std::string_view name) const {
    for (const auto& b : buddies_) {
        if (b.name == name) return &b;
    }
    return nullptr;
}

// --- incoming -------------------------------------------------------------------------------

void ServerClient::handle(Message& msg) {
    if (debug_ && msg.kind != MessageKind::Ping && msg.kind != MessageKind::Pong) {
        Message shown = msg;
        shown.params = redacted(msg.params);
        trace("<- " + toTypedJson(shown));
    }
    const ServerObject& p = msg.params;
    switch (msg.kind) {
        case MessageKind::LoginOk: {
            zone_ = msg.command.empty() ? pendingZone_ : msg.command;
            pendingZone_.clear();
            mySelf_ = userFromObject(p.getObject(keys::kUser));
            LoginEvent ev(*mySelf_, p.getObject(keys::kData), zone_);
            dispatchEvent(ev);
            return;
        }
        case MessageKind::LoginError: {
            pendingZone_.clear();
            LoginErrorEvent ev(p.getUtfString(keys::kMessage), p.getInt(keys::kCode));
            dispatchEvent(ev);
            return;
        }
        case MessageKind::LogoutOk: {
            std::string zone = zone_;
            // The connection stays up after a logout, so only the login's data is cleared here and
            // the keep-alive timing goes on.
            zone_.clear();
            mySelf_.reset();
            lastJoinedRoom_.reset();
            joinedRooms_.clear();
            buddies_.clear();
            LogoutEvent ev(zone);
            dispatchEvent(ev);
            return;
        }
        case MessageKind::Response: {
            ExtensionResponseEvent ev(msg.command, p, msg.roomId);
            dispatchEvent(ev);
            return;
        }
        case MessageKind::RoomJoined: {
            auto room = std::make_shared<GameRoom>(roomFromObject(p.getObject(keys::kRoom)));
            // A negative id means the room object brought none that can be used; the one from the
            // message itself is taken if present.
            if (room->id < 0 && msg.roomId) room->id = *msg.roomId;
            // Joining a room again replaces its old entry and moves it to the end, so an id
            // appears once and the list stays in order of joining.
            std::erase_if(joinedRooms_, [&](const auto& r) { return r->id == room->id; });
            joinedRooms_.push_back(room);
            lastJoinedRoom_ = room;
            RoomJoinEvent ev(room);
            dispatchEvent(ev);
            return;
        }
        case MessageKind::RoomLeft: {
            if (!msg.roomId) return;
            std::erase_if(joinedRooms_, [&](const auto& r) { return r->id == *msg.roomId; });
            // With rooms 3, 5 and 7 joined in that order, leaving 7 makes 5 the current room,
            // while leaving 3 keeps 7. Leaving the only room resets the pointer to null.
            if (lastJoinedRoom_ && lastJoinedRoom_->id == *msg.roomId) {
                lastJoinedRoom_ = joinedRooms_.empty() ? nullptr : joinedRooms_.back();
            }
            RoomLeftEvent ev(*msg.roomId);
            dispatchEvent(ev);
            return;
        }
        case MessageKind::PublicMessage: {
            // Stays null when the message names no room or one that is not in the joined list; the
            // event is raised all the same.
            std::shared_ptr<GameRoom> room = msg.roomId ? getRoomById(*msg.roomId) : nullptr;
            PublicMessageEvent ev(userFromObject(p.getObject(keys::kSender)), p.getUtfString(keys::kMessage),
                                  p.getObject(keys::kParams), room);
            dispatchEvent(ev);
            return;
        }
        case MessageKind::AdminMessage: {
            AdminMessageEvent ev(p.getUtfString(keys::kMessage));
            dispatchEvent(ev);
            return;
        }
        case MessageKind::BuddyListInit: {
            // The message carries the whole list, so it replaces the old one instead of adding to
            // it.
            buddies_.clear();
            for (const auto& o : p.getArray(keys::kBuddies).objects()) buddies_.push_back(buddyFromObject(o));
            BuddyListEvent ev(buddies_);
            dispatchEvent(ev);
            return;
        }
        case MessageKind::BuddyAdded:
        case MessageKind::BuddyOnlineState: {
            ServerBuddy b = buddyFromObject(p.getObject(keys::kBuddy));
            bool isItMe = p.getBool(keys::kIsItMe);
            // News about the player's own state leaves the list alone. For others, a known name is
            // overwritten by either message, but only BuddyAdded adds a new one; an online state
            // for an unknown buddy just raises the event.
            if (!isItMe) {
                auto it = std::find_if(buddies_.begin(), buddies_.end(),
                                       [&](const auto& x) { return x.name == b.name; });
                if (it != buddies_.end())
                    *it = b;
                else if (msg.kind == MessageKind::BuddyAdded)
                    buddies_.push_back(b);
            }
            BuddyEvent ev(msg.kind == MessageKind::BuddyAdded ? ServerEvent::BUDDY_ADD
                                                              : ServerEvent::BUDDY_ONLINE_STATE_UPDATE,
                          std::move(b), isItMe);
            dispatchEvent(ev);
            return;
        }
        case MessageKind::Ping:
            sendMessage(Message{MessageKind::Pong, {}, std::nullopt, {}});
            return;
        // Nothing to do: the arrival of the bytes has already cleared pingSentAt_ before the
        // message was decoded.
        case MessageKind::Pong:
            return;
        default:
            warn(std::string("dropped a message of kind ") + kindName(msg.kind) +
                 " that a server does not send");
            return;
    }
}

}  // namespace net
