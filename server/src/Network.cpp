/*
 * Runs the TCP side on an asio io_context: accepts connections within limits, cuts their bytes
 * into messages for the zone, queues and writes replies, ticks the rooms and drops peers that pass
 * a deadline or a size limit. A session is either a socket Connection or a SessionLink handed in
 * from outside; both take ids from one counter, so deliver() and close() try the links first.
 * Reading, writing and the timers are chains of handlers that re-arm themselves. They share the
 * read buffer, the maps and the byte totals without a lock, so they must run one at a time.
 */
#include "server/Network.h"

#include <algorithm>

namespace server {

namespace {
// Size of the single buffer that all connections share. A handler fills it and feeds the decoder
// within one call, so nothing in it has to survive until the next handler.
constexpr std::size_t kReadBufferBytes = 64 * 1024;
// What an idle connection keeps for its next read; a read that fills it goes on in the shared one.
constexpr std::size_t kOwnBufferBytes = 1024;
// Frames handed to one gathered write; bounds the iovec array, not the bytes.
constexpr std::size_t kFramesPerWrite = 64;

// Turns fractional settings into the clock's whole ticks, as timers need them: 0.25 becomes 250
// ms.
std::chrono::steady_clock::duration seconds(double s) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(s));
}

std::string sessionName(SessionId id) {
    return "session " + std::to_string(id);
}
}  // namespace

// State of one socket. The map and the pending handlers hold it by shared_ptr, so it lives until
// the last handler has run, even after leaving the map. closing and finished are two stages:
// closing stops reading but lets queued frames go out, finished means the socket is closed and
// later handlers must return without touching the totals.
struct Network::Connection {
    explicit Connection(asio::ip::tcp::socket s, net::CodecLimits limits)
        : socket(std::move(s)), decoder(limits) {}
    SessionId id = kNoSession;
    asio::ip::tcp::socket socket;
    std::string address;
    std::array<std::uint8_t, kOwnBufferBytes> buffer{};
    net::FrameDecoder decoder;
    std::deque<std::vector<std::uint8_t>> outbox;
    // asio keeps only pointers into these frames, so they must stay unchanged until the write's
    // handler runs.
    std::vector<std::vector<std::uint8_t>> inflight;  // frames of the write under way
    std::size_t pendingBytes = 0;                     // outbox and inflight
    PeerInput input;
    bool writing = false;
    bool closing = false;  // no more reads; close once the outbox is written
    bool finished = false;
    // Initialised from input, which therefore has to be declared above it.
    Clock::time_point lastHeard = input.connectedAt;
    Clock::time_point lastPing{};
};

Network::Network(asio::io_context& io, const Settings& settings)
    : io_(io),
      settings_(settings),
      acceptor_(io),
      acceptTimer_(io),
      tickTimer_(io),
      houseTimer_(io),
      readBuffer_(kReadBufferBytes),
      logs_(settings.logIntervalSeconds) {}

Network::~Network() {
    stop();
}

// Port 0 lets the system choose, and the return value tells the real port. A bad address or a port
// in use throws, because these asio calls are the ones without an error code. The reuse option has
// to be set between open and bind to have an effect. accept() and the timer only queue work;
// nothing happens until io_ runs.
unsigned short Network::listen(const std::string& address, unsigned short port) {
    asio::ip::tcp::endpoint ep(asio::ip::make_address(address), port);
    acceptor_.open(ep.protocol());
    acceptor_.set_option(asio::ip::tcp::acceptor::reuse_address(true));
    acceptor_.bind(ep);
    acceptor_.listen();
    accept();
    scheduleHousekeeping();
    return acceptor_.local_endpoint().port();
}

// May be called more than once, as the destructor calls it again. The flag is set first because
// handlers and posted calls test it. The zone gets no onDisconnect for sessions ended here, since
// reap() also returns once the flag is set.
void Network::stop() {
    if (stopped_) return;
    stopped_ = true;
    asio::error_code ec;
    acceptor_.close(ec);
    acceptTimer_.cancel();
    tickTimer_.cancel();
    houseTimer_.cancel();
    for (auto& [id, c] : connections_) {
        // The aborted read and write handlers still run later and hold the connection; this mark
        // makes them return at once.
        c->finished = true;
        c->socket.close(ec);
    }
    connections_.clear();
    finished_.clear();
    perAddress_.clear();
    totalPending_ = 0;
    totalInput_ = 0;
    links_.clear();
}

// The link is stored before the zone hears of it, so that a message sent from within onConnect
// already finds it.
SessionId Network::openLink(std::shared_ptr<SessionLink> link, const std::string& address) {
    const SessionId id = nextSession_++;
    links_[id] = std::move(link);
    if (zone_) zone_->onConnect(id, address);
    return id;
}

void Network::received(SessionId session, const net::Message& message) {
    if (zone_ && links_.count(session)) zone_->onMessage(session, message);
}

// Erasing doubles as the guard: a second call for the same session erases nothing and returns, so
// the zone hears of one end only. The notice is posted because a link can end in the middle of a
// deliver() that the zone itself started.
void Network::linkEnded(SessionId session, const std::string& reason) {
    if (!links_.erase(session)) return;
    if (!reason.empty() && reason != "closed by the client")
        logLine(sessionName(session) + " ended: " + escapeForLog(reason, 160));
    asio::post(io_, [this, session] {
        if (zone_ && !stopped_) zone_->onDisconnect(session);
    });
}

// Handles one connection and then arms itself again; on an error the timer does that instead.
// Closing the acceptor in stop() ends the chain.
void Network::accept() {
    acceptor_.async_accept([this](const asio::error_code& ec, asio::ip::tcp::socket socket) {
        if (stopped_ || ec == asio::error::operation_aborted) return;
        if (ec) {
            // Out of descriptors (or another failure that would repeat at once): wait, so the loop
            // neither spins nor writes a line per attempt.
            logs_.log("accept", "accept failed: " + ec.message() + "; pausing new connections");
            acceptTimer_.expires_after(seconds(settings_.acceptBackoffSeconds));
            acceptTimer_.async_wait([this](const asio::error_code& e) {
                if (!e && !stopped_) accept();
            });
            return;
        }
        asio::error_code aec;
        // Fails if the peer has already gone; such peers are counted together under "?".
        auto remote = socket.remote_endpoint(aec);
        std::string address = aec ? std::string("?") : remote.address().to_string();
        if (connections_.size() >= static_cast<std::size_t>(settings_.maxConnections)) {
            refuse(socket, "the server holds " + std::to_string(connections_.size()) + " connections");
        } else if (perAddress_[address] >= settings_.maxConnectionsPerAddress) {
            refuse(socket, address + " holds " + std::to_string(perAddress_[address]) + " connections");
        } else {
            asio::error_code ignored;
            socket.set_option(asio::ip::tcp::no_delay(true), ignored);
            // Needed by the second, direct read in read(): on a blocking socket it would halt the
            // whole loop when no more bytes wait.
            socket.non_blocking(true, ignored);
            net::CodecLimits limits;
            limits.maxFrameBytes = settings_.maxFrameBytes;
            auto c = std::make_shared<Connection>(std::move(socket), limits);
            c->id = nextSession_++;
            c->address = address;
            ++perAddress_[address];
            // Entered in the map before onConnect, because the zone may answer at once and
            // deliver() finds the connection only here.
            connections_[c->id] = c;
            if (zone_) zone_->onConnect(c->id, address);
            read(c);
        }
        // Looking an address up with operator[] creates an entry of 0, here as well; removing it
        // keeps the map to addresses that hold connections.
        if (perAddress_[address] == 0) perAddress_.erase(address);
        accept();
    });
}

void Network::refuse(asio::ip::tcp::socket& socket, const std::string& why) {
    logs_.log("refused", "connection refused: " + why);
    asio::error_code ec;
    socket.close(ec);
}

// Arms a single read. received() arms the next one only after the bytes of this one are processed,
// so two reads never use the buffer together, and a peer cannot send faster than its messages are
// handled.
void Network::read(const std::shared_ptr<Connection>& c) {
    // A read of its own (not a wait for readability, which costs a system call to arm every time).
    c->socket.async_read_some(asio::buffer(c->buffer), [this, c](const asio::error_code& ec, std::size_t n) {
        if (c->finished || c->closing) return;
        if (ec) {
            finish(c, ec == asio::error::eof ? "closed by the client" : ec.message());
            return;
        }
        c->decoder.feed(c->buffer.data(), n);
        // A read of 300 bytes has emptied the socket and goes straight on. One of 1024 filled the
        // buffer, so up to 65536 more are taken in the same turn, but only once, which leaves the
        // loop free for others.
        if (n == c->buffer.size()) {
            // More may wait: take it now, through the shared buffer.
            asio::error_code rec;
            std::size_t more = c->socket.read_some(asio::buffer(readBuffer_), rec);
            if (!rec) {
                c->decoder.feed(readBuffer_.data(), more);
            } else if (rec != asio::error::would_block && rec != asio::error::try_again) {
                finish(c, rec == asio::error::eof ? "closed by the client" : rec.message());
                return;
            }
        }
        received(c);
    });
}

// Hands every complete message in the decoder to the zone, then lets admitInput() judge what is
// left over before reading on. Even a part of a frame counts as a sign of life.
void Network::received(const std::shared_ptr<Connection>& c) {
    auto now = Clock::now();
    c->lastHeard = now;
    bool completed = false;
    for (;;) {
        auto r = c->decoder.next();
        if (r.status == net::FrameDecoder::Status::NeedMore) break;
        if (r.status != net::FrameDecoder::Status::Message) {
            // A client that sends what no client of ours would send is not trusted further; the
            // reason goes into this one line and close() adds none.
            logLine(sessionName(c->id) + ": malformed frame (" + escapeForLog(r.error, 160) + "); closing");
            c->closing = true;
            // With closing set, write() sends what is queued and then finishes the connection;
            // with nothing queued or under way it finishes at once.
            write(c);
            return;
        }
        completed = true;
        if (zone_) zone_->onMessage(c->id, r.message);
        // The zone may have closed this session during the call, or a reply may have ended it in
        // deliver(); the remaining messages are then dropped.
        if (c->finished || c->closing) return;
    }
    switch (admitInput(c->id, c->input, c->decoder, completed, now)) {
        case InputCheck::Fine:
            read(c);
            return;
        case InputCheck::FrameTooLargeBeforeLogin:
            c->closing = true;
            write(c);
            return;
        // Dropped without waiting for queued output, because its memory is wanted back now.
        // admitInput() has logged the reason already.
        case InputCheck::TotalPassed:
            finish(c, "", false);
            return;
    }
}

// Books what the decoder holds and decides whether the peer may go on. peer.counted is its share
// of totalInput_ so far, so only the difference moves: from 4096 to 70000 the total rises by
// 65904.
Network::InputCheck Network::admitInput(SessionId session, PeerInput& peer, const net::FrameDecoder& decoder,
                                        bool completed, Clock::time_point now) {
    // The decoder's memory, not only its unfinished bytes: a large frame leaves room behind it.
    const std::size_t held = decoder.held();
    const bool grew = held > peer.counted;
    totalInput_ += held;
    totalInput_ -= peer.counted;
    peer.counted = held;
    if (decoder.buffered() == 0) {
        peer.partialFrame = false;
    } else {
        // The clock starts when a frame begins: none was unfinished before, or one was completed
        // in this read and the rest belongs to the next. Further bytes of the same frame do not
        // restart it, so sending a byte at a time gains no time.
        if (!peer.partialFrame || completed) peer.frameStartedAt = now;
        peer.partialFrame = true;
        // Before the login a peer is nobody: it may not make the server hold a large frame.
        if (decoder.buffered() > settings_.preLoginMaxFrameBytes + net::kMaxFrameHeaderBytes &&
            !(zone_ && zone_->loggedIn(session))) {
            logLine(sessionName(session) + ": frame over " + std::to_string(settings_.preLoginMaxFrameBytes) +
                    " bytes before the login; closing");
            return InputCheck::FrameTooLargeBeforeLogin;
        }
    }
    // What all peers hold together is bounded too; the one that grows past it goes.
    if (grew && totalInput_ > settings_.maxBufferedInputTotal) {
        logs_.log("input-total", sessionName(session) + ": unfinished frames of all sessions pass " +
                                     std::to_string(settings_.maxBufferedInputTotal) +
                                     " bytes; session dropped");
        return InputCheck::TotalPassed;
    }
    return InputCheck::Fine;
}

// Zeroing the share makes a second call harmless. After stop() the total is already 0, and
// subtracting again would take it below.
void Network::releaseInput(PeerInput& peer) {
    if (!stopped_) totalInput_ -= peer.counted;
    peer.counted = 0;
}

// Returns the reason as a string literal, so the pointer stays valid, or null when the peer is in
// time.
const char* Network::overdue(SessionId session, PeerInput& peer, Clock::time_point now) const {
    if (peer.partialFrame && now - peer.frameStartedAt > seconds(settings_.frameTimeoutSeconds))
        return "a frame left unfinished";
    // The assignment inside the condition remembers the login: once seen, the zone is not asked
    // again and the login deadline no longer applies to this peer.
    if (!peer.seenLoggedIn && !(peer.seenLoggedIn = zone_ && zone_->loggedIn(session)) &&
        now - peer.connectedAt > seconds(settings_.loginTimeoutSeconds))
        return "no login in time";
    return nullptr;
}

// A quarter of the shorter deadline, kept between 10 ms and 1 s: deadlines of 2 and 30 seconds
// give 0.5, 10 and 30 would give 2.5 and become 1.
double Network::deadlineCheckSeconds() const {
    return std::clamp(std::min(settings_.frameTimeoutSeconds, settings_.loginTimeoutSeconds) / 4, 0.01, 1.0);
}

// Encodes first, since the limits below need the frame's real size. Only finished connections are
// skipped: a frame delivered to a closing one, while its last write is under way, still goes out.
// A session that is unknown or already gone is ignored.
void Network::deliver(SessionId session, const net::Message& message) {
    if (auto link = links_.find(session); link != links_.end()) {
        // Held: delivering may end the link and erase it.
        auto keep = link->second;
        keep->deliver(message);
        return;
    }
    auto it = connections_.find(session);
    if (it == connections_.end()) return;
    // A copy: finish() below must not pull the connection away under this call.
    std::shared_ptr<Connection> c = it->second;
    if (c->finished) return;
    std::vector<std::uint8_t> frame;
    std::string error;
    net::CodecLimits limits;
    limits.maxFrameBytes = settings_.maxFrameBytes;
    if (!net::encodeFrame(message, frame, &error, limits)) {
        logs_.log("encode " + message.command, "cannot encode " + escapeForLog(message.command) + " for " +
                                                   sessionName(session) + ": " + error);
        // Calls itself with the replacement, so undeliverableNotice() must give nothing for a
        // notice that cannot be encoded either, or this would not end.
        if (auto notice = undeliverableNotice(message)) deliver(session, *notice);
        return;
    }
    // Ended at once, without the queue being written first, because a peer that does not read
    // would never let it drain.
    if (c->pendingBytes + frame.size() > settings_.maxPendingBytes) {
        logs_.log("slow " + std::to_string(session), sessionName(session) + " reads too slowly (" +
                                                         std::to_string(c->pendingBytes) +
                                                         " bytes waiting); dropped");
        finish(c, "", false);
        return;
    }
    if (totalPending_ + frame.size() > settings_.maxPendingBytesTotal) {
        logs_.log("backlog-total", sessionName(session) + ": the server's output backlog is full (" +
                                       std::to_string(totalPending_) + " bytes); session dropped");
        finish(c, "", false);
        return;
    }
    // Both counters take the frame now and give it back in the write's handler or in finish(),
    // whichever comes first.
    c->pendingBytes += frame.size();
    totalPending_ += frame.size();
    c->outbox.push_back(std::move(frame));
    write(c);
}

// Keeps one write under way per connection, so frames stay in order; those queued meanwhile wait
// for its handler. With 150 frames in the outbox the writes take 64, 64 and 22.
void Network::write(const std::shared_ptr<Connection>& c) {
    if (c->writing || c->finished) return;
    if (c->outbox.empty()) {
        if (c->closing) finish(c, "", false);  // close() or the frame check said why
        return;
    }
    c->writing = true;
    std::vector<asio::const_buffer> buffers;
    while (!c->outbox.empty() && c->inflight.size() < kFramesPerWrite) {
        c->inflight.push_back(std::move(c->outbox.front()));
        c->outbox.pop_front();
        // Points at the frame's heap bytes, which stay in place when inflight grows and moves its
        // vectors.
        buffers.emplace_back(asio::buffer(c->inflight.back()));
    }
    asio::async_write(c->socket, buffers, [this, c](const asio::error_code& ec, std::size_t) {
        c->writing = false;
        // finish() has already given pendingBytes back, so subtracting here would count these
        // frames twice.
        if (c->finished) return;
        if (ec) {
            finish(c, ec.message());
            return;
        }
        std::size_t bytes = 0;
        for (const auto& f : c->inflight) bytes += f.size();
        c->inflight.clear();
        c->pendingBytes -= bytes;
        totalPending_ -= bytes;
        write(c);
    });
}

// The orderly end: queued frames are sent before the socket closes, and a repeated call does
// nothing. A link closes in its own way and is held by a copy, as closing may erase it from the
// map.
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
    logLine(sessionName(session) + ": closing (" + reason + ")");
    c->closing = true;
    write(c);
}

// The immediate end, with queued frames dropped. The first call wins, so the counters are given
// back once. The connection stays in connections_ until reap(), which keeps loops over that map
// valid while they lead here.
void Network::finish(const std::shared_ptr<Connection>& c, const std::string& reason, bool logIt) {
    if (c->finished) return;
    c->finished = true;
    totalPending_ -= c->pendingBytes;
    c->pendingBytes = 0;
    releaseInput(c->input);
    asio::error_code ec;
    c->socket.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
    c->socket.close(ec);
    if (auto it = perAddress_.find(c->address); it != perAddress_.end() && --it->second <= 0)
        perAddress_.erase(it);
    if (logIt && reason != "closed by the client") logLine(sessionName(c->id) + " ended: " + reason);
    finished_.push_back(c->id);
    if (!reapPosted_) {
        reapPosted_ = true;
        // Later, never inside a zone call or a loop that led here.
        asio::post(io_, [this] { reap(); });
    }
}

void Network::reap() {
    // Cleared first, so that a session finished during onDisconnect posts a new reap; its id goes
    // into the fresh list, not the one being walked.
    reapPosted_ = false;
    if (stopped_) return;
    auto ids = std::move(finished_);
    finished_.clear();
    for (SessionId id : ids) {
        // Removed before the zone is told, so anything it still sends to this session is ignored.
        connections_.erase(id);
        if (zone_) zone_->onDisconnect(id);
    }
}

void Network::startTicking() {
    lastTick_ = Clock::now();
    scheduleTick();
}

// The wait starts when the last round is over, so the real interval is longer than tickSeconds.
// The rooms therefore get measured time: a wait of 0.1 s after slices that took 0.03 s gives an
// elapsed value of about 0.13.
void Network::scheduleTick() {
    tickTimer_.expires_after(seconds(settings_.tickSeconds));
    tickTimer_.async_wait([this](const asio::error_code& ec) {
        if (ec || stopped_) return;
        auto now = Clock::now();
        double elapsed = std::chrono::duration<double>(now - lastTick_).count();
        lastTick_ = now;
        tickSlice(elapsed, 0);
    });
}

// The rooms go in slices, each its own handler, so the sockets' handlers run between them and a
// lobby request never waits for every room of the server to act.
void Network::tickSlice(double elapsed, int fromRoom) {
    if (stopped_) return;
    // A result of 0 or more is the room to go on from; a negative one ends the round. Each slice
    // passes on the same elapsed time, so every room advances equally.
    int next = zone_ ? zone_->tickRooms(elapsed, fromRoom, settings_.roomsPerTickSlice) : -1;
    if (next >= 0) {
        asio::post(io_, [this, elapsed, next] { tickSlice(elapsed, next); });
        return;
    }
    // Armed only after the last slice, so two rounds never overlap.
    scheduleTick();
}

void Network::scheduleHousekeeping() {
    houseTimer_.expires_after(seconds(deadlineCheckSeconds()));
    houseTimer_.async_wait([this](const asio::error_code& ec) {
        if (ec || stopped_) return;
        housekeeping();
        scheduleHousekeeping();
    });
}

// Gives each socket connection at most one verdict, in the order idle, overdue, quiet, and acts on
// them after the loop. Links are not in this map and get neither pings nor deadlines here.
void Network::housekeeping() {
    auto now = Clock::now();
    std::vector<std::pair<std::shared_ptr<Connection>, const char*>> drop;
    std::vector<std::shared_ptr<Connection>> quiet;
    for (auto& [id, c] : connections_) {
        if (c->finished) continue;
        if (now - c->lastHeard > kIdleTimeout) {
            drop.emplace_back(c, "idle");
        } else if (const char* why = overdue(id, c->input, now)) {
            drop.emplace_back(c, why);
        } else if (now - c->lastHeard > kPingAfter && c->lastPing < c->lastHeard) {
            // One ping for each silence: after it lastPing is the later time, and the peer has to
            // speak again before another is due.
            quiet.push_back(c);
        }
    }
    for (auto& [c, why] : drop) finish(c, why);
    // A client that only listens (a table of bots playing) has no reason to speak; ask it to.
    for (auto& c : quiet) {
        c->lastPing = now;
        net::Message ping;
        ping.kind = net::MessageKind::Ping;
        deliver(c->id, ping);
    }
    logs_.prune(now);
}

}  // namespace server
