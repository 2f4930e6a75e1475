// The app's own client against the real server: the two halves of the protocol agree.
#include <gtest/gtest.h>

#include <thread>

#include "ServerHarness.h"
#include "net/ServerClient.h"
#include "net/ServerEvents.h"

namespace {

using itest::ServerProcess;

// The callbacks only record what arrives in the members below. A test makes a call on the client,
// then runs pollUntil until the matching member is filled, because nothing else polls the client
// here.
class ServerClientTest : public ::testing::Test {
protected:
    ServerClientTest() {
        client.on(net::ServerEvent::LOGIN,
                  [this](di::Event& e) { login = dynamic_cast<net::LoginEvent*>(&e)->data; });
        client.on(net::ServerEvent::ROOM_JOIN,
                  [this](di::Event& e) { room = dynamic_cast<net::RoomJoinEvent*>(&e)->room; });
        client.on(net::ServerEvent::EXTENSION_RESPONSE, [this](di::Event& e) {
            auto& r = dynamic_cast<net::ExtensionResponseEvent&>(e);
            replies.emplace_back(r.cmd, r.params);
        });
        client.on(net::ServerEvent::PUBLIC_MESSAGE,
                  [this](di::Event& e) { chat.push_back(dynamic_cast<net::PublicMessageEvent&>(e).sender); });
    }

    // Polls the client until the condition holds or a generous limit passes.
    bool pollUntil(const std::function<bool()>& done) {
        // A steady clock keeps the limit right even if the system time is changed during the test.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            client.poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The condition decides the result, not the clock, so callers can assert on it directly.
        return done();
    }
    // Replies pile up and are never cleared, so a command sent twice in one test would be found at
    // once from its first reply.
    bool hasReply(const std::string& cmd) const {
        for (const auto& [c, p] : replies) {
            if (c == cmd) return true;
        }
        return false;
    }

    // Declared before the client so that the client is destroyed first, while the server is still
    // running.
    ServerProcess server;
    net::ServerClient client;
    std::optional<net::ServerObject> login;
    std::shared_ptr<net::GameRoom> room;
    std::vector<std::pair<std::string, net::ServerObject>> replies;
    std::vector<net::ServerUser> chat;
};

// Each step waits for the one before it, since every later request needs the login and the chat
// needs the joined room.
TEST_F(ServerClientTest, LogsInPlaysTheGiftJoinsARoomAndChats) {
    client.connect("127.0.0.1", server.port());
    ASSERT_TRUE(pollUntil([&] { return client.isConnected(); }));
    client.login("", "", "King", net::ServerObject{}.putUtfString("clientVer", "1.0.0"));
    ASSERT_TRUE(pollUntil([&] { return login.has_value(); })) << server.log();
    EXPECT_EQ(client.currentZone(), "King");
    ASSERT_NE(client.mySelf(), nullptr);
    EXPECT_EQ(client.mySelf()->id, login->getInt("userId"));

    client.send({"GET_GIFT_REQ", {}, nullptr});
    ASSERT_TRUE(pollUntil([&] { return hasReply("GET_GIFT_REQ"); }));

    client.send({"START_GAME_REQ", net::ServerObject{}.putInt("tier", 0), nullptr});
    ASSERT_TRUE(pollUntil([&] { return room != nullptr; }));
    // Compares shared pointers: the event must deliver the very room object the client keeps, not
    // a copy.
    EXPECT_EQ(client.lastJoinedRoom(), room);

    // The message carries a false sender among its parameters. The chat event must still name the
    // logged-in user, by id and by name.
    client.sendPublicMessage("selam", net::ServerObject{}.putUtfString("sender", "spoofed"));
    ASSERT_TRUE(pollUntil([&] { return !chat.empty(); }));
    EXPECT_EQ(chat[0].id, login->getInt("userId"));
    EXPECT_EQ(chat[0].name, client.mySelf()->name);
}

}  // namespace
