/*
 * Runs the server as a child process and talks to it as a client would. The constructor forks,
 * then blocks on the child's first output line, which tells the ports the system chose; a test can
 * connect as soon as it returns. The client has no thread of its own: bytes are read only while a
 * caller waits, decoded into an inbox, and matched there, so messages nobody asked for yet are
 * kept. The functions at the end open the server's database file directly, beside the running
 * process.
 */
#include "ServerHarness.h"

#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#ifndef KING_SERVER_EXE
#error "KING_SERVER_EXE must name the king-server executable"
#endif

namespace itest {

ServerProcess::ServerProcess(std::vector<std::string> extraArgs) {
    // Together with the process id this gives each server its own directory, such as
    // king-itest-4711-0 and then king-itest-4711-1, also when test processes run side by side.
    static std::atomic<int> counter{0};
    dir_ = std::filesystem::temp_directory_path() /
           ("king-itest-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // An earlier process with the same id may have left a directory behind, and its database must
    // not be picked up.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);

    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
    std::vector<std::string> args = {KING_SERVER_EXE, "--port", "0",    "--http-port", "0",
                                     "--https-port",  "0",      "--db", databasePath()};
    // The extra arguments come last, which lets a test name a second --db to start on the database
    // of an earlier server.
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    std::string errPath = (dir_ / "server.log").string();
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::close(out[1]);
        // Errors go to a file and not to a pipe, so log() can read them while the server runs and
        // nobody has to drain them.
        FILE* err = std::fopen(errPath.c_str(), "w");
        if (err) ::dup2(fileno(err), 2);
        // Only the three standard descriptors go to the server: what the test runner left open
        // would otherwise change what the server holds (and the limits tests count).
        ::close_range(3, ~0U, 0);
        // The pointers refer into the strings of `args`, which must stay unchanged until execv;
        // the list has to end with a null pointer.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    // The first line names the ports; nothing else is needed from stdout.
    std::string line;
    // The parent has closed its own write end, so a child that dies without printing a line ends
    // this loop with a read of 0 instead of blocking it.
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line.push_back(c);
    ::close(out[0]);
    // "king-server listening on 127.0.0.1:PORT (http HTTPPORT)"
    int port = 0, httpPort = 0;
    if (std::sscanf(line.c_str(), "king-server listening on 127.0.0.1:%d (http %d)", &port, &httpPort) != 2 ||
        port <= 0 || port > 65535 || httpPort <= 0 || httpPort > 65535) {
        // The destructor does not run for an object whose constructor throws, so the child is
        // ended and reaped here.
        stop();
        throw std::runtime_error("king-server did not start: '" + line + "' " + log());
    }
    port_ = static_cast<unsigned short>(port);
    httpPort_ = static_cast<unsigned short>(httpPort);
    // "... (https HTTPSPORT)" when the build made a certificate.
    int httpsPort = 0;
    // This part of the line is optional: without it the port stays 0 and the start still counts as
    // good.
    if (auto at = line.find("(https ");
        at != std::string::npos && std::sscanf(line.c_str() + at, "(https %d)", &httpsPort) == 1)
        httpsPort_ = static_cast<unsigned short>(httpsPort);
}

ServerProcess::~ServerProcess() {
    // The process must be gone before its directory is removed, or it could still write there. The
    // error code keeps the removal from throwing out of the destructor.
    stop();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

void ServerProcess::stop() {
    end(SIGTERM);
}

void ServerProcess::kill() {
    end(SIGKILL);
}

// Signals the child and waits, without a time limit, until it has ended. Setting pid_ to -1 makes
// later calls do nothing, so the destructor may follow stop() or kill(), and a process id the
// system has given out again is not signalled.
void ServerProcess::end(int signal) {
    if (pid_ <= 0) return;
    ::kill(pid_, signal);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

std::string ServerProcess::log() const {
    std::ifstream in(dir_ / "server.log");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TestClient::TestClient(unsigned short port) : socket_(io_) {
    socket_.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    // Small frames are sent at once instead of being held back to be joined with later ones.
    socket_.set_option(asio::ip::tcp::no_delay(true));
}

void TestClient::send(const net::Message& m) {
    sendRaw(net::encodeFrame(m));
}

void TestClient::sendRaw(const std::vector<std::uint8_t>& bytes) {
    // A write error is dropped on purpose of the caller's flow: a server that has already closed
    // the connection is noticed by the next read in pump().
    asio::error_code ec;
    asio::write(socket_, asio::buffer(bytes), ec);
}

void TestClient::zone(const std::string& command, net::ServerObject params) {
    net::Message m;
    m.kind = net::MessageKind::ZoneRequest;
    m.command = command;
    m.params = std::move(params);
    send(m);
}

void TestClient::room(int roomId, const std::string& command, net::ServerObject params) {
    net::Message m;
    m.kind = net::MessageKind::RoomRequest;
    m.command = command;
    m.roomId = roomId;
    m.params = std::move(params);
    send(m);
}

// Does one read, up to the deadline, and tells whether bytes came. The handler refers to locals of
// this function, so it has to have run before the function returns.
bool TestClient::pump(Clock::time_point deadline) {
    if (!open_) return false;
    bool got = false;
    bool done = false;
    socket_.async_read_some(asio::buffer(buffer_), [&](const asio::error_code& ec, std::size_t n) {
        done = true;
        // A read cancelled at the deadline is no sign of a closed connection; other errors, the
        // end of the stream among them, are.
        if (ec == asio::error::operation_aborted) return;
        if (ec) {
            open_ = false;
            return;
        }
        decoder_.feed(buffer_.data(), n);
        // One read can bring several frames or only part of one; the decoder keeps the part until
        // the next read.
        for (;;) {
            auto r = decoder_.next();
            if (r.status == net::FrameDecoder::Status::NeedMore) break;
            if (r.status == net::FrameDecoder::Status::Message) inbox_.push_back(std::move(r.message));
        }
        got = true;
    });
    // A context that ran out of work stays stopped, and without this the next run would return at
    // once.
    io_.restart();
    auto now = Clock::now();
    io_.run_for(deadline > now ? deadline - now : Clock::duration::zero());
    if (!done) {
        socket_.cancel();
        io_.restart();
        io_.run();  // let the cancelled read finish
    }
    return got;
}

std::optional<net::Message> TestClient::waitFor(const std::function<bool(const net::Message&)>& match,
                                                std::chrono::milliseconds wait) {
    auto deadline = Clock::now() + wait;
    for (;;) {
        // The inbox is searched before the deadline is checked, so a message that came with the
        // last read, or before the server closed, is still found. The oldest match is taken and
        // the others stay in order.
        for (auto it = inbox_.begin(); it != inbox_.end(); ++it) {
            if (match(*it)) {
                net::Message m = std::move(*it);
                inbox_.erase(it);
                return m;
            }
        }
        if (Clock::now() >= deadline || !open_) return std::nullopt;
        pump(deadline);
    }
}

std::optional<net::Message> TestClient::waitFor(net::MessageKind kind, const std::string& command,
                                                std::chrono::milliseconds wait) {
    return waitFor(
        [&](const net::Message& m) { return m.kind == kind && (command.empty() || m.command == command); },
        wait);
}

std::optional<net::ServerObject> TestClient::login(const std::string& deviceId, const std::string& token,
                                                   const std::string& zone) {
    net::Message m;
    m.kind = net::MessageKind::Login;
    m.command = zone;
    m.params.putUtfString("userName", "");
    m.params.putUtfString("password", "");
    net::ServerObject p;
    if (!token.empty()) p.putUtfString("fbToken", token);
    if (!deviceId.empty()) p.putUtfString("deviceId", deviceId);
    p.putUtfString("clientVer", "1.0.0");
    m.params.putObject("params", p);
    send(m);
    // Waiting for either outcome lets a refused login return at once instead of after the full
    // wait.
    auto r = waitFor([](const net::Message& x) {
        return x.kind == net::MessageKind::LoginOk || x.kind == net::MessageKind::LoginError;
    });
    if (!r || r->kind != net::MessageKind::LoginOk) return std::nullopt;
    return r->params.getObject("data");
}

bool TestClient::closedByServer(std::chrono::milliseconds wait) {
    auto deadline = Clock::now() + wait;
    while (open_ && Clock::now() < deadline) pump(deadline);
    return !open_;
}

int storedMoney(const ServerProcess& server, int accountId) {
    return static_cast<int>(storedNumber(server, "SELECT money FROM accounts WHERE id = ?", accountId));
}

std::int64_t storedNumber(const ServerProcess& server, const std::string& sql, std::int64_t param) {
    sqlite3* db = nullptr;
    std::int64_t value = -1;
    if (sqlite3_open_v2(server.databasePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
            // A query without a placeholder, such as a plain COUNT(*), is run without binding
            // `param`.
            if (sqlite3_bind_parameter_count(st) > 0) sqlite3_bind_int64(st, 1, param);
            if (sqlite3_step(st) == SQLITE_ROW) value = sqlite3_column_int64(st, 0);
        }
        sqlite3_finalize(st);
    }
    // SQLite can hand out a handle even when opening fails, so it is closed on both paths; closing
    // null does nothing.
    sqlite3_close(db);
    return value;
}

bool writeBeside(const ServerProcess& server, const std::string& sql) {
    sqlite3* db = nullptr;
    bool ok =
        sqlite3_open_v2(server.databasePath().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    // Waits up to five seconds for a lock the server holds, instead of failing at once as busy.
    sqlite3_busy_timeout(db, 5000);
    ok = ok && sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

}  // namespace itest
