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
    Session(Tunnel& tunnel, std::string token, net::CodecLimits limits)
        : tunnel_(tunnel), token_(std::move(token)), limits_(limits), decoder_(limits) {}

    void deliver(const net::Message& message) override {
        if (ended_) return;
        std::vector<std::uint8_t> frame;
        std::string error;
        if (!net::encodeFrame(message, frame, &error, limits_)) {
            log("cannot encode " + message.command + " for session " + std::to_string(id_) + ": " + error);
            if (auto notice = undeliverableNotice(message)) deliver(*notice);
            return;
        }
        queuedBytes_ += frame.size();
        outbox_.push_back(std::move(frame));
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

    // Feeds what the client sent to the zone; false when it was not our framing.
    bool receive(const std::uint8_t* data, std::size_t size) {
        decoder_.feed(data, size);
        for (;;) {
            auto r = decoder_.next();
            if (r.status == net::FrameDecoder::Status::NeedMore) return true;
            if (r.status != net::FrameDecoder::Status::Message) {
                log("session " + std::to_string(id_) + ": malformed frame (" + r.error + "); closing");
                return false;
            }
            tunnel_.network_.received(id_, r.message);
            if (ended_) return true;
        }
    }

    // The frames for one answer, oldest first, at most `limit` bytes but always at least one.
    std::string take(std::size_t limit) {
        std::string out;
        while (!outbox_.empty() && (out.empty() || out.size() + outbox_.front().size() <= limit)) {
            const auto& f = outbox_.front();
            out.append(reinterpret_cast<const char*>(f.data()), f.size());
            queuedBytes_ -= f.size();
            outbox_.pop_front();
        }
        return out;
    }

    std::shared_ptr<Session> self() { return tunnel_.sessions_.at(token_); }

    Tunnel& tunnel_;
    std::string token_;
    net::CodecLimits limits_;
    net::FrameDecoder decoder_;
    SessionId id_ = kNoSession;
    std::deque<std::vector<std::uint8_t>> outbox_;
    std::size_t queuedBytes_ = 0;
    bool closing_ = false;
    bool ended_ = false;
    std::chrono::steady_clock::time_point heard_ = std::chrono::steady_clock::now();
};

Tunnel::Tunnel(asio::io_context& io, Network& network, const Settings& settings)
    : network_(network), settings_(settings), idleTimer_(io) {}

Tunnel::~Tunnel() {
    stop();
}

void Tunnel::start() {
    scheduleIdleCheck();
}

void Tunnel::stop() {
    if (stopped_) return;
    stopped_ = true;
    idleTimer_.cancel();
    for (auto& [token, s] : sessions_) s->ended_ = true;
    sessions_.clear();
}

std::pair<int, std::string> Tunnel::handle(const HttpRequest& request) {
    if (request.method != "POST") return {405, ""};
    const std::string what = request.path.substr(std::string(kPrefix).size());
    if (what == "open") return open(request.peer);
    if (what == "exchange") return exchange(request.body);
    if (what == "close") return closeByClient(request.body);
    return {404, ""};
}

std::pair<int, std::string> Tunnel::open(const std::string& address) {
    if (stopped_) return {503, ""};
    if (sessions_.size() >= static_cast<std::size_t>(settings_.tunnel.maxSessions)) {
        log("tunnel: session refused, " + std::to_string(sessions_.size()) + " open");
        return {503, ""};
    }
    net::CodecLimits limits;
    limits.maxFrameBytes = settings_.maxFrameBytes;
    // 128 random bits: whoever holds the token is the session, so it must not be guessable.
    std::string token = randomHexId();
    auto session = std::make_shared<Session>(*this, token, limits);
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
    const auto* frames = reinterpret_cast<const std::uint8_t*>(body.data()) + kTokenLength;
    if (!session->closing_ && !session->receive(frames, body.size() - kTokenLength)) {
        end(session, "malformed frame");
        return {400, ""};
    }
    std::string answer = session->take(settings_.tunnel.maxResponseBytes);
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

void Tunnel::end(const std::shared_ptr<Session>& session, const std::string& reason) {
    if (session->ended_) return;
    session->ended_ = true;
    sessions_.erase(session->token_);
    network_.linkEnded(session->id_, reason);
}

void Tunnel::expireIdle(std::chrono::steady_clock::time_point now) {
    const auto timeout = std::chrono::seconds(settings_.tunnel.idleSeconds);
    std::vector<std::shared_ptr<Session>> idle;
    for (auto& [token, s] : sessions_) {
        if (now - s->heard_ > timeout) idle.push_back(s);
    }
    for (auto& s : idle) end(s, "idle");
}

void Tunnel::scheduleIdleCheck() {
    idleTimer_.expires_after(std::chrono::seconds(1));
    idleTimer_.async_wait([this](const asio::error_code& ec) {
        if (ec || stopped_) return;
        expireIdle(std::chrono::steady_clock::now());
        scheduleIdleCheck();
    });
}

}  // namespace server
