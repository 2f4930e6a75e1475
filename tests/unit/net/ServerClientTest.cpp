/*
 * Drives a ServerClient against a real TCP peer on the loopback interface, with both ends on the
 * test's own thread. Neither end's queued work runs until it is polled, so the fixture's pump
 * alternates the two until a condition holds. What the client sends is decoded into the server's
 * received list, while the events it raises and the lines it logs collect in the fixture. Time for
 * the client is the fixture's own clock value, which moves only when a test adds to it. A typical
 * test connects, sends from one side, pumps until the other side shows the effect, and then checks
 * state.
 */
#include <gtest/gtest.h>

#include <asio.hpp>
#include <functional>
#include <thread>

#include "net/ServerClient.h"
#include "net/TypedJson.h"

using namespace net;
using namespace std::chrono_literals;

namespace {

// A one-client server on a free loopback port, driven from the test's own thread.
class TestServer {
public:
    // Port 0 lets the system choose a free port, which port() reads back for the client to dial.
    // The accept queued here completes only once poll() runs.
    TestServer() : acceptor_(io_, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
        accept();
    }

    std::uint16_t port() const { return acceptor_.local_endpoint().port(); }
    void poll() {
        // An io_context that runs out of work stops, and polling a stopped one returns without
        // running handlers queued later; restart() clears that state. poll() itself does not
        // block, which leaves the thread free for the client's turn.
        io_.restart();
        io_.poll();
    }
    // Null until the first accept completes. A client that hangs up does not turn this false,
    // because a failed read merely stops reading; close() does.
    bool connected() const { return socket_ && socket_->is_open(); }
    int accepted() const { return accepted_; }

    void send(const Message& m) { sendRaw(encodeFrame(m)); }
    void sendRaw(std::vector<std::uint8_t> bytes) {
        // async_write only refers to the bytes, so the completion handler holds a share of the
        // buffer to keep it alive until the write ends. socket_ must already be set, so a client
        // has to be accepted before anything is sent.
        auto buf = std::make_shared<std::vector<std::uint8_t>>(std::move(bytes));
        asio::async_write(*socket_, asio::buffer(*buf), [buf](const asio::error_code&, std::size_t) {});
    }
    void close() {
        // The overloads taking an error code keep a peer that is already gone from turning into an
        // exception. Closing also cancels the pending read, whose handler then sees an error and
        // returns.
        asio::error_code ec;
        socket_->shutdown(asio::ip::tcp::socket::shutdown_both, ec);
        socket_->close(ec);
    }

    std::vector<Message> received;

private:
    void accept() {
        acceptor_.async_accept([this](const asio::error_code& ec, asio::ip::tcp::socket s) {
            if (ec) return;
            ++accepted_;
            socket_ = std::make_unique<asio::ip::tcp::socket>(std::move(s));
            read();
            // Accepting again lets an unwanted second connection show up in accepted_ instead of
            // waiting unseen in the listen queue.
            accept();
        });
    }
    void read() {
        socket_->async_read_some(asio::buffer(buf_), [this](const asio::error_code& ec, std::size_t n) {
            if (ec) return;
            decoder_.feed(buf_.data(), n);
            // One read may bring part of a frame or several frames. The loop takes out each whole
            // message, and an incomplete rest stays in the decoder until the next read adds to it.
            for (auto r = decoder_.next(); r.status == FrameDecoder::Status::Message; r = decoder_.next()) {
                received.push_back(std::move(r.message));
            }
            read();
        });
    }

    // Declared first so that it is destroyed last: the acceptor and the socket below both depend
    // on it.
    asio::io_context io_;
    asio::ip::tcp::acceptor acceptor_;
    std::unique_ptr<asio::ip::tcp::socket> socket_;
    FrameDecoder decoder_;
    std::array<std::uint8_t, 4096> buf_{};
    int accepted_ = 0;
};

class ServerClientTest : public ::testing::Test {
protected:
    ServerClientTest() {
        client.setLogSink([this](std::string_view line) { log += std::string(line) + "\n"; });
        // The lambda reads now at each call, so adding to it in a test is enough to move the
        // client's time.
        client.setClock([this] { return now; });
        // count() can see only the types listed here; a type left out would count as 0 however
        // often it was raised.
        for (const char* type :
             {ServerEvent::CONNECTION, ServerEvent::CONNECTION_LOST, ServerEvent::LOGIN,
              ServerEvent::LOGIN_ERROR, ServerEvent::LOGOUT, ServerEvent::ROOM_JOIN,
              ServerEvent::EXTENSION_RESPONSE, ServerEvent::PUBLIC_MESSAGE, ServerEvent::ADMIN_MESSAGE,
              ServerEvent::BUDDY_LIST_INIT, ServerEvent::BUDDY_ADD, ServerEvent::BUDDY_ONLINE_STATE_UPDATE,
              ServerEvent::CONFIG_LOAD_SUCCESS, ServerEvent::CONFIG_LOAD_FAILURE}) {
            client.on(type, [this](di::Event& e) { events.push_back(e.type); });
        }
    }

    // Drives both ends until `done` holds; the bound is a number of rounds, not a duration.
    bool pump(const std::function<bool()>& done, int rounds = 2000) {
        for (int i = 0; i < rounds; ++i) {
            client.poll();
            // The condition is checked after both ends have run, so even one that already holds
            // costs a round. The sleep gives the loopback time to deliver; with it, 2000 rounds
            // last at least two seconds.
            server.poll();
            if (done()) return true;
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }

    void connectClient() {
        client.connect("127.0.0.1", server.port());
        // Both ends are awaited because the client may see its connection complete before the
        // accept handler has set socket_, which send() dereferences.
        ASSERT_TRUE(pump([&] { return client.isConnected() && server.connected(); }));
    }

    std::size_t count(const std::string& type) const {
        return std::count(events.begin(), events.end(), type);
    }

    TestServer server;
    ServerClient client;
    std::chrono::steady_clock::time_point now{};
    std::vector<std::string> events;
    std::string log;
};

Message serverMessage(MessageKind kind, ServerObject params = {}, std::string command = {},
                      std::optional<std::int32_t> room = std::nullopt) {
    return Message{kind, std::move(command), room, std::move(params)};
}

}  // namespace

TEST_F(ServerClientTest, ConnectWhileConnectingOrConnectedDoesNothing) {
    client.connect("127.0.0.1", server.port());
    EXPECT_TRUE(client.isConnecting());
    // This call falls while the first attempt is still pending, and the one without arguments
    // below falls after it has succeeded.
    client.connect("127.0.0.1", server.port());
    ASSERT_TRUE(pump([&] { return client.isConnected() && server.accepted() > 0; }));
    client.connect();
    // This condition is expected to stay false, so the result is ignored: the 50 rounds only give
    // a wrongly opened second connection time to be accepted.
    pump([&] { return server.accepted() > 1; }, 50);
    EXPECT_EQ(server.accepted(), 1);
    EXPECT_EQ(count(ServerEvent::CONNECTION), 1u);
}

TEST_F(ServerClientTest, FailedConnectionIsReported) {
    // A port bound but not listening refuses connections, and stays ours for the whole test, so
    // no server of a test running beside this one can take it.
    asio::io_context io;
    asio::ip::tcp::socket held(io);
    held.open(asio::ip::tcp::v4());
    held.bind(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    const std::uint16_t freePort = held.local_endpoint().port();
    // The tunnel that follows a failed socket goes there too: on its usual port another test's
    // server may be listening.
    ServerClientConfig config = client.config();
    config.httpPort = freePort;
    client.setConfig(config);
    std::optional<ConnectionEvent> got;
    // The event is copied out because the reference is only good during the callback. The cast to
    // a reference throws if the event has another type, so a wrong type cannot pass unnoticed.
    client.on(ServerEvent::CONNECTION, [&](di::Event& e) { got = dynamic_cast<ConnectionEvent&>(e); });
    client.connect("127.0.0.1", freePort);
    ASSERT_TRUE(pump([&] { return got.has_value(); }));
    EXPECT_FALSE(got->success);
    EXPECT_FALSE(got->errorMessage.empty());
    EXPECT_FALSE(client.isConnected());
    EXPECT_FALSE(client.isConnecting());
}

TEST_F(ServerClientTest, LoginSendsParamsAndRaisesTheLoginEventWithoutLeakingSecrets) {
    // Without debug there would be no traces, and the checks for absent secrets at the end would
    // prove nothing.
    client.setDebug(true);
    connectClient();
    ServerObject params;
    params.putUtfString("fbToken", "EAAB-secret-token")
        .putUtfString("deviceId", "dev-1234567890")
        .putUtfString("clientVer", "1.2.3");
    client.login("", "", "King", params);
    ASSERT_TRUE(pump([&] { return !server.received.empty(); }));

    const Message& req = server.received[0];
    EXPECT_EQ(req.kind, MessageKind::Login);
    EXPECT_EQ(req.command, "King");
    // The zone travels as the command, while the caller's parameters are nested under their own
    // key rather than merged into the request.
    EXPECT_EQ(req.params.getObject("params"), params);

    ServerObject data;
    data.putUtfString("deviceId", "dev-1234567890").putInt("money", 500).putLong("nextMoneyGift", 3600);
    ServerObject ok;
    ok.putObject("user", toObject(ServerUser{42, "guest_42", -1, {}})).putObject("data", data);
    server.send(serverMessage(MessageKind::LoginOk, ok, "King"));

    std::optional<LoginEvent> login;
    // Adding the handler after the reply was sent is early enough, because the client reads
    // nothing until pump polls it.
    client.on(ServerEvent::LOGIN, [&](di::Event& e) { login = dynamic_cast<LoginEvent&>(e); });
    ASSERT_TRUE(pump([&] { return login.has_value(); }));
    EXPECT_EQ(login->user.name, "guest_42");
    EXPECT_EQ(login->data.getLong("nextMoneyGift"), 3600);
    EXPECT_EQ(client.currentZone(), "King");
    ASSERT_NE(client.mySelf(), nullptr);
    EXPECT_EQ(client.mySelf()->id, 42);

    EXPECT_NE(log.find("clientVer"), std::string::npos) << "traces are on in debug";
    EXPECT_EQ(log.find("EAAB-secret-token"), std::string::npos) << log;
    // The device id was in both the request and the reply, so this covers traces in both
    // directions.
    EXPECT_EQ(log.find("dev-1234567890"), std::string::npos) << log;
}

TEST_F(ServerClientTest, NoTracesWhenDebugIsOff) {
    connectClient();
    client.send(ExtensionRequest{"GET_GIFT_REQ", ServerObject().putInt("tier", 1), nullptr});
    // Waiting for the request to arrive shows that the client did work, so an empty log is not
    // just the result of nothing happening.
    ASSERT_TRUE(pump([&] { return !server.received.empty(); }));
    EXPECT_EQ(log, "");
}

TEST_F(ServerClientTest, RepliesAndRoomTrafficAreRouted) {
    connectClient();
    GameRoom room;
    room.id = 7;
    room.name = "king_7";
    room.users = {ServerUser{1, "a", 0, {}}};
    server.send(
        serverMessage(MessageKind::RoomJoined, ServerObject().putObject("room", toObject(room)), {}, 7));
    ASSERT_TRUE(pump([&] { return client.lastJoinedRoom() != nullptr; }));
    EXPECT_EQ(*client.lastJoinedRoom(), room);

    client.send(ExtensionRequest{"PLAY_CARD", ServerObject().putInt("cardId", 12), client.lastJoinedRoom()});
    client.send(ExtensionRequest{"LOAD_DEEDS", {}, nullptr});
    // TCP keeps the order of sending, which is why the indexes below can be fixed: the request
    // with a room comes first and carries its id 7, the one with a null room second and without an
    // id.
    ASSERT_TRUE(pump([&] { return server.received.size() == 2; }));
    EXPECT_EQ(server.received[0].kind, MessageKind::RoomRequest);
    EXPECT_EQ(server.received[0].roomId, 7);
    EXPECT_EQ(server.received[0].params.getInt("cardId"), 12);
    EXPECT_EQ(server.received[1].kind, MessageKind::ZoneRequest);
    EXPECT_FALSE(server.received[1].roomId);

    std::vector<ExtensionResponseEvent> replies;
    client.on(ServerEvent::EXTENSION_RESPONSE,
              [&](di::Event& e) { replies.push_back(dynamic_cast<ExtensionResponseEvent&>(e)); });
    server.send(
        serverMessage(MessageKind::Response, ServerObject().putIntArray("hand", {1, 2}), "INIT_GAME", 7));
    server.send(serverMessage(MessageKind::Response, ServerObject().putInt("money", 9), "SEND_GIFT"));
    ASSERT_TRUE(pump([&] { return replies.size() == 2; }));
    EXPECT_EQ(replies[0].cmd, "INIT_GAME");
    EXPECT_EQ(replies[0].roomId, 7);
    EXPECT_EQ(replies[0].params.getIntArray("hand"), (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(replies[1].cmd, "SEND_GIFT");
    EXPECT_FALSE(replies[1].roomId);

    // The argument is the test's own copy, not the client's object, so leaving must not depend on
    // the same pointer. The joined room is forgotten within the call, before the server has read
    // the message.
    client.leaveRoom(room);
    EXPECT_EQ(client.lastJoinedRoom(), nullptr);
    ASSERT_TRUE(pump([&] { return server.received.size() == 3; }));
    EXPECT_EQ(server.received[2].kind, MessageKind::LeaveRoom);
}

TEST_F(ServerClientTest, BuddyListEventsKeepTheListCurrent) {
    connectClient();
    ServerArray buddies;
    buddies.addObject(toObject(ServerBuddy{"ali", false, {}}));
    server.send(serverMessage(MessageKind::BuddyListInit, ServerObject().putArray("buddies", buddies)));
    server.send(serverMessage(MessageKind::BuddyAdded,
                              ServerObject().putObject("buddy", toObject(ServerBuddy{"veli", true, {}}))));
    server.send(serverMessage(
        MessageKind::BuddyOnlineState,
        ServerObject().putObject("buddy", toObject(ServerBuddy{"ali", true, {}})).putBool("isItMe", false)));
    // Waiting for the last of the three messages is enough, since the earlier two are handled
    // before it. The update for "ali" must change the existing entry: one from the list plus one
    // added makes 2, not 3.
    ASSERT_TRUE(pump([&] { return count(ServerEvent::BUDDY_ONLINE_STATE_UPDATE) == 1; }));
    EXPECT_EQ(count(ServerEvent::BUDDY_LIST_INIT), 1u);
    EXPECT_EQ(count(ServerEvent::BUDDY_ADD), 1u);
    ASSERT_EQ(client.buddyList().size(), 2u);
    ASSERT_NE(client.getBuddyByName("ali"), nullptr);
    EXPECT_TRUE(client.getBuddyByName("ali")->isOnline);
}

TEST_F(ServerClientTest, ServerClosingRaisesConnectionLostAndEndsTheSession) {
    connectClient();
    server.send(serverMessage(MessageKind::LoginOk,
                              ServerObject().putObject("user", toObject(ServerUser{1, "u", -1, {}})),
                              "King"));
    // The login has to take effect first, or the empty zone and null user checked at the end would
    // hold without any session having ended.
    ASSERT_TRUE(pump([&] { return client.currentZone() == "King"; }));

    std::optional<ConnectionLostEvent> lost;
    client.on(ServerEvent::CONNECTION_LOST,
              [&](di::Event& e) { lost = dynamic_cast<ConnectionLostEvent&>(e); });
    server.close();
    ASSERT_TRUE(pump([&] { return lost.has_value(); }));
    EXPECT_EQ(lost->reason, "remote");
    EXPECT_FALSE(client.isConnected());
    EXPECT_EQ(client.currentZone(), "");
    EXPECT_EQ(client.mySelf(), nullptr);
}

TEST_F(ServerClientTest, MalformedMessageIsDroppedButBrokenFramingCloses) {
    connectClient();
    // The admin message sent after these bytes still arrives, so the client found the start of the
    // next frame. Bad content costs one message, while bad framing costs the connection.
    server.sendRaw({2, 2, 99, 0});
    server.send(serverMessage(MessageKind::AdminMessage, ServerObject().putUtfString("message", "hi")));
    ASSERT_TRUE(pump([&] { return count(ServerEvent::ADMIN_MESSAGE) == 1; }));
    EXPECT_TRUE(client.isConnected());
    EXPECT_NE(log.find("dropped a malformed message"), std::string::npos);

    std::optional<ConnectionLostEvent> lost;
    client.on(ServerEvent::CONNECTION_LOST,
              [&](di::Event& e) { lost = dynamic_cast<ConnectionLostEvent&>(e); });
    // A ping as a peer of the previous protocol version frames it.
    server.sendRaw({0, 0, 0, 3, 1, 16, 0});
    ASSERT_TRUE(pump([&] { return lost.has_value(); }));
    EXPECT_EQ(lost->reason, "protocol");
    EXPECT_NE(log.find("version 1"), std::string::npos) << log;
}

TEST_F(ServerClientTest, KeepAlivePingsAnIdleServerAndGivesUpOnASilentOne) {
    client.setKeepAlive(10s, 5s);
    connectClient();
    // The clock stands at 9 s, short of the 10 s idle limit; the next step takes it to 11 s and
    // brings the ping.
    now += 9s;
    client.poll();
    pump([&] { return !server.received.empty(); }, 50);
    EXPECT_TRUE(server.received.empty()) << "no ping before the idle time";

    now += 2s;
    ASSERT_TRUE(pump([&] { return !server.received.empty(); }));
    EXPECT_EQ(server.received[0].kind, MessageKind::Ping);

    // An answer keeps the connection.
    server.send(serverMessage(MessageKind::Pong));
    // The client reads the answer at 15 s, 4 s after its ping and so within the 5 s allowed. Going
    // on to 26 s makes 11 idle seconds, which brings the second ping.
    now += 4s;
    // A condition that is never true makes pump run exactly 50 rounds.
    pump([&] { return false; }, 50);
    EXPECT_TRUE(client.isConnected());

    // Silence after the next ping loses it.
    now += 11s;
    ASSERT_TRUE(pump([&] { return server.received.size() == 2; }));
    now += 6s;
    // At 32 s the second ping has gone unanswered for 6 s. A single poll is enough, as the loss
    // follows from the clock and not from anything the socket delivers.
    client.poll();
    EXPECT_FALSE(client.isConnected());
    EXPECT_EQ(count(ServerEvent::CONNECTION_LOST), 1u);
}

TEST_F(ServerClientTest, LoadedConfigurationConnectsByItself) {
    std::string askedFor;
    client.setLoader([&](const std::string& url, std::string&) -> std::optional<std::string> {
        askedFor = url;
        return "<ServerClientConfig><ip>127.0.0.1</ip><port>" + std::to_string(server.port()) +
               "</port><zone>King</zone><debug>false</debug></ServerClientConfig>";
    });
    client.loadConfig();
    EXPECT_EQ(askedFor, "server-config.xml?v=2");
    // Checked without pumping: the loader has run and the event has been raised by the time
    // loadConfig returns. Only the connection that follows needs both ends polled.
    EXPECT_EQ(count(ServerEvent::CONFIG_LOAD_SUCCESS), 1u);
    ASSERT_TRUE(pump([&] { return client.isConnected(); }));
}

TEST_F(ServerClientTest, MissingConfigurationFailsAndDoesNotConnect) {
    client.setLoader(ServerClient::fileLoader("/nonexistent-dir"));
    client.loadConfig();
    EXPECT_EQ(count(ServerEvent::CONFIG_LOAD_FAILURE), 1u);
    // Not even an attempt may be under way, so a failed load must not fall back to connecting with
    // the settings already held.
    EXPECT_FALSE(client.isConnecting());
}

TEST_F(ServerClientTest, LoginWhileNotConnectedAnswersWithALoginError) {
    client.login("", "", "King");
    // No poll comes before this check, so the error has to be raised within the login call itself.
    EXPECT_EQ(count(ServerEvent::LOGIN_ERROR), 1u);
}
