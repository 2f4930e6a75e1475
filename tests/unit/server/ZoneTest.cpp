/*
 * Drives a Zone by the calls a server makes, connect, message, disconnect and tick, and checks
 * what comes out through a transport that only records. The zone runs on a fixed clock, a fixed
 * random seed and a storage opened as ":memory:", and the fixture builds all of it anew for each
 * test. A session is connected and logged in before it starts a game, and the room factory then
 * leaves the newest room in lastRoom. The transport's log is not cleared between steps, so message
 * counts cover the whole test.
 */
#include <gtest/gtest.h>

#include "net/Types.h"
#include "server/Zone.h"

namespace {

using namespace server;

struct FakeTransport : Transport {
    std::vector<std::pair<SessionId, net::Message>> sent;
    std::vector<SessionId> closed;
    void deliver(SessionId s, const net::Message& m) override { sent.emplace_back(s, m); }
    void close(SessionId s, const std::string&) override { closed.push_back(s); }

    // An empty command matches every command of the kind, as the login helper needs. The copies
    // come in sending order, so back() is the latest message and size() counts since the test
    // began.
    std::vector<net::Message> to(SessionId s, net::MessageKind kind, const std::string& command = "") const {
        std::vector<net::Message> out;
        for (const auto& [id, m] : sent) {
            if (id == s && m.kind == kind && (command.empty() || m.command == command)) out.push_back(m);
        }
        return out;
    }
};

// A room that records what reaches it, to see the zone's routing.
struct RecordingRoom : Room {
    using Room::Room;
    std::vector<std::pair<SessionId, std::string>> commands;
    int ticks = 0;
    // The base room's tick is not called, so a room here counts passes and plays no game.
    void tick(double) override { ++ticks; }
    void onCommand(SessionId s, const std::string& c, const net::ServerObject&) override {
        commands.emplace_back(s, c);
    }
    using Room::applyRewards;
};

class ZoneTest : public ::testing::Test {
protected:
    ZoneTest() : settings(Settings::defaults()), storage(":memory:"), random(3) {
        zone = std::make_unique<Zone>(
            settings, storage, [this] { return now; }, random, transport);
        // The zone takes ownership of the room, and lastRoom keeps a bare pointer to it. It points
        // at the newest room and may be used only while the zone still holds that room.
        zone->setRoomFactory([this](RoomContext& c, const RoomInfo& info) {
            auto r = std::make_unique<RecordingRoom>(c, info);
            lastRoom = r.get();
            return r;
        });
    }

    // Logs a new session in; returns the login reply's data.
    net::ServerObject login(SessionId s, const std::string& device = "", const std::string& token = "") {
        zone->onConnect(s);
        net::Message m;
        m.kind = net::MessageKind::Login;
        m.command = "King";
        net::ServerObject p;
        // Empty arguments leave their keys out instead of sending empty strings, so login(1) names
        // neither a token nor a device.
        if (!token.empty()) p.putUtfString("fbToken", token);
        if (!device.empty()) p.putUtfString("deviceId", device);
        p.putUtfString("clientVer", "1.0.0");
        m.params.putObject("params", p);
        zone->onMessage(s, m);
        auto ok = transport.to(s, net::MessageKind::LoginOk);
        return ok.empty() ? net::ServerObject{} : ok.back().params.getObject("data");
    }
    void zoneRequest(SessionId s, const std::string& command, net::ServerObject params = {}) {
        net::Message m;
        m.kind = net::MessageKind::ZoneRequest;
        m.command = command;
        m.params = std::move(params);
        zone->onMessage(s, m);
    }
    int startGame(SessionId s, int tier) {
        net::ServerObject p;
        p.putInt("tier", tier);
        zoneRequest(s, "START_GAME_REQ", p);
        auto joined = transport.to(s, net::MessageKind::RoomJoined);
        // -1 means the session has not joined a room in this test. After an earlier join, a
        // refused start would give that earlier room's id, as the log still holds it.
        return joined.empty() ? -1 : *joined.back().roomId;
    }

    // Members are destroyed in reverse order, so the zone goes before the settings, storage,
    // random source, transport and clock it was given.
    Settings settings;
    Storage storage;
    Random random;
    FakeTransport transport;
    std::int64_t now = 1'700'000'000;
    std::unique_ptr<Zone> zone;
    RecordingRoom* lastRoom = nullptr;
};

TEST_F(ZoneTest, ASecondLoginEndsTheFirstSessionOfTheAccount) {
    auto data = login(1);
    // The first login sent no device id, so the server made one; sending it back is what ties
    // session 2 to the same account.
    std::string device = data.getUtfString("deviceId");
    ASSERT_EQ(device.size(), 32u);
    int room = startGame(1, 0);
    ASSERT_GT(room, 0);

    login(2, device);
    EXPECT_EQ(transport.to(1, net::MessageKind::LogoutOk).size(), 1u);
    EXPECT_EQ(transport.closed, std::vector<SessionId>{1});
    EXPECT_EQ(zone->roomCount(), 0u);  // the old session left its room
    // The closed connection is reported late, after the new session is in. It must not take the
    // account's new session with it, which the request below shows.
    zone->onDisconnect(1);
    // The new session is the account's one: rewards reach it.
    EXPECT_EQ(transport.to(2, net::MessageKind::LoginOk).size(), 1u);
    zoneRequest(2, "GET_GIFT_REQ");
    EXPECT_EQ(transport.to(2, net::MessageKind::Response, "GET_GIFT_REQ").size(), 1u);
}

TEST_F(ZoneTest, RoomCommandsReachOnlyTheMembersRoom) {
    login(1);
    int room = startGame(1, 0);
    ASSERT_NE(lastRoom, nullptr);
    net::Message m;
    m.kind = net::MessageKind::RoomRequest;
    m.command = "PLAYER_READY_FOR_GAME";
    // No room has this id: the one room there is belongs to session 1.
    m.roomId = room + 100;
    zone->onMessage(1, m);
    EXPECT_TRUE(lastRoom->commands.empty());
    const net::ServerObject refused = transport.to(1, net::MessageKind::Response, "ERROR").back().params;
    EXPECT_EQ(refused.getUtfString("error"), "T_NotInRoom");
    // With the sentence a client without a text for the key shows instead.
    EXPECT_EQ(refused.getUtfString("message"), "You are no longer at that table.");
    m.roomId = room;
    zone->onMessage(1, m);
    ASSERT_EQ(lastRoom->commands.size(), 1u);
    EXPECT_EQ(lastRoom->commands[0].second, "PLAYER_READY_FOR_GAME");
}

TEST_F(ZoneTest, RoomRewardsPushLevelUpWhenALevelIsCrossed) {
    auto data = login(1);
    int accountId = data.getInt("userId");
    startGame(1, 0);
    auto small = lastRoom->applyRewards(accountId, 10, 50);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->level, 1);
    EXPECT_TRUE(transport.to(1, net::MessageKind::Response, "LEVEL_UP").empty());

    auto big = lastRoom->applyRewards(accountId, 0, 60);  // 110 experience: level 2
    ASSERT_TRUE(big);
    EXPECT_EQ(big->level, 2);
    auto ups = transport.to(1, net::MessageKind::Response, "LEVEL_UP");
    ASSERT_EQ(ups.size(), 1u);
    const auto& p = ups[0].params;
    EXPECT_EQ(p.getInt("level"), 2);
    EXPECT_EQ(p.getInt("experience"), 110);
    EXPECT_EQ(p.getInt("currLvlXp"), 100);
    EXPECT_EQ(p.getInt("nextLvlXp"), 250);
    EXPECT_TRUE(p.getBool("levelUp"));
    EXPECT_EQ(p.getInt("levelUpReward"), 2 * settings.levelUpRewardPerLevel);
    // The first reward's 10, nothing from the second, and the level reward of 2 times the
    // per-level amount.
    EXPECT_EQ(storage.accountById(accountId)->money,
              settings.startMoney + 10 + 2 * settings.levelUpRewardPerLevel);
}

TEST_F(ZoneTest, FriendsSeeEachOtherComeAndGo) {
    login(1, "", "test-token-ayse");
    login(2, "", "test-token-mehmet");
    // Session 1 was already online when 2 came, so it gets an update, while 2 finds 1 online in
    // its first list.
    auto state = transport.to(1, net::MessageKind::BuddyOnlineState);
    ASSERT_EQ(state.size(), 1u);
    auto buddy = net::buddyFromObject(state[0].params.getObject("buddy"));
    EXPECT_TRUE(buddy.isOnline);
    auto init = transport.to(2, net::MessageKind::BuddyListInit);
    ASSERT_EQ(init.size(), 1u);
    auto list = init[0].params.getArray("buddies");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(net::buddyFromObject(list.getObject(0)).isOnline);

    zone->onDisconnect(2);
    state = transport.to(1, net::MessageKind::BuddyOnlineState);
    ASSERT_EQ(state.size(), 2u);
    EXPECT_FALSE(net::buddyFromObject(state[1].params.getObject("buddy")).isOnline);
    EXPECT_EQ(net::buddyFromObject(state[1].params.getObject("buddy")).name, buddy.name);
}

TEST_F(ZoneTest, RequestsBeforeLoginAreRefused) {
    zone->onConnect(5);
    zoneRequest(5, "GET_GIFT_REQ");
    auto err = transport.to(5, net::MessageKind::Response, "ERROR");
    ASSERT_EQ(err.size(), 1u);
    EXPECT_EQ(err[0].params.getUtfString("error"), "T_NotLoggedIn");
}

// The timer's pass over the rooms goes in slices: every room is ticked once per pass, whatever
// the slice size, and the pass says where the next slice starts.
TEST_F(ZoneTest, RoomsAreTickedOncePerPassInSlices) {
    std::vector<RecordingRoom*> rooms;
    std::vector<int> ids;
    for (int i = 1; i <= 5; ++i) {
        login(i);
        ids.push_back(startGame(i, i - 1));  // one tier each: five rooms
        rooms.push_back(lastRoom);
    }
    ASSERT_EQ(zone->roomCount(), 5u);
    std::vector<int> starts;
    // tickRooms returns the id where the next slice starts and a negative number when the pass is
    // done. Five rooms in slices of 2 go as two, two and one, so the slices start at 0, the third
    // id and the fifth.
    for (int next = 0; next >= 0; next = zone->tickRooms(0.1, next, 2)) starts.push_back(next);
    EXPECT_EQ(starts, (std::vector<int>{0, ids[2], ids[4]}));
    for (auto* r : rooms) EXPECT_EQ(r->ticks, 1);
    zone->tick(0.1);
    for (auto* r : rooms) EXPECT_EQ(r->ticks, 2);
}

}  // namespace
