// bench_server_front: what peers that never play cost king-server's network front, with the
// server's default limits. Three scenarios, one after the other, against one server started with a
// temporary database:
//   tunnel   N sessions opened with "/tunnel/open", each fed the exchanges that build a 1 MiB frame
//            but its last byte; the server's resident memory, and whether another address still
//            gets a session;
//   sockets  N logged-in sockets that each send one valid frame of about 1 MiB; the server's
//            resident memory once every frame is answered;
//   slow     N sockets from 127.0.0.2 that send a header byte every 0.5 s (and connect again when
//            closed), over HTTP and then over HTTPS; the share of requests from 127.0.0.1 answered
//            within 2 s meanwhile.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <asio.hpp>
#include <asio/ssl.hpp>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/Codec.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct Options {
    std::string server;
    std::string settings;  // passed on to the server when given
    int tunnels = 1000;
    int sockets = 255;
    int slow = 1000;
    int slowAddresses = 1;  // the slow sockets come from 127.0.0.2 and on
    double seconds = 10;    // of each slow scenario
};

struct Server {
    int pid = -1;
    unsigned short port = 0, http = 0, https = 0;
    std::filesystem::path dir;
};

bool start(const Options& o, Server& s) {
    s.dir = std::filesystem::temp_directory_path() / ("king-front-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(s.dir);
    std::vector<std::string> args = {o.server,      "--port", "0",
                                     "--http-port", "0",      "--https-port",
                                     "0",           "--db",   (s.dir / "bench.db").string()};
    if (!o.settings.empty()) args.insert(args.end(), {"--settings", o.settings});
    int out[2];
    if (::pipe(out) != 0) return false;
    s.pid = ::fork();
    if (s.pid == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::close(out[1]);
        if (FILE* err = std::fopen((s.dir / "server.log").c_str(), "w")) ::dup2(fileno(err), 2);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    std::string line;
    for (char c; ::read(out[0], &c, 1) == 1 && c != '\n';) line.push_back(c);
    ::close(out[0]);
    int port = 0, http = 0, https = 0;
    if (std::sscanf(line.c_str(), "king-server listening on 127.0.0.1:%d (http %d) (https %d)", &port, &http,
                    &https) < 2) {
        std::cerr << "bench_server_front: the server did not start: " << line << "\n";
        return false;
    }
    s.port = static_cast<unsigned short>(port);
    s.http = static_cast<unsigned short>(http);
    s.https = static_cast<unsigned short>(https);
    return true;
}

void stop(Server& s) {
    if (s.pid > 0) {
        ::kill(s.pid, SIGTERM);
        ::waitpid(s.pid, nullptr, 0);
    }
    std::error_code ec;
    std::filesystem::remove_all(s.dir, ec);
}

double residentMiB(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024;
    return -1;
}

// The loopback address of the n-th peer of a scenario, `perAddress` to an address, from 127.0.<net>.2.
std::string peerAddress(int n, int perAddress, int subnet) {
    return "127.0." + std::to_string(subnet) + "." + std::to_string(2 + n / perAddress);
}

// One request on a connection of its own; the status (0: closed or timed out without one).
int request(asio::io_context& io, unsigned short port, const std::string& text, const std::string& from,
            std::string* body = nullptr, asio::ssl::context* tls = nullptr,
            std::chrono::milliseconds wait = 2000ms) {
    asio::ip::tcp::socket socket(io);
    asio::error_code ec;
    socket.open(asio::ip::tcp::v4(), ec);
    socket.bind({asio::ip::make_address(from), 0}, ec);
    socket.connect({asio::ip::make_address("127.0.0.1"), port}, ec);
    if (ec) return 0;
    std::unique_ptr<asio::ssl::stream<asio::ip::tcp::socket&>> stream;
    if (tls) stream = std::make_unique<asio::ssl::stream<asio::ip::tcp::socket&>>(socket, *tls);
    // Asynchronous, so that a peer that is never answered costs the wait and no more.
    std::string answer;
    std::array<char, 4096> buf{};
    std::function<void(const asio::error_code&, std::size_t)> onRead = [&](const asio::error_code& e,
                                                                           std::size_t n) {
        answer.append(buf.data(), n);
        if (e) return;
        if (stream)
            stream->async_read_some(asio::buffer(buf), onRead);
        else
            socket.async_read_some(asio::buffer(buf), onRead);
    };
    auto onWritten = [&](const asio::error_code& e, std::size_t) {
        if (!e) onRead({}, 0);
    };
    if (stream) {
        stream->async_handshake(asio::ssl::stream_base::client, [&](const asio::error_code& e) {
            if (!e) asio::async_write(*stream, asio::buffer(text), onWritten);
        });
    } else {
        asio::async_write(socket, asio::buffer(text), onWritten);
    }
    io.restart();
    io.run_for(wait);
    socket.close(ec);
    io.restart();
    io.run();  // the cancelled operations end
    int status = 0;
    if (std::sscanf(answer.c_str(), "HTTP/1.1 %d", &status) != 1) return 0;
    if (body) {
        const auto at = answer.find("\r\n\r\n");
        *body = at == std::string::npos ? "" : answer.substr(at + 4);
    }
    return status;
}

std::string post(const std::string& path, const std::string& body) {
    return "POST " + path + " HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

// The frame header of a payload of `length` bytes.
std::string frameHeader(std::uint32_t length) {
    std::string h(1, static_cast<char>(net::kProtocolVersion));
    do {
        const auto low = static_cast<char>(length & 0x7f);
        length >>= 7;
        h.push_back(length ? static_cast<char>(low | 0x80) : low);
    } while (length);
    return h;
}

void tunnelScenario(const Server& s, int sessions) {
    asio::io_context io;
    constexpr int kPerAddress = 60;  // within the default share of an address
    constexpr std::size_t kChunk = 64 * 1024 - 32;
    const std::string frame = frameHeader(1048570) + std::string(1048570, 'x');
    int opened = 0, refusedOpen = 0, ended = 0, exchanges = 0;
    for (int i = 0; i < sessions; ++i) {
        const std::string from = peerAddress(i, kPerAddress, 0);
        std::string token;
        if (request(io, s.http, post("/tunnel/open", ""), from, &token) != 200) {
            ++refusedOpen;
            continue;
        }
        ++opened;
        for (std::size_t at = 0; at + 1 < frame.size(); at += kChunk) {
            const std::size_t n = std::min(kChunk, frame.size() - 1 - at);
            ++exchanges;
            if (request(io, s.http, post("/tunnel/exchange", token + frame.substr(at, n)), from) != 200) {
                ++ended;
                break;
            }
        }
    }
    const double rss = residentMiB(s.pid);
    const int other = request(io, s.http, post("/tunnel/open", ""), "127.0.0.1");
    std::printf(
        "tunnel: %d sessions opened (%d refused), %d exchanges, %d ended by the server; server %.1f MiB "
        "resident; /tunnel/open from another address: %d\n",
        opened, refusedOpen, exchanges, ended, rss, other);
}

// A blocking client of the game socket from a chosen address.
struct GameSocket {
    GameSocket(asio::io_context& io, unsigned short port, const std::string& from) : socket(io) {
        socket.open(asio::ip::tcp::v4());
        socket.bind({asio::ip::make_address(from), 0});
        socket.connect({asio::ip::make_address("127.0.0.1"), port});
    }
    std::optional<net::Message> until(net::MessageKind kind) {
        std::array<std::uint8_t, 16384> buf{};
        for (const auto deadline = Clock::now() + 10s; Clock::now() < deadline;) {
            for (auto r = decoder.next(); r.status != net::FrameDecoder::Status::NeedMore; r = decoder.next())
                if (r.status == net::FrameDecoder::Status::Message && r.message.kind == kind)
                    return r.message;
            asio::error_code ec;
            const std::size_t n = socket.read_some(asio::buffer(buf), ec);
            if (ec) return std::nullopt;
            decoder.feed(buf.data(), n);
        }
        return std::nullopt;
    }
    asio::ip::tcp::socket socket;
    net::FrameDecoder decoder;
};

void socketScenario(const Server& s, int count) {
    asio::io_context io;
    std::vector<std::unique_ptr<GameSocket>> sockets;
    net::Message login{net::MessageKind::Login, "King", std::nullopt, {}};
    login.params.putUtfString("userName", "").putUtfString("password", "").putObject("params", {});
    const auto loginFrame = net::encodeFrame(login);
    int loggedIn = 0;
    for (int i = 0; i < count; ++i) {
        sockets.push_back(std::make_unique<GameSocket>(io, s.port, "127.0.1.2"));
        asio::write(sockets.back()->socket, asio::buffer(loginFrame));
        loggedIn += sockets.back()->until(net::MessageKind::LoginOk).has_value();
    }
    const double idle = residentMiB(s.pid);
    net::Message big{net::MessageKind::ZoneRequest, "LOAD_TOURNAMENT_INFO", std::nullopt, {}};
    big.params.putUtfString("pad", std::string(1048000, 'x'));
    const auto frame = net::encodeFrame(big);
    int answered = 0;
    for (auto& c : sockets) asio::write(c->socket, asio::buffer(frame));
    for (auto& c : sockets) answered += c->until(net::MessageKind::Response).has_value();
    std::this_thread::sleep_for(200ms);
    std::printf(
        "sockets: %d logged in (server %.1f MiB), %d frames of %zu bytes answered; server %.1f MiB "
        "resident\n",
        loggedIn, idle, answered, frame.size(), residentMiB(s.pid));
}

// A peer that sends one header byte every 0.5 s, and connects again when the server closes it.
class SlowPeer : public std::enable_shared_from_this<SlowPeer> {
public:
    SlowPeer(asio::io_context& io, unsigned short port, asio::ssl::context* tls, std::string from)
        : io_(io), port_(port), tls_(tls), timer_(io), from_(std::move(from)) {}
    void connect() {
        socket_ = std::make_unique<asio::ip::tcp::socket>(io_);
        stream_.reset();
        sent_ = 0;
        asio::error_code ec;
        socket_->open(asio::ip::tcp::v4(), ec);
        socket_->bind({asio::ip::make_address(from_), 0}, ec);
        auto self = shared_from_this();
        socket_->async_connect({asio::ip::make_address("127.0.0.1"), port_}, [self](
                                                                                 const asio::error_code& e) {
            if (e) return self->later();
            if (!self->tls_) return self->tick();
            self->stream_ =
                std::make_unique<asio::ssl::stream<asio::ip::tcp::socket&>>(*self->socket_, *self->tls_);
            self->stream_->async_handshake(asio::ssl::stream_base::client, [self](const asio::error_code& h) {
                if (h) return self->later();
                self->tick();
            });
        });
    }

private:
    void later() {
        auto self = shared_from_this();
        timer_.expires_after(500ms);
        timer_.async_wait([self](const asio::error_code& e) {
            if (!e) self->connect();
        });
    }
    void tick() {
        static const std::string header = "GET /health HTTP/1.1\r\nX-Slow: ";
        const char byte = header[std::min(sent_++, header.size() - 1)];
        auto self = shared_from_this();
        auto next = [self](const asio::error_code& e, std::size_t) {
            if (e) return self->later();
            self->timer_.expires_after(500ms);
            self->timer_.async_wait([self](const asio::error_code& t) {
                if (!t) self->tick();
            });
        };
        one_ = byte;
        if (stream_)
            asio::async_write(*stream_, asio::buffer(&one_, 1), next);
        else
            asio::async_write(*socket_, asio::buffer(&one_, 1), next);
    }

    asio::io_context& io_;
    unsigned short port_;
    asio::ssl::context* tls_;
    asio::steady_timer timer_;
    std::string from_;
    std::unique_ptr<asio::ip::tcp::socket> socket_;
    std::unique_ptr<asio::ssl::stream<asio::ip::tcp::socket&>> stream_;
    std::size_t sent_ = 0;
    char one_ = 0;
};

void slowScenario(const Server& s, int count, int addresses, double seconds, bool https) {
    const unsigned short port = https ? s.https : s.http;
    if (port == 0) {
        std::printf("slow https: the server runs without https\n");
        return;
    }
    asio::ssl::context tls(asio::ssl::context::tls_client);
    tls.set_verify_mode(asio::ssl::verify_none);
    asio::io_context io;
    std::vector<std::shared_ptr<SlowPeer>> peers;
    for (int i = 0; i < count; ++i) {
        peers.push_back(std::make_shared<SlowPeer>(io, port, https ? &tls : nullptr,
                                                   "127.0.0." + std::to_string(2 + i % addresses)));
        peers.back()->connect();
    }
    std::thread slow([&] {
        io.run_for(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds + 1)));
    });
    std::this_thread::sleep_for(1s);  // every slow peer is on
    asio::io_context mine;
    int asked = 0, answered = 0;
    double rss = 0;
    for (const auto end = Clock::now() + std::chrono::duration<double>(seconds); Clock::now() < end;) {
        ++asked;
        answered += request(mine, port, "GET /health HTTP/1.1\r\n\r\n", "127.0.0.1", nullptr,
                            https ? &tls : nullptr) == 200;
        rss = std::max(rss, residentMiB(s.pid));
        std::this_thread::sleep_for(20ms);
    }
    slow.join();
    std::printf(
        "slow %s: %d sockets from %d address(es) from 127.0.0.2 for %.0f s: %d of %d requests from 127.0.0.1 "
        "answered (%.1f %%); server up to %.1f MiB resident\n",
        https ? "https" : "http", count, addresses, seconds, answered, asked,
        asked ? 100.0 * answered / asked : 0.0, rss);
}

void raiseDescriptorLimit(rlim_t needed) {
    rlimit r{};
    if (::getrlimit(RLIMIT_NOFILE, &r) != 0 || r.rlim_cur >= needed) return;
    r.rlim_cur = std::min(needed, r.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &r);
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
#ifdef KING_SERVER_EXE
    o.server = KING_SERVER_EXE;  // the build's own, unless --server names another
#endif
    // Started the way the Google benchmarks are (`--benchmark_min_time=...`, one quick pass of each
    // in the test run): the small scenarios of the ctest run.
    if (argc == 2 && std::string(argv[1]).rfind("--benchmark_", 0) == 0) {
        o.tunnels = 20;
        o.sockets = 8;
        o.slow = 20;
        o.seconds = 1;
        argc = 1;
    }
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i], v = argv[i + 1];
        if (a == "--server")
            o.server = v;
        else if (a == "--settings")
            o.settings = v;
        else if (a == "--tunnels")
            o.tunnels = std::stoi(v);
        else if (a == "--sockets")
            o.sockets = std::stoi(v);
        else if (a == "--slow")
            o.slow = std::stoi(v);
        else if (a == "--slow-addresses")
            o.slowAddresses = std::max(1, std::min(250, std::stoi(v)));
        else if (a == "--seconds")
            o.seconds = std::stod(v);
    }
    if (o.server.empty() || argc % 2 == 0) {
        std::cerr << "usage: bench_server_front --server KING_SERVER_EXE [--settings FILE] [--tunnels N]\n"
                     "       [--sockets N] [--slow N] [--slow-addresses N] [--seconds T]\n";
        return 2;
    }
    ::signal(SIGPIPE, SIG_IGN);
    raiseDescriptorLimit(static_cast<rlim_t>(o.slow + o.sockets + 256));
    Server s;
    if (!start(o, s)) return 1;
    std::printf("server at start: %.1f MiB resident\n", residentMiB(s.pid));
    if (o.tunnels > 0) tunnelScenario(s, o.tunnels);
    if (o.sockets > 0) socketScenario(s, o.sockets);
    if (o.slow > 0) {
        slowScenario(s, o.slow, o.slowAddresses, o.seconds, false);
        slowScenario(s, o.slow, o.slowAddresses, o.seconds, true);
    }
    const bool alive = ::kill(s.pid, 0) == 0;
    stop(s);
    return alive ? 0 : 1;
}
