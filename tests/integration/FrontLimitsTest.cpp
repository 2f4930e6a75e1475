// The network front under peers that hold memory or connections without ever becoming players:
// tunnel sessions held to a socket's limits, the decoders' memory after a large frame, and the
// HTTP front's share per address and header deadline, each driven against the real server.
#include <gtest/gtest.h>
#include <poll.h>

#include <asio/ssl.hpp>
#include <fstream>
#include <memory>
#include <thread>

#include "ServerHarness.h"
#include "net/Codec.h"

namespace {

using itest::LimitedServer;
using itest::TestClient;
using net::MessageKind;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// One connection to the HTTP front from a chosen loopback address, plain or over TLS.
class HttpPeer {
public:
    HttpPeer(unsigned short port, bool tls, const std::string& from = "127.0.0.1") : socket_(io_) {
        socket_.open(asio::ip::tcp::v4());
        socket_.bind(asio::ip::tcp::endpoint(asio::ip::make_address(from), 0));
        socket_.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
        if (tls) {
            context_.set_verify_mode(asio::ssl::verify_none);  // the front's limits, not its certificate
            tls_ = std::make_unique<asio::ssl::stream<asio::ip::tcp::socket&>>(socket_, context_);
            asio::error_code ec;
            tls_->handshake(asio::ssl::stream_base::client, ec);
            if (ec) closed_ = true;  // refused at once, or cut off during the handshake
        }
        // Reads wait in poll(), with a timeout; a TLS record that carries no data (a session
        // ticket) then leaves the read with nothing instead of blocking it.
        socket_.non_blocking(true);
    }

    bool send(const std::string& bytes) {
        if (closed_) return false;
        asio::error_code ec;
        if (tls_)
            asio::write(*tls_, asio::buffer(bytes), ec);
        else
            asio::write(socket_, asio::buffer(bytes), ec);
        return !ec;
    }

    // What the server sent until it closed; nullopt when it kept the connection open all the wait.
    std::optional<std::string> answer(std::chrono::milliseconds wait = 5s) {
        std::string out;
        const auto deadline = Clock::now() + wait;
        while (!closed_) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left <= 0ms) return std::nullopt;
            pollfd ready{socket_.native_handle(), POLLIN, 0};
            if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
            std::array<char, 4096> buf{};
            asio::error_code ec;
            const std::size_t n =
                tls_ ? tls_->read_some(asio::buffer(buf), ec) : socket_.read_some(asio::buffer(buf), ec);
            out.append(buf.data(), n);
            if (ec && ec != asio::error::would_block && ec != asio::error::try_again) closed_ = true;
        }
        return out;
    }

    bool closedWithin(std::chrono::milliseconds wait) { return answer(wait).has_value(); }

private:
    asio::io_context io_;
    asio::ip::tcp::socket socket_;
    asio::ssl::context context_{asio::ssl::context::tls_client};
    std::unique_ptr<asio::ssl::stream<asio::ip::tcp::socket&>> tls_;
    bool closed_ = false;
};

// Status and body of one whole request (0 when the server closed without an answer).
std::pair<int, std::string> request(unsigned short port, const std::string& text, bool tls = false,
                                    const std::string& from = "127.0.0.1") {
    HttpPeer peer(port, tls, from);
    peer.send(text);
    const std::string answer = peer.answer().value_or("");
    int status = 0;
    if (std::sscanf(answer.c_str(), "HTTP/1.1 %d", &status) != 1) return {0, ""};
    const auto body = answer.find("\r\n\r\n");
    return {status, body == std::string::npos ? "" : answer.substr(body + 4)};
}

std::pair<int, std::string> tunnel(unsigned short port, const std::string& what, const std::string& body = "",
                                   const std::string& from = "127.0.0.1") {
    return request(port,
                   "POST /tunnel/" + what + " HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                       std::to_string(body.size()) + "\r\n\r\n" + body,
                   false, from);
}

std::string bytes(const net::Message& m) {
    auto frame = net::encodeFrame(m);
    return {frame.begin(), frame.end()};
}

std::string loginFrame() {
    net::Message m{MessageKind::Login, "King", std::nullopt, {}};
    m.params.putUtfString("userName", "").putUtfString("password", "").putObject("params", {});
    return bytes(m);
}

// The start of a frame of `length` payload bytes, `sent` of them sent.
std::string unfinishedFrame(std::uint32_t length, std::size_t sent) {
    std::string header(1, static_cast<char>(net::kProtocolVersion));
    do {
        const auto low = static_cast<char>(length & 0x7f);
        length >>= 7;
        header.push_back(length ? static_cast<char>(low | 0x80) : low);
    } while (length);
    return header + std::string(sent, '\0');
}

// A tunnel session through its login; empty when it was not logged in.
std::string loggedInTunnel(unsigned short httpPort) {
    const std::string token = tunnel(httpPort, "open").second;
    auto [status, answer] = tunnel(httpPort, "exchange", token + loginFrame());
    net::FrameDecoder d;
    d.feed(answer.data(), answer.size());
    for (auto r = d.next(); r.status == net::FrameDecoder::Status::Message; r = d.next())
        if (r.message.kind == MessageKind::LoginOk) return token;
    return "";
}

// Sends `first` on the session, then polls it with empty exchanges as a client that only waits
// would; true once the server has ended the session (404) within the wait.
bool tunnelEnds(unsigned short httpPort, const std::string& token, const std::string& first,
                std::chrono::milliseconds wait = 3s) {
    if (tunnel(httpPort, "exchange", token + first).first == 404) return true;
    for (const auto deadline = Clock::now() + wait; Clock::now() < deadline;
         std::this_thread::sleep_for(100ms))
        if (tunnel(httpPort, "exchange", token).first == 404) return true;
    return false;
}

// Before the login, a tunnel session is held to what a socket is: its frame size, the time to
// finish a frame and the time to log in. Polling does not keep it alive past them.
TEST(FrontLimitsTest, TunnelSessionsHaveTheLimitsOfASocket) {
    LimitedServer server(R"({"preLoginMaxFrameBytes": 1024, "frameTimeoutSeconds": 0.4,
                             "loginTimeoutSeconds": 0.8})");
    const unsigned short port = server->httpPort();
    struct Case {
        const char* name;
        bool logIn;
        std::string sent;
        bool ends;
    } cases[] = {
        {"a large frame before the login", false, unfinishedFrame(5000, 2000), true},
        {"no login", false, "", true},
        {"a frame left unfinished after the login", true, unfinishedFrame(100, 10), true},
        {"logged in, a frame over the pre-login size", true,
         bytes({MessageKind::ZoneRequest, "LOAD_TOURNAMENT_INFO", std::nullopt,
                net::ServerObject{}.putUtfString("pad", std::string(5000, 'x'))}),
         false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string token = k.logIn ? loggedInTunnel(port) : tunnel(port, "open").second;
        ASSERT_EQ(token.size(), 32u) << server->log();
        EXPECT_EQ(tunnelEnds(port, token, k.sent), k.ends) << server->log();
    }
    EXPECT_NE(server->log().find("bytes before the login"), std::string::npos);
    EXPECT_NE(server->log().find("ended: no login in time"), std::string::npos);
    EXPECT_NE(server->log().find("ended: a frame left unfinished"), std::string::npos);
}

TEST(FrontLimitsTest, TunnelSessionsAreCappedPerAddress) {
    LimitedServer server(R"({"tunnel": {"maxSessionsPerAddress": 3}})");
    const unsigned short port = server->httpPort();
    std::vector<std::string> held;
    for (int i = 0; i < 3; ++i) {
        auto [status, token] = tunnel(port, "open", "", "127.0.0.2");
        ASSERT_EQ(status, 200) << i;
        held.push_back(token);
    }
    EXPECT_EQ(tunnel(port, "open", "", "127.0.0.2").first, 503) << "over the address's share";
    EXPECT_EQ(tunnel(port, "open", "", "127.0.0.1").first, 200) << "another address has its own";
    EXPECT_EQ(tunnel(port, "close", held.back(), "127.0.0.2").first, 200);
    EXPECT_EQ(tunnel(port, "open", "", "127.0.0.2").first, 200) << "a closed session frees its place";
}

// What tunnel sessions hold unfinished counts with the sockets' in one bound: whichever of the
// two holds first, the other that passes the bound goes.
TEST(FrontLimitsTest, TunnelInputCountsWithTheSocketsInTheBufferedTotal) {
    for (bool socketFirst : {true, false}) {
        SCOPED_TRACE(socketFirst ? "a socket holds, a tunnel session passes"
                                 : "a tunnel session holds, a socket passes");
        LimitedServer server(R"({"maxBufferedInputTotal": 65536})");
        TestClient socket(server->port());
        ASSERT_TRUE(socket.login());
        const std::string token = loggedInTunnel(server->httpPort());
        ASSERT_FALSE(token.empty()) << server->log();
        const std::string half = unfinishedFrame(200000, 40000);
        const std::vector<std::uint8_t> halfBytes(half.begin(), half.end());
        if (socketFirst) {
            socket.sendRaw(halfBytes);
            // The socket's bytes must be in before the tunnel's (no answer says when: an unfinished
            // frame has none); a loaded machine running the sanitizer's build takes its time.
            std::this_thread::sleep_for(1s);
            EXPECT_TRUE(tunnelEnds(server->httpPort(), token, half, 5s)) << server->log();
        } else {
            ASSERT_EQ(tunnel(server->httpPort(), "exchange", token + half).first, 200);
            socket.sendRaw(halfBytes);
            EXPECT_TRUE(socket.closedByServer(3s)) << server->log();
        }
        EXPECT_NE(server->log().find("unfinished frames of all sessions"), std::string::npos);
    }
}

// Resident memory of a process, in bytes.
std::size_t residentBytes(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stoul(line.substr(6)) * 1024;
    return 0;
}

// Sixteen sessions each send one frame of about 1 MiB, all held at once before their last byte:
// once the frames are answered the server has given back what they took.
TEST(FrontLimitsTest, ALargeFrameLeavesNoMemoryBehind) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator keeps freed memory in quarantine";
#endif
    LimitedServer server("{}");
    std::vector<std::unique_ptr<TestClient>> clients;
    for (int i = 0; i < 16; ++i) {
        clients.push_back(std::make_unique<TestClient>(server->port()));
        ASSERT_TRUE(clients.back()->login()) << i;
    }
    const std::size_t before = residentBytes(server->pid());
    const auto frame = net::encodeFrame({MessageKind::ZoneRequest, "LOAD_TOURNAMENT_INFO", std::nullopt,
                                         net::ServerObject{}.putUtfString("pad", std::string(1000000, 'x'))});
    const std::vector<std::uint8_t> head(frame.begin(), frame.end() - 1), last(frame.end() - 1, frame.end());
    for (auto& c : clients) c->sendRaw(head);
    std::size_t held = 0;
    for (auto deadline = Clock::now() + 5s; held < before + 16'000'000 && Clock::now() < deadline;
         std::this_thread::sleep_for(20ms))
        held = residentBytes(server->pid());
    ASSERT_GE(held, before + 16'000'000) << "the frames are held";
    for (auto& c : clients) c->sendRaw(last);
    for (auto& c : clients) ASSERT_TRUE(c->reply("LOAD_TOURNAMENT_INFO"));
    const std::size_t after = residentBytes(server->pid());
    EXPECT_LT(after, before + (held - before) / 4)
        << "before " << before << ", frames held " << held << ", answered " << after;
}

// The HTTP front gives every address its share of connections, and one that dawdles over its
// headers is cut off at the deadline for the whole header, however steadily it trickles.
TEST(FrontLimitsTest, TheHttpFrontGivesEachAddressItsShareAndAHeaderItsDeadline) {
    LimitedServer server(R"({"httpMaxConnections": 8, "httpMaxConnectionsPerAddress": 3,
                             "httpHeaderSeconds": 1.5})");
    for (bool tls : {false, true}) {
        SCOPED_TRACE(tls ? "https" : "http");
        const unsigned short port = tls ? server->httpsPort() : server->httpPort();
        if (port == 0) {
            ADD_FAILURE() << "the server runs without https";
            continue;
        }
        std::vector<std::unique_ptr<HttpPeer>> slow;
        for (int i = 0; i < 8; ++i) slow.push_back(std::make_unique<HttpPeer>(port, tls, "127.0.0.2"));
        std::vector<HttpPeer*> held;
        for (auto& p : slow)
            if (!p->closedWithin(100ms)) held.push_back(p.get());
        EXPECT_EQ(held.size(), 3u) << "beyond the address's share, closed at once";
        EXPECT_EQ(request(port, "GET /health HTTP/1.1\r\n\r\n", tls).first, 200)
            << "another address is served";

        // The held ones trickle a header byte every 100 ms, well within any per-byte wait: the
        // deadline is for the whole header, and it closes them without an answer.
        const std::string header = "GET /health HTTP/1.1\r\nX-Slow: ";
        bool cut = held.empty();
        for (std::size_t i = 0; !cut && i < 40; ++i) {
            for (auto* p : held) p->send(std::string(1, header[std::min(i, header.size() - 1)]));
            cut = held.front()->closedWithin(100ms);
        }
        EXPECT_TRUE(cut);
        for (auto* p : held) EXPECT_EQ(p->answer(1s), std::optional<std::string>("")) << "no answer";
    }
}

}  // namespace
