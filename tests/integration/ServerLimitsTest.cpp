// The server under hostile or careless peers: every limit of docs/server.md ("Limits") driven
// over the wire against the real server with the limit set low, and a crash in the middle of
// matches that must lose nothing that was committed.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <fstream>
#include <memory>
#include <set>
#include <thread>

#include "ServerHarness.h"
#include "net/Codec.h"
#include "net/Types.h"

namespace {

using itest::LimitedServer;
using itest::ServerProcess;
using itest::TestClient;
using net::MessageKind;
using namespace std::chrono_literals;

// A server started with the given settings (JSON text).

std::size_t countLines(const std::string& log, const std::string& needle) {
    std::size_t n = 0;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) n += line.find(needle) != std::string::npos;
    return n;
}

// The first four bytes of a frame: the payload length, big-endian.
// The header of a frame of `length` payload bytes: the version byte and the length as a varint.
std::vector<std::uint8_t> frameHeader(std::uint32_t length) {
    std::vector<std::uint8_t> header{net::kProtocolVersion};
    do {
        const auto low = static_cast<std::uint8_t>(length & 0x7f);
        length >>= 7;
        header.push_back(length ? static_cast<std::uint8_t>(low | 0x80) : low);
    } while (length);
    return header;
}

// Whether the session still gets an answer.
bool answers(TestClient& c) {
    c.zone("LOAD_TOURNAMENT_INFO");
    return c.reply("LOAD_TOURNAMENT_INFO").has_value();
}

TEST(ServerLimitsTest, PeersThatHaveNotLoggedInAreBounded) {
    LimitedServer server(R"({"preLoginMaxFrameBytes": 1024,
                             "frameTimeoutSeconds": 0.4, "loginTimeoutSeconds": 0.8})");
    // Before the login: a large frame, half a frame, or no login at all ends the connection.
    {
        TestClient big(server->port());
        auto bytes = frameHeader(5000);
        bytes.resize(bytes.size() + 2000, 0);
        big.sendRaw(bytes);
        EXPECT_TRUE(big.closedByServer(2s)) << "large frame before the login";
    }
    {
        TestClient half(server->port());
        ASSERT_TRUE(half.login());
        auto bytes = frameHeader(100);
        bytes.resize(bytes.size() + 10, 0);
        half.sendRaw(bytes);
        EXPECT_TRUE(half.closedByServer(3s)) << "a frame left unfinished, even after the login";
    }
    {
        TestClient silent(server->port());
        TestClient member(server->port());
        ASSERT_TRUE(member.login());
        EXPECT_TRUE(silent.closedByServer(4s)) << "no login";
        EXPECT_TRUE(answers(member)) << "a logged-in session has no login deadline";
        // Once logged in, a frame over the pre-login size is fine.
        member.zone("LOAD_TOURNAMENT_INFO", net::ServerObject{}.putUtfString("pad", std::string(5000, 'x')));
        EXPECT_TRUE(member.reply("LOAD_TOURNAMENT_INFO"));
    }
}

// The connection over a cap is closed at once; the ones it holds go on.
TEST(ServerLimitsTest, ConnectionsAreCappedInAllAndPerAddress) {
    for (const char* settings : {R"({"maxConnections": 4})", R"({"maxConnectionsPerAddress": 4})"}) {
        LimitedServer server(settings);
        std::vector<std::unique_ptr<TestClient>> held;
        for (int i = 0; i < 4; ++i) {
            held.push_back(std::make_unique<TestClient>(server->port()));
            ASSERT_TRUE(held.back()->login()) << settings << " " << i;
        }
        TestClient extra(server->port());
        EXPECT_TRUE(extra.closedByServer(2s)) << settings;
        EXPECT_TRUE(answers(*held.front())) << settings;
        EXPECT_NE(server->log().find("connection refused"), std::string::npos) << settings;
        held.pop_back();  // a freed place is taken again
        bool admitted = false;
        for (int attempt = 0; attempt < 20 && !admitted; ++attempt) {
            TestClient again(server->port());
            admitted = again.login().has_value();
            if (!admitted) std::this_thread::sleep_for(50ms);
        }
        EXPECT_TRUE(admitted) << settings;
    }
}

// Logged-in peers may send large frames, but what all of them hold unfinished is bounded.
TEST(ServerLimitsTest, UnfinishedFramesOfAllSessionsAreBounded) {
    LimitedServer server(R"({"maxBufferedInputTotal": 65536})");
    TestClient a(server->port()), b(server->port());
    ASSERT_TRUE(a.login() && b.login());
    auto half = frameHeader(200000);
    half.resize(half.size() + 40000, 0);
    a.sendRaw(half);
    EXPECT_TRUE(answers(b)) << "40,000 bytes held: within the bound";
    b.sendRaw(half);
    EXPECT_TRUE(b.closedByServer(3s)) << "the session that passes the bound goes";
    TestClient c(server->port());
    ASSERT_TRUE(c.login());
    EXPECT_TRUE(answers(c));
    EXPECT_NE(server->log().find("unfinished frames of all sessions"), std::string::npos);
}

// Out of descriptors, the accept loop pauses and says so once a while, instead of spinning and
// logging every attempt; once descriptors are free it accepts again.
TEST(ServerLimitsTest, AnAcceptLoopOutOfDescriptorsBacksOff) {
    LimitedServer server(R"({"acceptBackoffSeconds": 0.2, "logIntervalSeconds": 10})");
    // One connection served first: under the undefined-behaviour sanitizer the first check of a
    // call's dynamic type opens a pipe of its own, which a server out of descriptors cannot, and
    // the sanitizer would stop the server there. Once checked, a call's type is remembered.
    {
        TestClient first(server->port());
        ASSERT_TRUE(first.login());
        ASSERT_TRUE(answers(first));
    }
    // Descriptors take the lowest free numbers, so the limit is put just past the second free
    // number: two more descriptors fit, whatever numbers the ones held already have.
    std::set<long> held;
    std::string heldNames;
    for (const auto& e :
         std::filesystem::directory_iterator("/proc/" + std::to_string(server->pid()) + "/fd")) {
        held.insert(std::stol(e.path().filename().string()));
        heldNames += " " + e.path().filename().string();
    }
    rlimit roomy{};
    ASSERT_EQ(::prlimit(server->pid(), RLIMIT_NOFILE, nullptr, &roomy), 0);
    rlim_t limit = 0;
    for (int freeSeen = 0; freeSeen < 2; ++limit) freeSeen += !held.count(static_cast<long>(limit));
    const rlimit tight{limit, roomy.rlim_max};
    ASSERT_EQ(::prlimit(server->pid(), RLIMIT_NOFILE, &tight, nullptr), 0);
    // A descriptor the server holds only for a moment (a database journal) may take one of the
    // two: enough clients wait that the accept loop runs out either way.
    std::vector<std::unique_ptr<TestClient>> clients;
    for (int i = 0; i < 16; ++i) clients.push_back(std::make_unique<TestClient>(server->port()));
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (countLines(server->log(), "accept failed") == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
    std::this_thread::sleep_for(1500ms);  // several more paused attempts, still one line
    EXPECT_EQ(countLines(server->log(), "accept failed"), 1u)
        << "limit " << limit << ", held:" << heldNames << "\n"
        << server->log();
    ASSERT_EQ(::prlimit(server->pid(), RLIMIT_NOFILE, &roomy, nullptr), 0);
    EXPECT_TRUE(clients.back()->login()) << "a waiting connection is taken once descriptors are free\n"
                                         << server->log();
}

// Four guests at one table who never read, one of them flooding the chat: their output backlogs
// pass the limit inside the loop that relays one message to every member. Each slow reader is
// dropped cleanly, and the server serves the next client.
TEST(ServerLimitsTest, SlowReadersAreDroppedCleanlyWhileOutputIsRelayedToThem) {
    struct Case {
        const char* name;
        const char* settings;
        const char* logged;
    } cases[] = {
        {"backlog of one connection", R"({"maxPendingBytes": 65536})", "reads too slowly"},
        {"backlog of all connections", R"({"maxPendingBytesTotal": 65536})", "output backlog is full"},
    };
    for (const auto& k : cases) {
        std::string settings = k.settings;
        settings.insert(
            settings.size() - 1,
            R"(, "chatPerSecond": 1000, "chatBurst": 100000, "commandsPerSecond": 1000, "commandBurst": 100000)");
        LimitedServer server(settings);
        std::vector<std::unique_ptr<TestClient>> table;
        std::optional<int> room;
        for (int i = 0; i < 4; ++i) {
            table.push_back(std::make_unique<TestClient>(server->port()));
            ASSERT_TRUE(table.back()->login()) << k.name;
            table.back()->zone("START_GAME_REQ", net::ServerObject{}.putInt("tier", 0));
            auto joined = table.back()->waitFor(MessageKind::RoomJoined);
            ASSERT_TRUE(joined) << k.name;
            if (room) {
                ASSERT_EQ(*room, *joined->roomId) << k.name << ": the four share a table";
            }
            room = joined->roomId;
        }
        net::Message chat;
        chat.kind = MessageKind::PublicMessage;
        chat.roomId = *room;
        chat.params.putUtfString("message", std::string(1000, 'c'));
        auto frame = net::encodeFrame(chat);
        std::vector<std::uint8_t> burst;
        for (int i = 0; i < 100; ++i) burst.insert(burst.end(), frame.begin(), frame.end());
        // Bounded: the socket buffers of loopback hold a few MiB before any backlog grows.
        for (int round = 0; round < 400 && server->log().find(k.logged) == std::string::npos; ++round) {
            table.front()->sendRaw(burst);
        }
        EXPECT_NE(server->log().find(k.logged), std::string::npos) << k.name;
        TestClient next(server->port());
        ASSERT_TRUE(next.login()) << k.name << ": the server is still there";
        EXPECT_TRUE(answers(next)) << k.name;
    }
}

TEST(ServerLimitsTest, ChatAndCommandsHaveARatePerSession) {
    LimitedServer server(
        R"({"chatBurst": 3, "chatPerSecond": 0.01, "commandBurst": 20, "commandsPerSecond": 0.1})");
    TestClient a(server->port()), b(server->port());
    ASSERT_TRUE(a.login() && b.login());
    a.zone("START_GAME_REQ", net::ServerObject{}.putInt("tier", 0));
    b.zone("START_GAME_REQ", net::ServerObject{}.putInt("tier", 0));
    auto ja = a.waitFor(MessageKind::RoomJoined);
    ASSERT_TRUE(ja && b.waitFor(MessageKind::RoomJoined));
    net::Message chat;
    chat.kind = MessageKind::PublicMessage;
    chat.roomId = *ja->roomId;
    chat.params.putUtfString("message", "hi");
    for (int i = 0; i < 5; ++i) a.send(chat);
    int heard = 0;
    while (b.waitFor(MessageKind::PublicMessage, "", 500ms)) ++heard;
    EXPECT_EQ(heard, 3);
    int refused = 0;
    while (auto e = a.reply("ERROR", 300ms))
        refused += e->params.getUtfString("error") == "T_TooManyRequests";
    EXPECT_EQ(refused, 2);
    // 7 of the 20 commands are used (login, start, five chats): 13 more pass, the rest are refused.
    for (int i = 0; i < 20; ++i) a.zone("LOAD_TOURNAMENT_INFO");
    int answered = 0;
    while (a.reply("LOAD_TOURNAMENT_INFO", 500ms)) ++answered;
    EXPECT_EQ(answered, 13);
}

TEST(ServerLimitsTest, ClientTextsAreEscapedInTheLogAndRepeatsAreCounted) {
    ServerProcess server;
    TestClient c(server.port());
    ASSERT_TRUE(c.login());
    c.zone("EVIL\nking-server: session 99: forged\x1b[2J");
    c.zone(std::string(1000, 'L'));
    for (int i = 0; i < 50; ++i) c.zone("NO_SUCH_COMMAND");
    int errors = 0;
    while (c.reply("ERROR", 500ms)) ++errors;
    EXPECT_EQ(errors, 52);
    // A room command with a line break never reaches the room (nor its log).
    TestClient d(server.port());
    ASSERT_TRUE(d.login());
    d.zone("START_GAME_REQ", net::ServerObject{}.putInt("tier", 0));
    auto joined = d.waitFor(MessageKind::RoomJoined);
    ASSERT_TRUE(joined);
    d.room(*joined->roomId, "PLAY_CARD\nking-server: forged");
    auto err = d.reply("ERROR");
    ASSERT_TRUE(err);
    EXPECT_EQ(err->params.getUtfString("error"), "T_UnknownCommand");
    // A malformed frame: exactly one line about it.
    TestClient bad(server.port());
    bad.sendRaw({0, 0, 0, 8, 9, 6, 0, 0, 0, 0, 0, 0});
    ASSERT_TRUE(bad.closedByServer());
    std::this_thread::sleep_for(200ms);

    const std::string log = server.log();
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_NE(line.rfind("king-server: forged", 0), 0u) << line;
        EXPECT_NE(line.rfind("king-server: session 99", 0), 0u) << line;
    }
    EXPECT_NE(log.find("EVIL\\nking-server: session 99: forged\\x1b[2J"), std::string::npos) << log;
    EXPECT_LE(countLines(log, "NO_SUCH_COMMAND") + countLines(log, "LLLL"), 2u) << log;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) EXPECT_LT(line.size(), 400u) << line.substr(0, 100);
    EXPECT_EQ(countLines(log, "malformed frame") + countLines(log, "ended:"), 1u) << log;
}

// One HTTP exchange; the answer as read until the server closed (empty when it closed first).
std::string http(unsigned short port, const std::string& request, std::chrono::milliseconds pause = 0ms) {
    asio::io_context io;
    asio::ip::tcp::socket s(io);
    s.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    timeval tv{5, 0};
    ::setsockopt(s.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    asio::error_code ec;
    asio::write(s, asio::buffer(request), ec);
    std::this_thread::sleep_for(pause);
    std::string answer;
    std::array<char, 512> buf{};
    for (;;) {
        auto n = s.read_some(asio::buffer(buf), ec);
        answer.append(buf.data(), n);
        if (ec) break;
    }
    return answer;
}

std::string post(const std::string& path, const std::string& body) {
    return "POST " + path + " HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

TEST(ServerLimitsTest, TheHttpFrontBoundsSlowPeersConnectionsReportsAndTheirStorage) {
    LimitedServer server(R"({"httpMaxConnections": 3, "httpHeaderSeconds": 0.4, "httpBodySeconds": 0.4,
                             "httpReportsPerMinute": 3, "errorReportsMaxBytes": 65536})");
    const unsigned short port = server->httpPort();
    struct Case {
        const char* name;
        std::string request;
    } slow[] = {
        {"headers never end", "POST /errors/errorLogger.php HTTP/1.1\r\nHost: x\r\n"},
        {"body never ends", "POST /errors/errorLogger.php HTTP/1.1\r\nContent-Length: 100\r\n\r\n0123456789"},
    };
    for (const auto& k : slow) {
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(http(port, k.request), "") << k.name;
        EXPECT_LT(std::chrono::steady_clock::now() - start, 4s) << k.name;
    }
    {
        // Three dawdlers hold every connection: a fourth is turned away at once.
        asio::io_context io;
        std::vector<asio::ip::tcp::socket> held;
        for (int i = 0; i < 3; ++i) {
            held.emplace_back(io);
            held.back().connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
        }
        std::this_thread::sleep_for(100ms);
        EXPECT_EQ(http(port, "GET /health HTTP/1.1\r\n\r\n"), "");
    }
    std::this_thread::sleep_for(1s);  // the dawdlers' header time runs out
    EXPECT_EQ(http(port, "GET /health HTTP/1.1\r\n\r\n").rfind("HTTP/1.1 200", 0), 0u);

    // Reports: three of 30,000 bytes pass the rate, the oldest goes to keep 64 KiB; then 429.
    for (char c : {'a', 'b', 'c'}) {
        EXPECT_EQ(http(port, post("/errors/errorLogger.php", std::string(30000, c))).rfind("HTTP/1.1 200", 0),
                  0u);
    }
    EXPECT_EQ(http(port, post("/analytics/event", "x")).rfind("HTTP/1.1 429", 0), 0u);
    EXPECT_EQ(http(port, post("/errors/errorLogger.php", "late")).rfind("HTTP/1.1 429", 0), 0u);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(server->databasePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT substr(text, 1, 1), length(text) FROM error_reports ORDER BY id",
                                 -1, &st, nullptr),
              SQLITE_OK);
    std::string kept;
    int bytes = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        kept += reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        bytes += sqlite3_column_int(st, 1);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    EXPECT_EQ(kept, "bc");
    EXPECT_LE(bytes, 65536);
}

TEST(ServerLimitsTest, StoredAnalyticsAreBoundedInBytes) {
    LimitedServer server(R"({"analyticsMaxBytes": 131072, "httpReportsPerMinute": 1000})");
    // Events of the largest kind: 32 properties of 512 bytes, three to a batch (64 KiB a body).
    std::string segmentation = "{";
    for (int p = 0; p < 32; ++p)
        segmentation += (p ? ",\"p" : "\"p") + std::to_string(p) + "\":\"" + std::string(512, 'v') + "\"";
    segmentation += "}";
    for (int batch = 0; batch < 8; ++batch) {
        std::string events = "[";
        for (int e = 0; e < 3; ++e)
            events += std::string(e ? "," : "") + R"({"key":"b)" + std::to_string(batch) +
                      R"(","segmentation":)" + segmentation + "}";
        const std::string body =
            R"({"app_key":")" + std::string(40, 'a') + R"(","device_id":"dev","events":)" + events + "]}";
        ASSERT_EQ(http(server->httpPort(), post("/analytics/events", body)).rfind("HTTP/1.1 200", 0), 0u)
            << batch;
    }
    const auto bytes = itest::storedNumber(
        *server,
        "SELECT SUM(length(segmentation) + length(event) + length(device_id) + length(app_key)) FROM "
        "analytics_events");
    EXPECT_LE(bytes, 131072);
    EXPECT_GT(bytes, 131072 - 3 * 17000) << "only as many as needed went";
    EXPECT_EQ(itest::storedNumber(*server, "SELECT COUNT(*) FROM analytics_events WHERE event = 'b7'"), 3)
        << "the newest are kept";
}

// What a member sends its room and the room refuses is logged as the zone's own warnings are: once
// per interval and peer, the repeats counted.
TEST(ServerLimitsTest, RoomWarningsAreWrittenOncePerInterval) {
    LimitedServer server(R"({"commandsPerSecond": 1000, "commandBurst": 1000})");
    TestClient c(server->port());
    ASSERT_TRUE(c.login());
    c.zone("START_GAME_REQ", net::ServerObject{}.putInt("tier", 0));
    auto joined = c.waitFor(MessageKind::RoomJoined);
    ASSERT_TRUE(joined);
    for (int i = 0; i < 100; ++i) {
        c.room(*joined->roomId, "NO_SUCH_ROOM_COMMAND");
        c.room(*joined->roomId, "PLAY_CARD");
        c.room(*joined->roomId, "SELECT_CONTRACT");
    }
    ASSERT_TRUE(answers(c));
    const std::string log = server->log();
    EXPECT_EQ(countLines(log, "NO_SUCH_ROOM_COMMAND"), 1u) << log;
    EXPECT_EQ(countLines(log, "without a valid"), 1u) << log;
}

// Every guest brings free coins: an address makes `guestBurst` at once and `guestsPerMinute`
// after, and one connection makes one account, however often it logs in.
TEST(ServerLimitsTest, NewGuestsHaveARatePerAddressAndOneAccountPerConnection) {
    LimitedServer server(R"({"guestBurst": 3, "guestsPerMinute": 0.01})");
    std::vector<std::unique_ptr<TestClient>> clients;
    std::string deviceId;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(std::make_unique<TestClient>(server->port()));
        auto data = clients.back()->login();
        ASSERT_TRUE(data) << i;
        deviceId = data->getUtfString("deviceId");
    }
    auto refused = [](TestClient& c, const std::string& id) {
        net::Message m;
        m.kind = MessageKind::Login;
        m.command = "King";
        net::ServerObject p;
        if (!id.empty()) p.putUtfString("deviceId", id);
        m.params.putObject("params", p);
        c.send(m);
        auto e = c.waitFor(MessageKind::LoginError);
        return e && e->params.getUtfString("message").find("Too many new players") != std::string::npos;
    };
    TestClient fourth(server->port());
    EXPECT_TRUE(refused(fourth, "")) << "over the address's rate";
    EXPECT_TRUE(refused(fourth, std::string(32, 'e')))
        << "a device id the server does not know is a new guest too";
    EXPECT_TRUE(fourth.login(deviceId)) << "a guest that exists is no new account";
    // The first connection logs out and asks for another new guest: refused, whatever the rate.
    clients[0]->send(net::Message{MessageKind::Logout, "", std::nullopt, {}});
    ASSERT_TRUE(clients[0]->waitFor(MessageKind::LogoutOk));
    EXPECT_TRUE(refused(*clients[0], ""));
    EXPECT_EQ(itest::storedNumber(*server, "SELECT COUNT(*) FROM accounts"), 3);
}

// A guest that plays mini-games and remembers what every answer told it.
struct Player {
    explicit Player(unsigned short port) : client(std::make_unique<TestClient>(port)) {}
    bool login() {
        auto data = client->login(deviceId);
        if (!data) return false;
        if (deviceId.empty()) deviceId = data->getUtfString("deviceId");
        money = data->getInt("money");
        return true;
    }
    bool play() {
        client->zone("SLOT_GAME_REQ");
        auto r = client->reply("SLOT_GAME_RESP");
        if (!r) return false;
        money += r->params.getInt("moneyReward") - r->params.getInt("price");
        return true;
    }
    std::unique_ptr<TestClient> client;
    std::string deviceId;
    int money = 0;
};

TEST(ServerCrashTest, KillNineInTheMiddleOfMatchesLosesNoCommittedFigure) {
    const std::string settings = R"({"roomTimeScale": 0.01})";
    LimitedServer first(settings);
    const std::string db = first->databasePath();
    // Four tables of one guest each play on (the server plays for them when their time is up).
    std::vector<std::unique_ptr<TestClient>> tables;
    for (int tier = 0; tier < 4; ++tier) {
        tables.push_back(std::make_unique<TestClient>(first->port()));
        ASSERT_TRUE(tables.back()->login());
        tables.back()->zone("START_GAME_REQ", net::ServerObject{}.putInt("tier", tier));
        auto joined = tables.back()->waitFor(MessageKind::RoomJoined);
        ASSERT_TRUE(joined);
        tables.back()->room(*joined->roomId, "PLAYER_READY_FOR_GAME");
    }
    Player settled(first->port()), inFlight(first->port());
    ASSERT_TRUE(settled.login() && inFlight.login());
    // Ten paid plays cost at most 2,500 of the 5,000 a guest starts with.
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(settled.play() && inFlight.play()) << i;
    std::this_thread::sleep_for(300ms);  // matches move on meanwhile
    // One request in flight as the server dies.
    const int before = inFlight.money;
    inFlight.client->zone("SLOT_GAME_REQ");
    first->kill();

    LimitedServer second(settings, {"--db", db});
    {
        sqlite3* h = nullptr;
        ASSERT_EQ(sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(h, "PRAGMA integrity_check", -1, &st, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok");
        sqlite3_finalize(st);
        sqlite3_close(h);
    }
    const int settledMoney = settled.money;
    settled.client = std::make_unique<TestClient>(second->port());
    ASSERT_TRUE(settled.login());
    EXPECT_EQ(settled.money, settledMoney) << "every answered change is kept";
    inFlight.client = std::make_unique<TestClient>(second->port());
    ASSERT_TRUE(inFlight.login());
    // The unanswered play either happened whole (its price taken, its winnings paid) or not at all.
    EXPECT_GE(inFlight.money, before - 250);
    EXPECT_TRUE(settled.play()) << "the restarted server serves on";
}

}  // namespace
