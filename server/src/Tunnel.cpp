/*
 * Carries game sessions over plain HTTP POST requests for clients that do not hold a socket.
 * Opening a session returns a token; each exchange then brings the client's frames in behind that
 * token and takes queued server frames back in the answer. A session is known to the network as a
 * link, so messages for it arrive through deliver and wait in its outbox until the next poll.
 * Sessions end through Tunnel::end, except at shutdown, where stop drops them together.
 */
#include "server/Tunnel.h"

#include <deque>
#include <iostream>
#include <vector>

#include "server/Random.h"

namespace server {

namespace {
void log(const std::string& line) {
    std::cerr << "king-server: " << line << "\n";
}
}  // namespace

class Tunnel::Session : public SessionLink {
public:
    Session(Tunnel& tunnel, std::string token, std::string address, net::CodecLimits limits)
        : tunnel_(tunnel),
          token_(std::move(token)),
          address_(std::move(address)),
          limits_(limits),
          decoder_(limits) {}

    void deliver(const net::Message& message) override {
        if (ended_) return;
        std::vector<std::uint8_t> frame;
        std::string error;
        if (!net::encodeFrame(message, frame, &error, limits_)) {
            log("cannot encode " + message.command + " for session " + std::to_string(id_) + ": " + error);
            // A message that cannot be encoded never enters the outbox; where undeliverableNotice
            // has a substitute, that is queued in its place.
            if (auto notice = undeliverableNotice(message)) deliver(*notice);
            return;
        }
        queuedBytes_ += frame.size();
        outbox_.push_back(std::move(frame));
        // The limit is tested after the frame is queued, so the frame that crosses it ends the
        // session. A client that stops polling therefore cannot make the outbox grow without
        // bound.
        if (queuedBytes_ > tunnel_.settings_.tunnel.maxQueuedBytes) {
            log("session " + std::to_string(id_) + " polls too slowly; dropping it");
            tunnel_.end(self(), "output backlog");
        }
    }

    void close(const std::string& reason) override {
        if (ended_ || closing_) return;
        log("session " + std::to_string(id_) + ": closing (" + reason + ")");
        closing_ = true;
        // What is queued still goes out with the next answer; with nothing queued the client
        // learns of the end from its next request.
        if (outbox_.empty()) tunnel_.end(self(), "closed by the server");
    }

    // Feeds what the client sent to the zone, under the limits of a socket's input. When the
    // session had to end for it: the HTTP status of the answer (it has said why in the log).
    int receive(const std::uint8_t* data, std::size_t size) {
        decoder_.feed(data, size);
        bool completed = false;
        for (;;) {
            auto r = decoder_.next();
            if (r.status == net::FrameDecoder::Status::NeedMore) break;
            if (r.status != net::FrameDecoder::Status::Message) {
                log("session " + std::to_string(id_) + ": malformed frame (" + r.error + "); closing");
                tunnel_.end(self(), "");
                return 400;
            }
            completed = true;
            tunnel_.network_.received(id_, r.message);
            // Handling a message can end this very session. It is then gone from sessions_ and
            // self() would throw, so nothing more may be done here; returning 0 lets exchange()
            // still hand over what was queued before the end.
            if (ended_) return 0;
        }
        if (tunnel_.network_.admitInput(id_, input_, decoder_, completed, std::chrono::steady_clock::now()) !=
            Network::InputCheck::Fine) {
            tunnel_.end(self(), "");
            return 404;
        }
        return 0;
    }

    // The frames for one answer, oldest first, at most `limit` bytes but always at least one.
    std::string take(std::size_t limit) {
        std::string out;
        // With a limit of 100 and frames of 60, 30 and 50 bytes queued, the first two go out (90)
        // and the third waits. The out.empty() test lets a single frame larger than the limit
        // through, which would otherwise block the queue for good.
        while (!outbox_.empty() && (out.empty() || out.size() + outbox_.front().size() <= limit)) {
            const auto& f = outbox_.front();
            out.append(reinterpret_cast<const char*>(f.data()), f.size());
            queuedBytes_ -= f.size();
            outbox_.pop_front();
        }
        return out;
    }

    // Works only while the session is registered: at() throws once end() or stop() has removed the
    // token, so callers check ended_ first.
    std::shared_ptr<Session> self() { return tunnel_.sessions_.at(token_); }

    Tunnel& tunnel_;
    std::string token_;
    std::string address_;
    net::CodecLimits limits_;
    net::FrameDecoder decoder_;
    Network::PeerInput input_;
    SessionId id_ = kNoSession;
    std::deque<std::vector<std::uint8_t>> outbox_;
    // Kept equal to the sum of the frame sizes in outbox_; deliver() adds and take() subtracts.
    std::size_t queuedBytes_ = 0;
    // closing_ stops input but still lets the outbox drain, while ended_ is final: the session has
    // left sessions_ and deliver() ignores it.
    bool closing_ = false;
    bool ended_ = false;
    std::chrono::steady_clock::time_point heard_ = std::chrono::steady_clock::now();
};

Tunnel::Tunnel(asio::io_context& io, Network& network, const Settings& settings)
    : network_(network), settings_(settings), idleTimer_(io), logs_(settings.logIntervalSeconds) {}

Tunnel::~Tunnel() {
    stop();
}

void Tunnel::start() {
    scheduleCheck();
}

void Tunnel::stop() {
    if (stopped_) return;
    stopped_ = true;
    idleTimer_.cancel();
    // The network was given a pointer to each session and may outlive this call, so sessions are
    // marked ended to turn later deliver() and close() calls into no-ops.
    for (auto& [token, s] : sessions_) s->ended_ = true;
    sessions_.clear();
    perAddress_.clear();
}

std::pair<int, std::string> Tunnel::handle(const HttpRequest& request) {
    if (request.method != "POST") return {405, ""};
    // The path must start with kPrefix; substr throws if it is shorter than that.
    const std::string what = request.path.substr(std::string(kPrefix).size());
    if (what == "open") return open(request.address);
    if (what == "exchange") return exchange(request.body);
    if (what == "close") return closeByClient(request.body);
    return {404, ""};
}

std::pair<int, std::string> Tunnel::open(const std::string& address) {
    if (stopped_) return {503, ""};
    if (sessions_.size() >= static_cast<std::size_t>(settings_.tunnel.maxSessions)) {
        logs_.log("cap", "tunnel: session refused, " + std::to_string(sessions_.size()) + " open");
        return {503, ""};
    }
    int& fromAddress = perAddress_[address];
    if (fromAddress >= settings_.tunnel.maxSessionsPerAddress) {
        logs_.log("cap " + address, "tunnel: session refused, " + address + " holds " +
                                        std::to_string(fromAddress) + " sessions");
        return {503, ""};
    }
    ++fromAddress;
    net::CodecLimits limits;
    limits.maxFrameBytes = settings_.maxFrameBytes;
    // 128 random bits: whoever holds the token is the session, so it must not be guessable.
    std::string token = randomHexId();
    auto session = std::make_shared<Session>(*this, token, address, limits);
    // Registered before openLink, because a message delivered while the link opens may need self()
    // to find the session.
    sessions_[token] = session;
    session->id_ = network_.openLink(session, address);
    log("session " + std::to_string(session->id_) + ": tunnel opened");
    return {200, token};
}

std::shared_ptr<Tunnel::Session> Tunnel::find(const std::string& body) {
    if (body.size() < kTokenLength) return nullptr;
    auto it = sessions_.find(body.substr(0, kTokenLength));
    return it == sessions_.end() ? nullptr : it->second;
}

std::pair<int, std::string> Tunnel::exchange(const std::string& body) {
    auto session = find(body);
    if (!session) return {404, ""};
    session->heard_ = std::chrono::steady_clock::now();
    // find() has already made sure that the body holds a whole token, so this offset and the
    // length below cannot run past its end. A body of just the token is a pure poll.
    const auto* frames = reinterpret_cast<const std::uint8_t*>(body.data()) + kTokenLength;
    if (!session->closing_) {
        if (int refused = session->receive(frames, body.size() - kTokenLength)) return {refused, ""};
    }
    std::string answer = session->take(settings_.tunnel.maxResponseBytes);
    // A session closed by the server ends here, once the last queued frame has been taken for this
    // answer. If the limit left frames behind, it stays for another exchange.
    if (session->closing_ && session->outbox_.empty() && !session->ended_)
        end(session, "closed by the server");
    return {200, std::move(answer)};
}

std::pair<int, std::string> Tunnel::closeByClient(const std::string& body) {
    auto session = find(body);
    if (!session) return {404, ""};
    end(session, "closed by the client");
    return {200, ""};
}

// ended_ is set first so that a call coming back from the network returns at once. Callers must
// hold a shared_ptr of their own: a reference to the one inside sessions_ would dangle after the
// erase.
void Tunnel::end(const std::shared_ptr<Session>& session, const std::string& reason) {
    if (session->ended_) return;
    session->ended_ = true;
    sessions_.erase(session->token_);
    if (auto it = perAddress_.find(session->address_); it != perAddress_.end() && --it->second <= 0)
        perAddress_.erase(it);
    network_.releaseInput(session->input_);
    network_.linkEnded(session->id_, reason);
}

void Tunnel::expireOverdue(std::chrono::steady_clock::time_point now) {
    const auto timeout = std::chrono::seconds(settings_.tunnel.idleSeconds);
    std::vector<std::pair<std::shared_ptr<Session>, const char*>> overdue;
    for (auto& [token, s] : sessions_) {
        if (now - s->heard_ > timeout) {
            overdue.emplace_back(s, "idle");
        } else if (const char* why = network_.overdue(s->id_, s->input_, now)) {
            // Polling keeps a session alive, but not one that never logs in or finishes its frame.
            overdue.emplace_back(s, why);
        }
    }
    // Ended in a second pass because end() erases from sessions_, which would break the loop
    // above. The copied pointers keep the sessions alive meanwhile, and one that has already ended
    // is skipped by end().
    for (auto& [s, why] : overdue) end(s, why);
    logs_.prune(now);
}

void Tunnel::scheduleCheck() {
    // Checks run at least once a second, or faster if the network needs it: 0.25 gives four a
    // second, 5 still gives one.
    const double period = std::min(1.0, network_.deadlineCheckSeconds());
    idleTimer_.expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(period)));
    idleTimer_.async_wait([this](const asio::error_code& ec) {
        // A wait that had already completed when stop() cancelled it arrives without an error
        // code, hence the separate stopped_ test.
        if (ec || stopped_) return;
        expireOverdue(std::chrono::steady_clock::now());
        scheduleCheck();
    });
}

}  // namespace server
