// The app's client reaching the real server through the HTTP tunnel when its socket is refused.
#include <gtest/gtest.h>

#include <thread>

#include "ServerHarness.h"
#include "net/ServerClient.h"
#include "net/ServerEvents.h"

namespace {

using itest::LimitedServer;
using itest::ServerProcess;

// A loopback port where nothing listens, so a connection is refused.
unsigned short refusedPort() {
    asio::io_context io;
    asio::ip::tcp::acceptor a(io, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    return a.local_endpoint().port();
}

// One client with what it has heard, over the socket or the tunnel as its configuration says.
struct Player {
    Player(unsigned short port, unsigned short httpPort, bool useTunnel) {
        net::ServerClientConfig c;
        c.ip = "127.0.0.1";
        c.port = port;
        c.httpPort = httpPort;
        c.useTunnel = useTunnel;
        c.tunnelPollingRate = 20;
        client.setConfig(c);
        client.on(net::ServerEvent::CONNECTION, [this](di::Event& e) {
            auto& c = dynamic_cast<net::ConnectionEvent&>(e);
            connection = c.success;
            connectionError = c.errorMessage;
        });
        client.on(net::ServerEvent::CONNECTION_LOST, [this](di::Event&) { lost = true; });
        client.on(net::ServerEvent::LOGIN,
                  [this](di::Event& e) { login = dynamic_cast<net::LoginEvent*>(&e)->data; });
        client.on(net::ServerEvent::ROOM_JOIN,
                  [this](di::Event& e) { room = dynamic_cast<net::RoomJoinEvent*>(&e)->room; });
        client.on(net::ServerEvent::EXTENSION_RESPONSE, [this](di::Event& e) {
            replies.push_back(dynamic_cast<net::ExtensionResponseEvent&>(e).cmd);
        });
        client.on(net::ServerEvent::PUBLIC_MESSAGE, [this](di::Event& e) {
            chat.push_back(dynamic_cast<net::PublicMessageEvent&>(e).message);
        });
    }
    bool has(const std::string& cmd) const {
        return std::find(replies.begin(), replies.end(), cmd) != replies.end();
    }

    net::ServerClient client;
    std::optional<bool> connection;
    std::string connectionError;
    bool lost = false;
    std::optional<net::ServerObject> login;
    std::shared_ptr<net::GameRoom> room;
    std::vector<std::string> replies;
    std::vector<std::string> chat;
};

// Polls every client until the condition holds or a generous limit passes.
bool pollUntil(std::initializer_list<Player*> players, const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        for (auto* p : players) p->client.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

class TunnelTest : public ::testing::Test {
protected:
    void logIn(Player& p, const std::string& deviceId = "") {
        p.client.connect();
        ASSERT_TRUE(pollUntil({&p}, [&] { return p.connection.has_value(); }));
        ASSERT_TRUE(*p.connection) << p.connectionError << "\n" << server->log();
        net::ServerObject params;
        if (!deviceId.empty()) params.putUtfString("deviceId", deviceId);
        params.putUtfString("clientVer", "1.0.0");
        p.client.login("", "", "King", params);
        ASSERT_TRUE(pollUntil({&p}, [&] { return p.login.has_value(); })) << server->log();
    }

    // A burst of chat is what the tunnel must carry in order here; the server's rates would cut it.
    LimitedServer server{R"({"chatPerSecond": 1000, "chatBurst": 1000, "commandsPerSecond": 1000, "commandBurst": 1000})"};
};

TEST_F(TunnelTest, AClientWhoseSocketIsRefusedPlaysThroughTheTunnelLikeAnyOther) {
    Player tunnelled(refusedPort(), server->httpPort(), true);
    Player socket(server->port(), server->httpPort(), false);
    logIn(tunnelled);
    EXPECT_TRUE(tunnelled.client.tunnelled());
    logIn(socket);
    EXPECT_FALSE(socket.client.tunnelled());
    ASSERT_NE(tunnelled.client.mySelf(), nullptr);
    EXPECT_EQ(tunnelled.client.mySelf()->id, tunnelled.login->getInt("userId"));

    tunnelled.client.send({"GET_GIFT_REQ", {}, nullptr});
    ASSERT_TRUE(pollUntil({&tunnelled}, [&] { return tunnelled.has("GET_GIFT_REQ"); }));

    // Both sit at the same table: the first room of a tier that takes players.
    for (auto* p : {&tunnelled, &socket}) {
        p->client.send({"START_GAME_REQ", net::ServerObject{}.putInt("tier", 0), nullptr});
        ASSERT_TRUE(pollUntil({p}, [&] { return p->room != nullptr; }));
    }
    ASSERT_EQ(tunnelled.room->id, socket.room->id);

    // A push the tunnelled client did not ask for waits on the server until it polls.
    socket.client.sendPublicMessage("selam", {});
    ASSERT_TRUE(pollUntil({&tunnelled, &socket}, [&] {
        return std::count(tunnelled.chat.begin(), tunnelled.chat.end(), "selam") == 1;
    }));
    tunnelled.client.sendPublicMessage("merhaba", {});
    EXPECT_TRUE(pollUntil({&tunnelled, &socket}, [&] {
        return std::count(socket.chat.begin(), socket.chat.end(), "merhaba") == 1;
    }));

    // A burst larger than one request body goes out over several exchanges, whole and in order.
    socket.chat.clear();
    std::vector<std::string> burst;
    for (int i = 0; i < 100; ++i) burst.push_back(std::to_string(i) + std::string(900, 'x'));
    for (const auto& text : burst) tunnelled.client.sendPublicMessage(text, {});
    EXPECT_TRUE(pollUntil({&tunnelled, &socket}, [&] { return socket.chat.size() >= burst.size(); }));
    EXPECT_EQ(socket.chat, burst);
}

TEST_F(TunnelTest, TheEndOfTheTunnelSessionOnTheServerIsAConnectionLost) {
    Player first(refusedPort(), server->httpPort(), true);
    logIn(first);
    const std::string deviceId = first.login->getUtfString("deviceId");
    ASSERT_FALSE(deviceId.empty());

    // The same guest logging in elsewhere closes the older session.
    Player second(server->port(), server->httpPort(), false);
    logIn(second, deviceId);
    EXPECT_TRUE(pollUntil({&first}, [&] { return first.lost; })) << server->log();
    EXPECT_FALSE(first.client.isConnected());
    EXPECT_FALSE(first.client.tunnelled());
}

TEST_F(TunnelTest, TheTunnelIsTheFallbackOnlyWhenTheSocketFailsAndTheConfigurationAllowsIt) {
    const unsigned short refused = refusedPort();
    struct Case {
        const char* name;
        bool socketOpen;
        bool httpOpen;
        bool useTunnel;
        bool connects;
        bool tunnelled;
    } cases[] = {
        {"socket first", true, true, true, true, false},
        {"socket refused, tunnel", false, true, true, true, true},
        {"socket refused, tunnelling off", false, true, false, false, false},
        {"both refused", false, false, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Player p(c.socketOpen ? server->port() : refused, c.httpOpen ? server->httpPort() : refused,
                 c.useTunnel);
        p.client.connect();
        ASSERT_TRUE(pollUntil({&p}, [&] { return p.connection.has_value(); }));
        EXPECT_EQ(*p.connection, c.connects) << p.connectionError;
        EXPECT_EQ(p.client.isConnected(), c.connects);
        EXPECT_EQ(p.client.tunnelled(), c.tunnelled);
        if (!c.connects && c.useTunnel) {
            EXPECT_NE(p.connectionError.find("HTTP tunnel"), std::string::npos);
        }
        // A failed attempt leaves the client ready for the next.
        EXPECT_FALSE(p.client.isConnecting());
    }
}

}  // namespace
