// king-server-load: loopback clients against one king-server. Measured clients log in as guests
// and send zone commands one at a time; optional idle clients only stay logged in, and optional
// rooms have four clients each that play their cards at a human's pace; new-guest clients log in
// as a new guest on a new connection again and again. Prints p50, p99, max and replies per second
// of the measured clients (and the server's resident memory when it started the server), and fails
// when any request went unanswered. Every loop ends by itself.
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <asio.hpp>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "net/Codec.h"

namespace {

using Clock = std::chrono::steady_clock;

// parse() fills this from the command line and checks the ranges. With `server` set, startServer()
// later overwrites `port` with the one the server bound.
struct Options {
    std::string server;  // executable to start; empty: use --port
    unsigned short port = 0;
    int clients = 16;
    int idle = 0;
    int rooms = 0;
    int newGuests = 0;
    int serverCpu = -1;  // the core the started server is pinned to; -1: not pinned
    double seconds = 5;
    double intervalMs = 0;  // a measured client's pause between a reply and its next request
};

// Measured and NewGuest clients add to `sent`, `replies` and the latencies. Idle and Player
// clients are load in the background: they count towards setup, but their traffic stays out of the
// latency figures.
enum class Role { Measured, Idle, Player, NewGuest };

// Shared by all clients, which run on several threads (each client on its own strand): counts,
// and the measured phase, which starts once every client has logged in (and joined its room), so
// the logins do not count as latency.
struct Run {
    Run(asio::io_context& context, asio::ip::tcp::endpoint ep) : io(context), endpoint(ep) {}
    asio::io_context& io;
    asio::ip::tcp::endpoint endpoint;
    double seconds = 5;
    double intervalMs = 0;
    // Clients the measured phase still waits for: idle, player and measured ones. New-guest
    // clients are not counted here, so they must not call setupDone().
    std::atomic<int> settingUp{0};
    // Posted to `io` once the phase has begun. main() sets it before the phase can start and uses
    // it to cancel the setup timer.
    std::function<void()> onMeasuring;
    // The end of the phase as raw clock ticks, so that other threads can read it without the lock.
    // Until the phase begins it is the largest time point, so a check of "now >= end()" is false.
    std::atomic<Clock::rep> endTicks{Clock::time_point::max().time_since_epoch().count()};
    std::atomic<bool> measuring{false};
    std::atomic<std::uint64_t> sent{0};
    std::atomic<std::uint64_t> replies{0};
    std::atomic<std::uint64_t> cardsPlayed{0};
    std::atomic<std::uint64_t> logins{0};  // of the new-guest clients, counted in `replies` too
    std::atomic<int> failedClients{0};
    std::atomic<int> failedSetup{0};
    std::mutex mutex;
    std::vector<std::function<void()>> waiting;  // measured clients to start

    Clock::time_point end() const { return Clock::time_point(Clock::duration(endTicks.load())); }
    void setupDone() {
        // The atomic decrement lets exactly one caller see zero, even when clients finish setup on
        // different threads. Clients that get ready after a setup timeout still count down here,
        // and the repeated start then returns early.
        if (--settingUp == 0) startMeasuring();
    }
    // Runs `start` now when the measured phase is on, else when it begins.
    void whenMeasuring(std::function<void()> start) {
        {
            // The flag is tested and the list extended under the same lock that startMeasuring()
            // holds while it sets the flag and takes the list. Without it a client could be added
            // just after the list was taken and would never start.
            std::lock_guard<std::mutex> lock(mutex);
            if (!measuring) {
                waiting.push_back(std::move(start));
                return;
            }
        }
        start();
    }
    void startMeasuring() {
        std::vector<std::function<void()>> go;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // There are several ways in here: the last client to get ready, the setup timeout, and
            // main() when there is nothing to set up. The first one wins, and later calls must not
            // move the end time.
            if (measuring) return;
            auto e = Clock::now() +
                     std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
            // Stored before `measuring`, so a thread that sees the flag set also sees the real end
            // time and not the initial maximum.
            endTicks = e.time_since_epoch().count();
            measuring = true;
            go = std::move(waiting);
        }
        // Called after the lock is released, so a callback may use whenMeasuring() itself without
        // a deadlock. The callbacks post to their client's strand, which keeps this loop short.
        for (auto& f : go) f();
        if (onMeasuring) asio::post(io, onMeasuring);
    }
};

// One connection driven by callbacks. start() connects and logs in, then read() feeds the decoder
// and passes each message to handle(), whose answer depends on the role. Pending handlers hold a
// shared pointer to the client, so it outlives its outstanding operations. The socket and the
// timer complete on the client's strand, so the members need no lock.
class LoadClient : public std::enable_shared_from_this<LoadClient> {
public:
    LoadClient(Run& run, asio::io_context& io, Role role)
        : strand_(asio::make_strand(io)), socket_(strand_), timer_(strand_), run_(run), role_(role) {}

    std::vector<double> latencies;  // milliseconds; read once the run is over

    void start() {
        if (role_ != Role::NewGuest) return connectAndLogIn();
        // This role is not in `settingUp`. Being ready from the start keeps fail() from calling
        // setupDone() for it and from counting it as a setup failure.
        ready_ = true;
        // A new guest asks nothing before the measured phase: its login is what is measured.
        auto self = shared_from_this();
        // The callback runs on whichever thread starts the phase, so it only posts the real work
        // to this client's own strand.
        run_.whenMeasuring([self] { asio::post(self->strand_, [self] { self->nextGuest(); }); });
    }

private:
    void connectAndLogIn() {
        auto self = shared_from_this();
        socket_.async_connect(run_.endpoint, [self](const asio::error_code& ec) {
            if (ec) return self->fail("connect: " + ec.message());
            asio::error_code ignored;
            // Turns off Nagle's algorithm: small request frames go out at once instead of waiting
            // for an acknowledgement, which would show up as latency.
            self->socket_.set_option(asio::ip::tcp::no_delay(true), ignored);
            net::Message login;
            login.kind = net::MessageKind::Login;
            login.command = "King";
            login.params.putObject("params", net::ServerObject{}.putUtfString("clientVer", "1.0.0"));
            self->write(login);
            // Reading starts without waiting for the login to be written. From here one read is
            // outstanding at a time, as read() calls itself again only after it has handled what
            // arrived.
            self->read();
        });
    }

    // A new connection and a login without a device id: one new guest account each time.
    void nextGuest() {
        if (Clock::now() >= run_.end()) return stopAtEnd();
        socket_ = asio::ip::tcp::socket(strand_);
        // Bytes left over from the previous connection must not be taken as the start of a frame
        // on the new one.
        decoder_ = net::FrameDecoder{};
        // Taken before the connect, so a new guest's latency covers the TCP connection as well as
        // the login.
        sentAt_ = Clock::now();
        ++run_.sent;
        connectAndLogIn();
    }

    void fail(const std::string& why) {
        // Closing the socket makes outstanding operations complete with errors, and these can lead
        // back here. The first failure is the one that counts.
        if (failed_) return;
        failed_ = true;
        // A client that fails during setup still reports itself as done, otherwise the others
        // would wait for it until the setup timeout.
        if (!ready_) {
            ++run_.failedSetup;
            run_.setupDone();
        }
        if (role_ == Role::Measured || role_ == Role::NewGuest) ++run_.failedClients;
        // Limits the output when many clients fail. A measured client lost during setup adds one
        // to both counters, so four such failures print (sums 2, 4, 6, 8) and the fifth, at 10,
        // stays silent.
        if (run_.failedClients + run_.failedSetup < 10)
            std::cerr << "king-server-load: a client failed: " << why << "\n";
        asio::error_code ec;
        socket_.close(ec);
        timer_.cancel();
    }

    void write(const net::Message& m) {
        // asio::buffer() does not own its bytes. The completion handler holds the shared frame, so
        // it lives until the whole write is finished.
        auto frame = std::make_shared<std::vector<std::uint8_t>>(net::encodeFrame(m));
        auto self = shared_from_this();
        asio::async_write(socket_, asio::buffer(*frame),
                          [self, frame](const asio::error_code& ec, std::size_t) {
                              if (ec) self->fail("write: " + ec.message());
                          });
    }

    void stopAtEnd() {
        // Set before the close, so the read that the close aborts returns quietly in read()
        // instead of being reported as a failure.
        done_ = true;
        asio::error_code ec;
        socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
        socket_.close(ec);
        timer_.cancel();
    }

    void next() {
        // No request goes out after the end. One sent just before it is still waited for, and its
        // reply leads back here, where the client closes.
        if (Clock::now() >= run_.end()) return stopAtEnd();
        static const char* commands[] = {"LOAD_TOURNAMENT_INFO", "QUICK_PLAY_REQ"};
        net::Message m;
        m.kind = net::MessageKind::ZoneRequest;
        // Alternates between the two commands: turn 0 sends the first, turn 1 the second, turn 2
        // the first again.
        m.command = commands[turn_++ % 2];
        waitingFor_ = m.command;
        sentAt_ = Clock::now();
        // Counts just the requests whose answer is counted in `replies`. Pongs, room moves and the
        // logins of the other roles are left out, because main() takes any difference between the
        // two numbers as unanswered requests.
        ++run_.sent;
        write(m);
    }

    void read() {
        auto self = shared_from_this();
        socket_.async_read_some(asio::buffer(buffer_), [self](const asio::error_code& ec, std::size_t n) {
            // Tested before `ec`: a socket this client closed itself also completes its read with
            // an error, and that is no failure.
            if (self->done_ || self->failed_) return;
            if (ec) return self->fail("read: " + ec.message());
            self->decoder_.feed(self->buffer_.data(), n);
            // One read may bring several frames or only part of one. Complete frames are handled
            // until the decoder asks for more, and it keeps the unfinished rest for the next read.
            for (;;) {
                auto r = self->decoder_.next();
                if (r.status == net::FrameDecoder::Status::NeedMore) break;
                if (r.status != net::FrameDecoder::Status::Message)
                    return self->fail("bad frame: " + r.error);
                self->handle(r.message);
                // handle() may have closed the socket. Reading on would then start an operation on
                // a connection that is gone.
                if (self->done_ || self->failed_) return;
            }
            self->read();
        });
    }

    void ready() {
        ready_ = true;
        run_.setupDone();
        // Idle and playing clients stop with the run as well.
        waitForEnd();
    }
    void waitForEnd() {
        auto self = shared_from_this();
        // One timer serves two purposes: this poll for idle and playing clients, and the pause in
        // pauseThenNext() for measured ones. No role uses both, so neither cancels the other's
        // wait.
        timer_.expires_after(std::chrono::milliseconds(200));
        timer_.async_wait([self](const asio::error_code& ec) {
            if (ec || self->done_ || self->failed_) return;
            if (self->run_.measuring && Clock::now() >= self->run_.end()) return self->stopAtEnd();
            // The poll also plays the chosen move, so a move goes out at the first tick after
            // `playAt_`, up to about 200 ms late.
            if (self->pending_ && Clock::now() >= self->playAt_) self->playCard();
            self->waitForEnd();
        });
    }

    void handle(const net::Message& m) {
        // Answered first and for every role, also while the login is still open, and without any
        // effect on the counters.
        if (m.kind == net::MessageKind::Ping) {
            net::Message pong;
            pong.kind = net::MessageKind::Pong;
            return write(pong);
        }
        if (m.kind == net::MessageKind::LoginError) return fail("login refused");
        if (m.kind == net::MessageKind::LoginOk && role_ == Role::NewGuest) {
            ++run_.replies;
            ++run_.logins;
            latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sentAt_).count());
            // Closed with a reset, so thousands of logins a second leave no ports waiting.
            asio::error_code ec;
            socket_.set_option(asio::socket_base::linger(true, 0), ec);
            socket_.close(ec);
            // Stops the read loop that is calling handle() at this moment. The next guest is
            // posted and not called directly, so on this strand it runs after that loop has
            // returned. Only then is the flag cleared and the socket and decoder replaced.
            done_ = true;
            auto self = shared_from_this();
            asio::post(strand_, [self] {
                self->done_ = false;
                self->nextGuest();
            });
            return;
        }
        if (role_ == Role::NewGuest) return;
        if (m.kind == net::MessageKind::LoginOk) {
            // The id by which handleRoom() finds this client's own seat in the list of players.
            if (const net::ServerObject* user = m.params.tryGetObject("user"))
                userId_ = user->tryGetInt("id").value_or(0);
            switch (role_) {
                case Role::Measured: {
                    auto self = shared_from_this();
                    // With pauses, each client starts at its own moment in the first pause, so the
                    // clients do not all ask at once.
                    run_.whenMeasuring(
                        [self] { asio::post(self->strand_, [self] { self->pauseThenNext(true); }); });
                    // Set before setupDone(): a failure from here on counts as a lost client and
                    // does not lower `settingUp` a second time.
                    ready_ = true;
                    run_.setupDone();
                    return;
                }
                case Role::Idle:
                    return ready();
                case Role::NewGuest:
                    return;
                case Role::Player: {
                    // Logging in does not make a player ready. It asks for a game first and calls
                    // ready() when the room has been joined, so the measured phase waits until the
                    // rooms are filled.
                    net::Message start;
                    start.kind = net::MessageKind::ZoneRequest;
                    start.command = "START_GAME_REQ";
                    start.params.putInt("tier", 0);
                    return write(start);
                }
            }
        }
        if (role_ == Role::Player) return handleRoom(m);
        if (m.kind == net::MessageKind::Response && m.command == waitingFor_) {
            ++run_.replies;
            latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sentAt_).count());
            // Cleared so that a second response with the same command, arriving before the next
            // request, is not counted as another reply.
            waitingFor_.clear();
            pauseThenNext(false);
        }
    }

    void pauseThenNext(bool first) {
        // Without an interval the next request follows in the same call, so each client keeps one
        // request in flight. The request rate then depends on how fast the server answers.
        if (run_.intervalMs <= 0) return next();
        // With an interval of 1000 ms the first pause is a random 0 to 1000 ms, and each later one
        // is the full 1000 ms after a reply.
        double ms =
            first ? run_.intervalMs * std::uniform_real_distribution<double>(0, 1)(random_) : run_.intervalMs;
        auto self = shared_from_this();
        timer_.expires_after(
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(ms)));
        timer_.async_wait([self](const asio::error_code& ec) {
            if (!ec && !self->done_ && !self->failed_) self->next();
        });
    }

    // A player: ready once seated; on its turn it chooses a contract or plays its first playable
    // card after a human's thinking time.
    void handleRoom(const net::Message& m) {
        if (m.kind == net::MessageKind::RoomJoined) {
            roomId_ = m.roomId.value_or(-1);
            net::Message ready;
            ready.kind = net::MessageKind::RoomRequest;
            ready.command = "PLAYER_READY_FOR_GAME";
            ready.roomId = roomId_;
            write(ready);
            // `this->` is needed because the local message `ready` hides the method of that name.
            return this->ready();
        }
        if (m.kind == net::MessageKind::Response && m.command == "ERROR") return fail("refused in the lobby");
        if (m.kind != net::MessageKind::Response ||
            (m.command != "INIT_GAME" && m.command != "MODEL_UPDATED"))
            return;
        // The state may sit in a nested "game" object or directly in the parameters, and both
        // forms are read.
        const net::ServerObject* game = m.params.tryGetObject("game");
        if (!game) game = &m.params;
        const net::ServerArray* players = game->tryGetArray("players");
        const std::string* state = game->tryGetUtfString("state");
        // A new state makes the move chosen from the previous one obsolete. The choice is made
        // again below, and the thinking time starts anew.
        pending_.reset();
        if (!players || !state || !game->tryGetBool("playAllowed").value_or(true)) return;
        for (std::size_t i = 0; i < players->size(); ++i) {
            const net::ServerObject* p = players->tryGetObject(i);
            // A player entry without an id yields -1, which differs from the 0 used when the login
            // reply had no id, so two missing ids never match.
            if (!p || p->tryGetInt("userId").value_or(-1) != userId_ ||
                !p->tryGetBool("isActive").value_or(false))
                continue;
            net::Message move;
            move.kind = net::MessageKind::RoomRequest;
            move.roomId = roomId_;
            if (*state == "SELECT_CONTRACT") {
                move.command = "SELECT_CONTRACT";
                const net::ServerArray* open = game->tryGetArray("negativeContracts");
                // As long as this player has negative games left and one is open, the first open
                // one is taken. Otherwise the choice is contract 0 with a trump suit.
                if (p->tryGetInt("negativeGamesRemaining").value_or(0) > 0 && open && !open->empty() &&
                    open->tryGetInt(0)) {
                    move.params.putInt("contract", *open->tryGetInt(0));
                } else {
                    move.params.putInt("contract", 0);
                    move.params.putUtfString("trump", "HEART");
                }
            } else if (*state == "GAME_RUNNING") {
                const net::ServerObject* hand = p->tryGetObject("hand");
                const net::ServerArray* cards = hand ? hand->tryGetArray("cards") : nullptr;
                // The empty command is also the loop's condition: once a playable card with an id
                // has filled it, the search ends.
                for (std::size_t k = 0; cards && k < cards->size() && move.command.empty(); ++k) {
                    const net::ServerObject* c = cards->tryGetObject(k);
                    if (c && c->tryGetBool("canBePlayed").value_or(false) && c->tryGetInt("objId")) {
                        move.command = "PLAY_CARD";
                        move.params.putInt("objId", *c->tryGetInt("objId"));
                    }
                }
            }
            // Nothing to choose or play in this state. The client waits for the next update.
            if (move.command.empty()) return;
            pending_ = std::move(move);
            // Gives 1000 to 1999 ms of thinking time: a random value of 48271 leaves 271, so the
            // move is due after 1271 ms.
            playAt_ = Clock::now() + std::chrono::milliseconds(1000 + random_() % 1000);
            return;
        }
    }

    void playCard() {
        // `pending_` must hold a move, which waitForEnd() checks before the call. Contract choices
        // pass through here too, so `cardsPlayed` counts moves and not cards alone.
        write(*pending_);
        pending_.reset();
        ++run_.cardsPlayed;
    }

    // Must stay declared before the socket and the timer: members are initialised in declaration
    // order, and both are built from it.
    asio::strand<asio::io_context::executor_type> strand_;
    asio::ip::tcp::socket socket_;
    asio::steady_timer timer_;
    // Each client has its own generator, so threads share no random state. The seed is the
    // object's address, which differs between clients that are alive together.
    std::minstd_rand random_{static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(this))};
    Run& run_;
    Role role_;
    net::FrameDecoder decoder_;
    std::array<std::uint8_t, 4096> buffer_{};
    std::string waitingFor_;
    Clock::time_point sentAt_;
    unsigned turn_ = 0;
    int userId_ = 0;
    int roomId_ = -1;
    std::optional<net::Message> pending_;  // the move to make at playAt_
    Clock::time_point playAt_;
    // `ready_`: setup is reported or was never needed. `done_`: stopped on purpose, or for a new
    // guest the gap between two connections. `failed_`: set once and never cleared.
    bool ready_ = false;
    bool done_ = false;
    bool failed_ = false;
};

// Forks and runs the server with its standard output on a pipe, then takes the port from the first
// line it prints. Returns the process id, or -1 on failure, and writes `port` only on success. The
// caller has to stop and reap the process.
int startServer(const std::string& exe, const std::filesystem::path& dir, int cpu, unsigned short& port) {
    int out[2];
    if (::pipe(out) != 0) return -1;
    std::string db = (dir / "load.db").string();
    std::string log = (dir / "server.log").string();
    // A load run is many clients from one address at a high rate: the limits meant for the
    // public are raised for it.
    std::string settings = (dir / "settings.json").string();
    // The temporary stream is destroyed at the end of this statement, so the file is complete
    // before the child starts.
    std::ofstream(settings) << R"({"maxConnections": 1000000, "maxConnectionsPerAddress": 1000000,
        "commandsPerSecond": 100000, "commandBurst": 1000000, "loginTimeoutSeconds": 3600,
        "maxPendingBytesTotal": 17179869184, "guestsPerMinute": 10000000, "guestBurst": 10000000})";
    int pid = ::fork();
    if (pid == 0) {
        // The child pins itself before execl(). The affinity survives the exec and is inherited by
        // threads the server creates.
        if (cpu >= 0) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            ::sched_setaffinity(0, sizeof one, &one);
        }
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::close(out[1]);
        if (FILE* err = std::fopen(log.c_str(), "w")) ::dup2(fileno(err), 2);
        ::execl(exe.c_str(), exe.c_str(), "--port", "0", "--http-port", "0", "--db", db.c_str(), "--settings",
                settings.c_str(), nullptr);
        ::_exit(127);
    }
    ::close(out[1]);
    // Read byte by byte up to the newline, which blocks until the server has announced its port.
    // The parent has closed its own write end, so if the exec fails and the child exits, the pipe
    // ends, the line stays empty and the start counts as failed.
    std::string line;
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line.push_back(c);
    ::close(out[0]);
    int bound = 0;
    auto colon = line.find(':');
    // The number after the first colon is the port: "abc: 4242" gives 4242. A line without a colon
    // or number, or with one outside 1 to 65535, ends the child and reports failure.
    if (colon == std::string::npos || std::sscanf(line.c_str() + colon + 1, "%d", &bound) != 1 ||
        bound <= 0 || bound > 65535) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        return -1;
    }
    port = static_cast<unsigned short>(bound);
    return pid;
}

// Resident memory of a process in MiB, from /proc; -1 when unknown.
double residentMiB(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (in >> key) {
        if (key == "VmRSS:") {
            double kb = 0;
            in >> kb;
            // The kernel gives this value in kB: 204800 becomes 200 MiB.
            return kb / 1024;
        }
        in.ignore(1 << 16, '\n');
    }
    return -1;
}

// CPU seconds (user and system) a process has used so far, from /proc; -1 when unknown.
double cpuSeconds(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The second field is the program's name in parentheses and may itself contain spaces or
    // parentheses, so the fields are counted from the last closing one.
    auto close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string f;
    double utime = 0, stime = 0;
    // The text now begins with field 3. Fields 14 and 15 are user and system time in clock ticks:
    // 250 and 50 at 100 ticks a second make 3 s.
    for (int i = 3; fields >> f; ++i) {
        if (i == 14) utime = std::stod(f);
        if (i == 15) {
            stime = std::stod(f);
            return (utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
        }
    }
    return -1;
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        // Every option takes a value, so a trailing option without one is an error.
        if (!v) return false;
        ++i;
        try {
            if (a == "--server") {
                o.server = v;
            } else if (a == "--port") {
                o.port = static_cast<unsigned short>(std::stoi(v));
            } else if (a == "--clients") {
                o.clients = std::stoi(v);
            } else if (a == "--idle") {
                o.idle = std::stoi(v);
            } else if (a == "--rooms") {
                o.rooms = std::stoi(v);
            } else if (a == "--new-guests") {
                o.newGuests = std::stoi(v);
            } else if (a == "--server-cpu") {
                o.serverCpu = std::stoi(v);
            } else if (a == "--interval") {
                o.intervalMs = std::stod(v);
            } else if (a == "--seconds") {
                o.seconds = std::stod(v);
            } else {
                return false;
            }
        } catch (const std::exception&) {
            return false;
        }
    }
    if (o.clients < 0 || o.idle < 0 || o.rooms < 0 || o.newGuests < 0 ||
        o.clients + o.idle + o.rooms + o.newGuests == 0)
        return false;
    if (o.serverCpu >= CPU_SETSIZE || (o.serverCpu >= 0 && o.server.empty())) return false;
    // Written as a negated range so that "nan", which std::stod accepts, is refused too: every
    // comparison with it is false.
    if (!(o.seconds >= 0.1 && o.seconds <= 3600) || !(o.intervalMs >= 0 && o.intervalMs <= 60000))
        return false;
    return !o.server.empty() || o.port != 0;
}

// Every socket is a descriptor on both sides: ask for as many as the run needs.
void raiseDescriptorLimit(std::size_t needed) {
    rlimit r{};
    if (::getrlimit(RLIMIT_NOFILE, &r) != 0 || r.rlim_cur >= needed) return;
    // First tries to raise the hard limit as well, which needs privileges. If that is refused, the
    // soft limit goes as high as the hard one allows: 5000 needed with a hard limit of 4096 gives
    // 4096.
    rlimit want{static_cast<rlim_t>(needed), std::max<rlim_t>(r.rlim_max, static_cast<rlim_t>(needed))};
    if (::setrlimit(RLIMIT_NOFILE, &want) != 0) {
        want.rlim_max = r.rlim_max;
        want.rlim_cur = std::min<rlim_t>(r.rlim_max, static_cast<rlim_t>(needed));
        ::setrlimit(RLIMIT_NOFILE, &want);
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        std::cerr
            << "usage: king-server-load (--server KING_SERVER_EXE | --port PORT) [--clients N] [--idle N]\n"
               "       [--rooms N] [--new-guests N] [--interval MS] [--seconds T] [--server-cpu CORE]\n"
               "  Runs N measured loopback clients for T seconds against one server (started with a\n"
               "  temporary database when --server is given), beside --idle logged-in clients that\n"
               "  stay silent and --rooms rooms of four clients playing at a human's pace; reports\n"
               "  p50, p99 and max latency and replies per second of the measured clients. --interval: a\n"
               "  measured client's pause between a reply and its next request (0: none). --new-guests:\n"
               "  clients that log in as a new guest on a new connection, again and again (each login\n"
               "  counts as a reply). --server-cpu: the started server runs on that core alone, this\n"
               "  tool on the others.\n";
        return 2;
    }
    const std::size_t sockets = static_cast<std::size_t>(o.clients + o.idle + o.newGuests) + 4u * o.rooms;
    // Done before the server is started, because the child inherits the limit. The extra 256 leave
    // room for descriptors that are not client sockets.
    raiseDescriptorLimit(sockets + 256);
    std::filesystem::path dir;
    int pid = -1;
    if (!o.server.empty()) {
        dir = std::filesystem::temp_directory_path() / ("king-load-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        pid = startServer(o.server, dir, o.serverCpu, o.port);
        if (pid < 0) {
            std::cerr << "king-server-load: the server did not start\n";
            return 1;
        }
        cpu_set_t others;
        if (o.serverCpu >= 0 && ::sched_getaffinity(0, sizeof others, &others) == 0) {
            CPU_CLR(o.serverCpu, &others);
            // Keeps this tool off the server's core, unless that is the only one it has. The
            // worker threads are created later and inherit this setting.
            if (CPU_COUNT(&others) > 0) ::sched_setaffinity(0, sizeof others, &others);
        }
    }

    // One io_context per thread: a shared one spends its time on its own queue's lock.
    const unsigned workers = std::clamp(std::thread::hardware_concurrency() / 2, 1u, 8u);
    std::vector<std::unique_ptr<asio::io_context>> contexts;
    for (unsigned t = 0; t < workers; ++t) contexts.push_back(std::make_unique<asio::io_context>(1));
    asio::io_context& io = *contexts.front();
    // A context whose clients are not started yet must not run dry and return: held until the end.
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards;
    for (auto& c : contexts) guards.push_back(asio::make_work_guard(*c));
    // Deals the clients out to the contexts in turn. A client stays on its context, so a single
    // thread runs all its handlers.
    auto contextFor = [&, next = 0u]() mutable -> asio::io_context& { return *contexts[next++ % workers]; };
    Run run(io, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), o.port));
    run.seconds = o.seconds;
    run.intervalMs = o.intervalMs;
    run.settingUp = o.clients + o.idle + 4 * o.rooms;
    // Setup is bounded too: past this, the measured phase starts with whoever is ready.
    const double setupSeconds = 30 + static_cast<double>(sockets) / 500;
    // `setup` holds the clients started in batches, `measured` those whose latencies are merged at
    // the end. A measured client is in both, a new-guest client only in the second.
    std::vector<std::shared_ptr<LoadClient>> setup, measured;
    for (int i = 0; i < o.idle; ++i)
        setup.push_back(std::make_shared<LoadClient>(run, contextFor(), Role::Idle));
    for (int i = 0; i < 4 * o.rooms; ++i)
        setup.push_back(std::make_shared<LoadClient>(run, contextFor(), Role::Player));
    for (int i = 0; i < o.clients; ++i) {
        measured.push_back(std::make_shared<LoadClient>(run, contextFor(), Role::Measured));
        setup.push_back(measured.back());
    }
    for (int i = 0; i < o.newGuests; ++i) {
        measured.push_back(std::make_shared<LoadClient>(run, contextFor(), Role::NewGuest));
        measured.back()->start();
    }
    asio::steady_timer setupTimer(io);
    asio::strand<asio::io_context::executor_type> mainStrand = asio::make_strand(io);
    run.onMeasuring = [&] { asio::post(mainStrand, [&] { setupTimer.cancel(); }); };
    // With new-guest clients alone nobody would ever call setupDone(), so the phase starts here.
    // Their first logins are queued until the contexts run.
    if (run.settingUp == 0) run.startMeasuring();
    // Connections go out in batches so the listen backlog is not overrun.
    std::size_t started = 0;
    asio::steady_timer pacer(mainStrand);
    std::function<void()> startBatch = [&] {
        // 200 clients every 20 ms are at most 10000 connections a second: 1000 clients go out in
        // five batches, the last after about 80 ms.
        for (int k = 0; k < 200 && started < setup.size(); ++k) setup[started++]->start();
        if (started < setup.size()) {
            pacer.expires_after(std::chrono::milliseconds(20));
            pacer.async_wait([&](const asio::error_code& ec) {
                if (!ec) startBatch();
            });
        }
    };
    startBatch();
    // Taken before setup is over, so the "run" time in the report includes it. The rates are
    // divided by the configured seconds instead.
    auto start = Clock::now();
    if (!run.measuring)
        setupTimer.expires_after(
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(setupSeconds)));
    setupTimer.async_wait([&](const asio::error_code& ec) {
        if (!ec && !run.measuring) {
            std::cerr << "king-server-load: " << run.settingUp << " clients not ready in time\n";
            run.startMeasuring();
        }
    });
    double rss = -1, cpuAtStart = -1, cpuAtEnd = -1;
    asio::steady_timer rssTimer(mainStrand);
    // The server's memory is read near the end of the measured phase, with every client connected.
    std::function<void()> watch = [&] {
        rssTimer.expires_after(std::chrono::milliseconds(100));
        rssTimer.async_wait([&](const asio::error_code& ec) {
            if (ec) return;
            if (run.measuring && cpuAtStart < 0 && pid > 0) cpuAtStart = cpuSeconds(pid);
            // The closing sample is taken once, at the first poll within 300 ms of the end, while
            // the clients are still connected. For a 5 s phase the two CPU readings thus lie about
            // 4.7 s apart, and the report divides by that.
            if (run.measuring && cpuAtEnd < 0 && Clock::now() + std::chrono::milliseconds(300) >= run.end()) {
                if (pid > 0) {
                    rss = residentMiB(pid);
                    cpuAtEnd = cpuSeconds(pid);
                }
                // Raised to at least 0 so the test above does not pass again when there is no
                // server process to read or the reading failed.
                cpuAtEnd = std::max(cpuAtEnd, 0.0);
            }
            if (run.measuring && Clock::now() >= run.end()) {
                // Without the guards each context returns as soon as its last client has no
                // operation left. The watch is not armed again either, as its timer would keep the
                // first context busy.
                guards.clear();  // the clients close by themselves now
                return;
            }
            watch();
        });
    };
    watch();
    // A bounded run: whatever is still outstanding a few seconds after the end counts as lost.
    const auto limit = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(setupSeconds + o.seconds + 5));
    std::vector<std::thread> threads;
    // The main thread runs the first context itself, so one thread fewer is started. Latencies are
    // read after the join, when no handler can still add to them.
    for (unsigned t = 1; t < workers; ++t) threads.emplace_back([&, t] { contexts[t]->run_for(limit); });
    io.run_for(limit);
    for (auto& t : threads) t.join();
    std::vector<double> latencies;
    for (const auto& c : measured)
        latencies.insert(latencies.end(), c->latencies.begin(), c->latencies.end());
    double elapsed = std::chrono::duration<double>(Clock::now() - start).count();

    if (pid > 0) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    std::sort(latencies.begin(), latencies.end());
    auto pct = [&](double q) {
        if (latencies.empty()) return 0.0;
        // The sorted value at position size * q, rounded down: with 250 latencies p99 is at index
        // 247. The cap keeps the index inside the list.
        return latencies[std::min(latencies.size() - 1, static_cast<std::size_t>(latencies.size() * q))];
    };
    std::printf(
        "clients %d, idle %d, rooms %d, seconds %.1f (run %.1f): %llu requests, %llu replies, %.0f "
        "replies/s, "
        "p50 %.3f ms, p99 %.3f ms, max %.3f ms",
        o.clients, o.idle, o.rooms, o.seconds, elapsed, static_cast<unsigned long long>(run.sent.load()),
        static_cast<unsigned long long>(run.replies.load()), static_cast<double>(run.replies) / o.seconds,
        pct(0.50), pct(0.99), latencies.empty() ? 0.0 : latencies.back());
    if (o.rooms > 0)
        std::printf(", moves made %llu", static_cast<unsigned long long>(run.cardsPlayed.load()));
    if (o.newGuests > 0)
        std::printf(", new-guest logins %llu (%.0f/s)", static_cast<unsigned long long>(run.logins.load()),
                    static_cast<double>(run.logins) / o.seconds);
    if (rss >= 0) std::printf(", server rss %.0f MiB", rss);
    // The server's own time per reply tells its cost apart from a busy machine's.
    if (pid > 0 && cpuAtStart >= 0 && cpuAtEnd >= cpuAtStart && run.replies > 0)
        std::printf(
            ", server cpu %.0f%% (%.1f us/reply)", 100 * (cpuAtEnd - cpuAtStart) / (o.seconds - 0.3),
            1e6 * (cpuAtEnd - cpuAtStart) / static_cast<double>(run.replies) * o.seconds / (o.seconds - 0.3));
    std::printf("\n");
    if (run.failedSetup > 0)
        std::fprintf(stderr, "king-server-load: %d clients failed before the measured phase\n",
                     run.failedSetup.load());
    // A reply that never came fails the run even if no client reported an error, since `sent` then
    // stays ahead of `replies`. So does a phase in which the measured clients sent nothing at all.
    if (run.failedClients > 0 || run.replies != run.sent || (o.clients > 0 && run.sent == 0) ||
        run.failedSetup > 0) {
        std::fprintf(stderr, "king-server-load: %d clients failed, %llu requests unanswered\n",
                     run.failedClients.load(), static_cast<unsigned long long>(run.sent - run.replies));
        return 1;
    }
    return 0;
}
