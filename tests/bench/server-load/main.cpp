// king-server-load: N clients on loopback log in as guests and send zone commands for T seconds
// against one king-server; prints replies per second and the 99th percentile latency, and fails
// when any request went unanswered.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <asio.hpp>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "net/Codec.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    std::string server;  // executable to start; empty: use --port
    unsigned short port = 0;
    int clients = 16;
    double seconds = 5;
};

struct Stats {
    std::uint64_t sent = 0;
    std::uint64_t replies = 0;
    std::vector<double> latencies;  // milliseconds
    int failedClients = 0;
};

// One client: connect, log in, then one request at a time until the run ends.
class LoadClient : public std::enable_shared_from_this<LoadClient> {
public:
    LoadClient(asio::io_context& io, Stats& stats, Clock::time_point end)
        : socket_(io), stats_(stats), end_(end) {}

    void start(const asio::ip::tcp::endpoint& ep) {
        auto self = shared_from_this();
        socket_.async_connect(ep, [self](const asio::error_code& ec) {
            if (ec) return self->fail("connect: " + ec.message());
            asio::error_code ignored;
            self->socket_.set_option(asio::ip::tcp::no_delay(true), ignored);
            net::Message login;
            login.kind = net::MessageKind::Login;
            login.command = "King";
            login.params.putObject("params", net::ServerObject{}.putUtfString("clientVer", "1.0.0"));
            self->write(login);
            self->read();
        });
    }

private:
    void fail(const std::string& why) {
        if (failed_) return;
        failed_ = true;
        ++stats_.failedClients;
        std::cerr << "king-server-load: a client failed: " << why << "\n";
        asio::error_code ec;
        socket_.close(ec);
    }

    void write(const net::Message& m) {
        auto frame = std::make_shared<std::vector<std::uint8_t>>(net::encodeFrame(m));
        auto self = shared_from_this();
        asio::async_write(socket_, asio::buffer(*frame),
                          [self, frame](const asio::error_code& ec, std::size_t) {
                              if (ec) self->fail("write: " + ec.message());
                          });
    }

    void next() {
        if (Clock::now() >= end_) {
            done_ = true;
            asio::error_code ec;
            socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
            socket_.close(ec);
            return;
        }
        static const char* commands[] = {"LOAD_TOURNAMENT_INFO", "QUICK_PLAY_REQ"};
        net::Message m;
        m.kind = net::MessageKind::ZoneRequest;
        m.command = commands[turn_++ % 2];
        waitingFor_ = m.command;
        sentAt_ = Clock::now();
        ++stats_.sent;
        write(m);
    }

    void read() {
        auto self = shared_from_this();
        socket_.async_read_some(asio::buffer(buffer_), [self](const asio::error_code& ec, std::size_t n) {
            if (self->done_ || self->failed_) return;
            if (ec) return self->fail("read: " + ec.message());
            self->decoder_.feed(self->buffer_.data(), n);
            for (;;) {
                auto r = self->decoder_.next();
                if (r.status == net::FrameDecoder::Status::NeedMore) break;
                if (r.status != net::FrameDecoder::Status::Message)
                    return self->fail("bad frame: " + r.error);
                self->handle(r.message);
                if (self->done_ || self->failed_) return;
            }
            self->read();
        });
    }

    void handle(const net::Message& m) {
        if (m.kind == net::MessageKind::LoginError) return fail("login refused");
        if (m.kind == net::MessageKind::LoginOk) return next();
        if (m.kind == net::MessageKind::Response && m.command == waitingFor_) {
            ++stats_.replies;
            stats_.latencies.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - sentAt_).count());
            waitingFor_.clear();
            next();
        }
    }

    asio::ip::tcp::socket socket_;
    Stats& stats_;
    Clock::time_point end_;
    net::FrameDecoder decoder_;
    std::array<std::uint8_t, 16384> buffer_{};
    std::string waitingFor_;
    Clock::time_point sentAt_;
    unsigned turn_ = 0;
    bool done_ = false;
    bool failed_ = false;
};

int startServer(const std::string& exe, const std::filesystem::path& dir, unsigned short& port) {
    int out[2];
    if (::pipe(out) != 0) return -1;
    std::string db = (dir / "load.db").string();
    std::string log = (dir / "server.log").string();
    int pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::close(out[1]);
        if (FILE* err = std::fopen(log.c_str(), "w")) ::dup2(fileno(err), 2);
        ::execl(exe.c_str(), exe.c_str(), "--port", "0", "--http-port", "0", "--db", db.c_str(), nullptr);
        ::_exit(127);
    }
    ::close(out[1]);
    std::string line;
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line.push_back(c);
    ::close(out[0]);
    int bound = 0;
    auto colon = line.find(':');
    if (colon == std::string::npos || std::sscanf(line.c_str() + colon + 1, "%d", &bound) != 1 ||
        bound <= 0 || bound > 65535) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        return -1;
    }
    port = static_cast<unsigned short>(bound);
    return pid;
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!v) return false;
        ++i;
        try {
            if (a == "--server") {
                o.server = v;
            } else if (a == "--port") {
                o.port = static_cast<unsigned short>(std::stoi(v));
            } else if (a == "--clients") {
                o.clients = std::clamp(std::stoi(v), 1, 1000);
            } else if (a == "--seconds") {
                o.seconds = std::clamp(std::stod(v), 0.1, 600.0);
            } else {
                return false;
            }
        } catch (const std::exception&) {
            return false;
        }
    }
    return !o.server.empty() || o.port != 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        std::cerr << "usage: king-server-load (--server KING_SERVER_EXE | --port PORT) [--clients N] "
                     "[--seconds T]\n"
                     "  Runs N loopback clients for T seconds against one server (started with a temporary\n"
                     "  database when --server is given) and reports replies per second and p99 latency.\n";
        return 2;
    }
    std::filesystem::path dir;
    int pid = -1;
    if (!o.server.empty()) {
        dir = std::filesystem::temp_directory_path() / ("king-load-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        pid = startServer(o.server, dir, o.port);
        if (pid < 0) {
            std::cerr << "king-server-load: the server did not start\n";
            return 1;
        }
    }

    asio::io_context io(1);
    Stats stats;
    auto start = Clock::now();
    auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.seconds));
    asio::ip::tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), o.port);
    for (int i = 0; i < o.clients; ++i) std::make_shared<LoadClient>(io, stats, end)->start(ep);
    // A bounded run: whatever is still outstanding a few seconds after the end counts as lost.
    io.run_for(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.seconds + 5)));
    double elapsed = std::chrono::duration<double>(Clock::now() - start).count();

    if (pid > 0) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    std::sort(stats.latencies.begin(), stats.latencies.end());
    double p99 = 0;
    if (!stats.latencies.empty()) {
        p99 = stats.latencies[std::min(stats.latencies.size() - 1, stats.latencies.size() * 99 / 100)];
    }
    std::printf("clients %d, seconds %.1f: %llu requests, %llu replies, %.0f replies/s, p99 %.3f ms\n",
                o.clients, elapsed, static_cast<unsigned long long>(stats.sent),
                static_cast<unsigned long long>(stats.replies), stats.replies / std::max(o.seconds, 0.001),
                p99);
    if (stats.failedClients > 0 || stats.replies != stats.sent || stats.sent == 0) {
        std::fprintf(stderr, "king-server-load: %d clients failed, %llu requests unanswered\n",
                     stats.failedClients, static_cast<unsigned long long>(stats.sent - stats.replies));
        return 1;
    }
    return 0;
}
