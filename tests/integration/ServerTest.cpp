/*
 * Drives a running game server as its clients would: logging in, sending requests, and checking
 * the replies and the balances held for the accounts. Each test gets its own fixture and so its
 * own server object, whose ports, log and database path the body uses to connect and to look
 * behind the replies. Players are TestClient connections, and a test opens several when it needs a
 * second player or a return visit. Most requests need a login first, and a refusal arrives as a
 * reply named ERROR whose "error" key holds a T_ code. ASSERT guards values that later lines
 * dereference; EXPECT lets the test go on.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "ServerHarness.h"
#include "net/Types.h"

namespace {

using itest::ServerProcess;
using itest::storedMoney;
using itest::TestClient;
using net::MessageKind;
using net::ValueType;

// Balance a new account is expected to have. The tests work out later balances from it, so it must
// match what the server grants; the fee tiers a new guest can reach depend on it too.
constexpr int kStartMoney = 5000;
constexpr int kGiftAmount = 500;
// Charged for a mini game unless that play is the free one.
constexpr int kMiniGamePrice = 250;

class ServerTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so accounts and balances made in one test are
    // not carried into another through this object. It outlives the clients, which are locals of
    // the test body and are destroyed first.
    ServerProcess server;
};

// Proves identity through a changed balance: the guest takes the gift before leaving, so 5500 on
// return can't be mistaken for a new account's 5000.
TEST_F(ServerTest, AGuestComesBackWithItsDeviceIdAsTheSameAccount) {
    std::string device;
    int userId = 0;
    {
        // The inner scope ends this connection before the second login, so only the saved device
        // id links the two visits.
        TestClient c(server.port());
        auto data = c.login();
        ASSERT_TRUE(data) << server.log();
        device = data->getUtfString("deviceId");
        EXPECT_EQ(device.size(), 32u);
        // find_first_not_of gives npos when no other character occurs, so the id must be lowercase
        // hex throughout.
        EXPECT_EQ(device.find_first_not_of("0123456789abcdef"), std::string::npos) << device;
        userId = data->getInt("userId");
        EXPECT_GT(userId, 0);
        EXPECT_EQ(data->getInt("money"), kStartMoney);
        EXPECT_TRUE(data->getBool("isGuest"));
        c.zone("GET_GIFT_REQ");
        // Waiting for the reply makes sure the gift was handled before the connection goes away.
        ASSERT_TRUE(c.reply("GET_GIFT_REQ"));
    }
    TestClient again(server.port());
    auto data = again.login(device);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->getInt("userId"), userId);
    EXPECT_EQ(data->getInt("money"), kStartMoney + kGiftAmount);
    EXPECT_EQ(data->getUtfString("deviceId"), "");  // nothing new to keep

    // With no device id, login makes a separate guest with an id of its own.
    TestClient other(server.port());
    auto fresh = other.login();
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh->getInt("userId"), userId);
    EXPECT_NE(fresh->getUtfString("deviceId"), device);
}

// Builds the login by hand rather than through login(), because it also needs the "user" object
// that sits beside "data" in the reply.
TEST_F(ServerTest, TheLoginReplyCarriesEveryKeyWithItsType) {
    TestClient c(server.port());
    net::Message m;
    m.kind = MessageKind::Login;
    m.command = "King";
    // The login's own fields go in a nested "params" object, while the zone name travels as the
    // command.
    m.params.putObject("params", net::ServerObject{}.putUtfString("clientVer", "1.0.0"));
    c.send(m);
    auto ok = c.waitFor(MessageKind::LoginOk);
    ASSERT_TRUE(ok);
    auto user = net::userFromObject(ok->params.getObject("user"));
    EXPECT_GT(user.id, 0);
    EXPECT_FALSE(user.name.empty());
    auto data = ok->params.getObject("data");
    // The types are compared exactly, so an Int sent where a Long is listed fails even if the
    // number would fit.
    const std::pair<const char*, ValueType> keys[] = {
        {"deviceId", ValueType::Utf},
        {"newMessages", ValueType::Int},
        {"giftModel", ValueType::Array},
        {"level", ValueType::Int},
        {"experience", ValueType::Int},
        {"currLvlXp", ValueType::Int},
        {"nextLvlXp", ValueType::Int},
        {"levelUp", ValueType::Bool},
        {"levelUpReward", ValueType::Int},
        {"money", ValueType::Int},
        {"nextMoneyGift", ValueType::Long},
        {"miniGameCooldown", ValueType::Long},
        {"miniGameType", ValueType::Int},
        {"isGuest", ValueType::Bool},
        {"fbLinkReward", ValueType::Int},
        {"tournamentReward", ValueType::Int},
        {"userId", ValueType::Int},
        {"tierFees", ValueType::IntArray},
        {"tierRewards", ValueType::IntArray},
        {"miniGamePrice", ValueType::Int},
        {"clientUpdateNeeded", ValueType::Bool},
        {"tournament", ValueType::Object},
        {"items", ValueType::Array},
        {"campaignData", ValueType::Array},
        {"fbFriends", ValueType::Array},
        {"online", ValueType::Array},
    };
    for (const auto& [key, type] : keys) {
        EXPECT_EQ(data.typeOf(key), type) << key;
    }
    EXPECT_FALSE(data.contains("fbName"));  // a guest has no Facebook name
    EXPECT_EQ(data.getInt("userId"), user.id);
    EXPECT_GE(data.getInt("level"), 1);
    // The position in this list is the tier number used by START_GAME_REQ: tier 0 costs 25, tier 2
    // costs 75 and tier 8 costs 5000. The rewards array must have the same twelve entries.
    EXPECT_EQ(data.getIntArray("tierFees"),
              (std::vector<std::int32_t>{25, 50, 75, 100, 250, 500, 1000, 2500, 5000, 10000, 25000, 50000}));
    EXPECT_EQ(data.getIntArray("tierRewards").size(), 12u);
    int type = data.getInt("miniGameType");
    // The type counts from 1; the mini game test matches it to scratch, slot and wheel in that
    // order.
    EXPECT_TRUE(type >= 1 && type <= 3);

    auto t = data.getObject("tournament");
    const std::pair<const char*, ValueType> tkeys[] = {
        {"tier", ValueType::Int},      {"phase", ValueType::Int},     {"phaseEnd", ValueType::Long},
        {"signedUp", ValueType::Bool}, {"fee", ValueType::Int},       {"rankings", ValueType::Array},
        {"reward", ValueType::Int},    {"prizePool", ValueType::Int},
    };
    for (const auto& [key, ktype] : tkeys) EXPECT_EQ(t.typeOf(key), ktype) << key;

    auto online = data.getArray("online");
    ASSERT_EQ(online.size(), 12u);
    for (std::size_t i = 0; i < online.size(); ++i) {
        auto o = online.getObject(i);
        EXPECT_EQ(o.typeOf("roomId"), ValueType::Int);
        // Entries must come in order, with roomId equal to the index, from 0 to 11.
        EXPECT_EQ(o.getInt("roomId"), static_cast<int>(i));
        EXPECT_LE(o.getInt("min"), o.getInt("max"));
    }
    EXPECT_TRUE(c.waitFor(MessageKind::BuddyListInit));
}

// Each case has one thing wrong: a malformed device id, an unknown token or an unknown zone. Each
// uses a connection of its own, which must survive two refusals and then accept a plain login.
TEST_F(ServerTest, LoginsThatCannotBeTrustedAreRefusedWithASentenceThePlayerCanRead) {
    struct Case {
        const char* device;
        const char* token;
        const char* zone;
        // Only the start of the expected text, so the server may add more after it.
        const char* message;
    } cases[] = {{"not-a-device-id", "", "King", "The player id saved on this device is damaged"},
                 {"", "no-such-token", "King", "Your Facebook login could not be confirmed"},
                 {"", "", "Okey", "This game cannot be played on this server"}};
    for (const auto& k : cases) {
        TestClient c(server.port());
        EXPECT_FALSE(c.login(k.device, k.token, k.zone));
        // The reply was taken by login(); ask once more to read its text.
        net::Message m;
        m.kind = MessageKind::Login;
        m.command = k.zone;
        net::ServerObject p;
        // An empty string in the table means the key is left out altogether, so the third case
        // sends an empty "params" object and can fail only on its zone.
        if (*k.token) p.putUtfString("fbToken", k.token);
        if (*k.device) p.putUtfString("deviceId", k.device);
        m.params.putObject("params", p);
        c.send(m);
        auto err = c.waitFor(MessageKind::LoginError);
        ASSERT_TRUE(err);
        // rfind with position 0 can match only at the start, so a result of 0 means the text
        // begins with the expected sentence.
        EXPECT_EQ(err->params.getUtfString("message").rfind(k.message, 0), 0u)
            << err->params.getUtfString("message");
        // The connection stays and a good login still works on it.
        EXPECT_TRUE(c.login());
    }
}

// Follows one account from guest to linked. The reward lifts 5000 to 6000 at the first login with
// the token, and a later login with the token alone must find the same 6000 and report no reward.
TEST_F(ServerTest, ATestTokenLinksTheGuestAndPaysTheLinkRewardOnce) {
    TestClient c(server.port());
    auto guest = c.login();
    ASSERT_TRUE(guest);
    std::string device = guest->getUtfString("deviceId");
    // The same connection logs in again below, so the guest session is ended first.
    c.send(net::Message{MessageKind::Logout, "", std::nullopt, {}});
    ASSERT_TRUE(c.waitFor(MessageKind::LogoutOk));

    // Sending the device id and the token together is what ties the token to the existing guest;
    // the unchanged userId shows that no second account was made.
    auto linked = c.login(device, "test-token-layla");
    ASSERT_TRUE(linked);
    EXPECT_EQ(linked->getInt("userId"), guest->getInt("userId"));
    EXPECT_FALSE(linked->getBool("isGuest"));
    EXPECT_EQ(linked->getInt("fbLinkReward"), 1000);
    EXPECT_EQ(linked->getInt("money"), kStartMoney + 1000);
    EXPECT_EQ(linked->getUtfString("fbName"), "Layla Haddad");
    // Sent in addition to the login reply, so it is waited for separately.
    auto fb = c.reply("FB_LOGIN_RESPONSE");
    ASSERT_TRUE(fb);
    EXPECT_EQ(fb->params.typeOf("fbName"), ValueType::Utf);
    EXPECT_EQ(fb->params.typeOf("fbAvatar"), ValueType::Utf);

    // The first client stays open here on purpose: the last check needs a live connection for the
    // server to end.
    TestClient later(server.port());
    auto again = later.login("", "test-token-layla");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->getInt("fbLinkReward"), 0);
    EXPECT_EQ(again->getInt("money"), kStartMoney + 1000);
    // The same account logged in elsewhere: the first connection is ended.
    EXPECT_TRUE(c.closedByServer());
}

TEST_F(ServerTest, TheGiftIsPaidOnceThenRefusedUntilDue) {
    TestClient c(server.port());
    auto data = c.login();
    ASSERT_TRUE(data);
    // Zero means the gift can be taken now; once it is paid, the value must be positive.
    EXPECT_EQ(data->getLong("nextMoneyGift"), 0);
    c.zone("GET_GIFT_REQ");
    auto gift = c.reply("GET_GIFT_REQ");
    ASSERT_TRUE(gift);
    EXPECT_EQ(gift->params.getInt("gift"), kGiftAmount);
    EXPECT_EQ(gift->params.typeOf("nextMoneyGift"), ValueType::Long);
    EXPECT_GT(gift->params.getLong("nextMoneyGift"), 0);
    // Checks the balance held for the account, not just the amount announced in the reply.
    EXPECT_EQ(storedMoney(server, data->getInt("userId")), kStartMoney + kGiftAmount);

    c.zone("GET_GIFT_REQ");
    auto err = c.reply("ERROR");
    ASSERT_TRUE(err);
    EXPECT_EQ(err->params.getUtfString("error"), "T_GiftNotReady");
    // Still 5500: a refused request must not pay.
    EXPECT_EQ(storedMoney(server, data->getInt("userId")), kStartMoney + kGiftAmount);
}

TEST_F(ServerTest, QuickPlayPointsAtATierAndStartGameJoinsARoom) {
    TestClient c(server.port());
    ASSERT_TRUE(c.login());
    c.zone("QUICK_PLAY_REQ");
    auto qp = c.reply("QUICK_PLAY_REQ");
    ASSERT_TRUE(qp);
    // -1 stands for no tier with players, as expected on a server nobody has played on yet.
    EXPECT_EQ(qp->params.getInt("highestTierWithPlayers"), -1);
    EXPECT_EQ(qp->params.getInt("maxTier"), 8);  // 5000 coins reach the 5000 fee of tier 8

    c.zone("START_GAME_REQ", net::ServerObject{}.putInt("tier", 2));
    auto joined = c.waitFor(MessageKind::RoomJoined);
    ASSERT_TRUE(joined);
    // roomId is optional, so it must be known to be set before it is dereferenced below.
    ASSERT_TRUE(joined->roomId);
    auto room = net::roomFromObject(joined->params.getObject("room"));
    EXPECT_EQ(room.id, *joined->roomId);
    EXPECT_FALSE(room.name.empty());
    EXPECT_EQ(room.maxUsers, 4);

    // A second player sees the tier with a player in it.
    TestClient d(server.port());
    ASSERT_TRUE(d.login());
    d.zone("QUICK_PLAY_REQ");
    auto qp2 = d.reply("QUICK_PLAY_REQ");
    ASSERT_TRUE(qp2);
    // The King room may have started its match and closed its seats; a placeholder room waits.
    int highest = qp2->params.getInt("highestTierWithPlayers");
    EXPECT_TRUE(highest == 2 || highest == -1) << highest;
}

// The refusals run first, while the session is in no room, so that each error can come only from
// the parameter or the fee. Only then does a valid join set up the T_AlreadyInGame case.
TEST_F(ServerTest, StartGameChecksItsParameterTheFeeAndTheSessionsState) {
    TestClient c(server.port());
    ASSERT_TRUE(c.login());
    struct Case {
        net::ServerObject params;
        // The first three cases are a missing tier, a Long and a string: the server must insist on
        // an Int and not convert. Tier 12 is one past the last of the twelve, and tier 9 exists
        // but costs 10000 against a balance of 5000.
        const char* error;
    } cases[] = {{net::ServerObject{}, "T_BadRequest"},
                 {net::ServerObject{}.putLong("tier", 1), "T_BadRequest"},
                 {net::ServerObject{}.putUtfString("tier", "1"), "T_BadRequest"},
                 {net::ServerObject{}.putInt("tier", 12), "T_InvalidTier"},
                 {net::ServerObject{}.putInt("tier", -1), "T_InvalidTier"},
                 {net::ServerObject{}.putInt("tier", 9), "T_InsufficientFunds"}};
    for (const auto& k : cases) {
        c.zone("START_GAME_REQ", k.params);
        auto err = c.reply("ERROR");
        ASSERT_TRUE(err);
        EXPECT_EQ(err->params.getUtfString("error"), k.error);
    }
    // One check after the loop covers all six refusals, since none of them may have led to a room.
    EXPECT_FALSE(c.arrives(MessageKind::RoomJoined));
    c.zone("START_GAME_REQ", net::ServerObject{}.putInt("tier", 0));
    ASSERT_TRUE(c.waitFor(MessageKind::RoomJoined));
    c.zone("START_GAME_REQ", net::ServerObject{}.putInt("tier", 0));
    auto err = c.reply("ERROR");
    ASSERT_TRUE(err);
    EXPECT_EQ(err->params.getUtfString("error"), "T_AlreadyInGame");
}

#ifdef KING_ROOMS_LINKED
// Compiled only when KING_ROOMS_LINKED is defined, as it needs a room that answers with a real
// game.
TEST_F(ServerTest, AKingRoomAnswersTheReadyPlayerWithTheGame) {
    TestClient c(server.port());
    ASSERT_TRUE(c.login());
    c.zone("START_GAME_REQ", net::ServerObject{}.putInt("tier", 0));
    auto joined = c.waitFor(MessageKind::RoomJoined);
    ASSERT_TRUE(joined && joined->roomId);
    c.room(*joined->roomId, "PLAYER_READY_FOR_GAME");
    auto init = c.reply("INIT_GAME");
    ASSERT_TRUE(init);
    // Both sides are optionals, and joined->roomId is known to be set, so an INIT_GAME without a
    // room id fails here.
    EXPECT_EQ(init->roomId, joined->roomId);
    EXPECT_FALSE(init->params.empty());
}
#endif

TEST_F(ServerTest, TournamentInfoDescribesARunningCycle) {
    TestClient c(server.port());
    ASSERT_TRUE(c.login());
    c.zone("LOAD_TOURNAMENT_INFO");
    auto r = c.reply("LOAD_TOURNAMENT_INFO");
    ASSERT_TRUE(r);
    auto t = r->params.getObject("tournament");
    // The phase runs from 0 to 2 and the tier from 0 to 11. A new guest has not signed up for
    // anything.
    EXPECT_GE(t.getInt("phase"), 0);
    EXPECT_LE(t.getInt("phase"), 2);
    EXPECT_GT(t.getLong("phaseEnd"), 0);
    EXPECT_GE(t.getInt("tier"), 0);
    EXPECT_LT(t.getInt("tier"), 12);
    EXPECT_FALSE(t.getBool("signedUp"));
}

// Plays the three games twice and recomputes each reward from the symbols or sectors shown, so the
// display and the payment can't drift apart. Six plays cost at most 1500, so the starting 5000
// covers them even without a win.
TEST_F(ServerTest, MiniGamesChargeTheirPricePayTheirWinningsAndAgreeWithWhatTheyShow) {
    TestClient c(server.port());
    auto data = c.login();
    ASSERT_TRUE(data);
    const int userId = data->getInt("userId");
    int freeType = data->getInt("miniGameType");
    int expected = kStartMoney;
    const char* requests[] = {"SCRATCH_GAME_REQ", "SLOT_GAME_REQ", "WHEEL_GAME_REQ"};
    const char* replies[] = {"SCRATCH_GAME_RESP", "SLOT_GAME_RESP", "WHEEL_GAME_RESP"};
    // Only one free play is allowed for in the whole run; after it, the full price is expected
    // whatever type the replies name.
    bool playedFree = false;
    for (int round = 0; round < 2; ++round) {
        for (int g = 0; g < 3; ++g) {
            c.zone(requests[g]);
            auto r = c.reply(replies[g]);
            ASSERT_TRUE(r) << requests[g];
            const auto& p = r->params;
            EXPECT_EQ(p.typeOf("price"), ValueType::Int);
            EXPECT_EQ(p.typeOf("moneyReward"), ValueType::Int);
            EXPECT_EQ(p.typeOf("miniGameCooldown"), ValueType::Long);
            EXPECT_EQ(p.typeOf("miniGameType"), ValueType::Int);
            // Types count from 1 and g from 0. If the login named type 2 and it stays so, scratch
            // costs 250, slot is free, and the other four plays cost 250 each.
            bool free = !playedFree && freeType == g + 1;
            EXPECT_EQ(p.getInt("price"), free ? 0 : kMiniGamePrice) << requests[g];
            if (free) {
                playedFree = true;
                // Using the free play must start the cooldown.
                EXPECT_GT(p.getLong("miniGameCooldown"), 0);
            }
            // Updated only after the price check, because a play is priced by the type announced
            // before it, not by the one in its own reply.
            freeType = p.getInt("miniGameType");
            int reward = p.getInt("moneyReward");
            if (g == 0) {
                auto symbols = p.getIntArray("scratchSymbols");
                auto wins = p.getIntArray("scratchWinSymIndexes");
                auto prizes = p.getIntArray("scratchPrizes");
                ASSERT_EQ(symbols.size(), 9u);
                ASSERT_EQ(prizes.size(), 8u);
                // A scratch card has either no winning cells or exactly three. The first winning
                // index picks a cell, and that cell's symbol picks the prize: with wins {0, 4, 8}
                // and symbols[0] equal to 5, the reward is prizes[5].
                if (wins.empty()) {
                    EXPECT_EQ(reward, 0);
                } else {
                    ASSERT_EQ(wins.size(), 3u);
                    int sym = symbols[static_cast<std::size_t>(wins[0])];
                    EXPECT_EQ(reward, prizes[static_cast<std::size_t>(sym)]);
                }
            } else if (g == 1) {
                auto symbols = p.getIntArray("slotSymbols");
                auto prizes = p.getIntArray("slotPrizes");
                ASSERT_EQ(symbols.size(), 3u);
                ASSERT_EQ(prizes.size(), 10u);
                // Only three equal symbols pay, and the symbol is the prize index: 7, 7, 7 pays
                // prizes[7], while 7, 7, 3 pays nothing.
                bool triple = symbols[0] == symbols[1] && symbols[1] == symbols[2];
                EXPECT_EQ(reward, triple ? prizes[static_cast<std::size_t>(symbols[0])] : 0);
            } else {
                auto sectors = p.getIntArray("wheelSectors");
                auto rewards = p.getIntArray("sectorRewards");
                ASSERT_EQ(sectors.size(), 24u);
                int final = p.getInt("finalSector");
                // Must stop the test when out of range, since the value is used as an index next.
                ASSERT_TRUE(final >= 0 && final < 24);
                // Two lookups: the final sector gives a reward index, and that gives the amount.
                // If sector 10 holds 2, the reward is rewards[2].
                EXPECT_EQ(reward,
                          rewards[static_cast<std::size_t>(sectors[static_cast<std::size_t>(final)])]);
            }
            // Keeps the total from play to play, so a wrong charge shows up at the game that
            // caused it. A 250 play that wins 100 takes 5000 to 4850.
            expected += reward - p.getInt("price");
            EXPECT_EQ(storedMoney(server, userId), expected);
        }
    }
    // A new login must report the same total that was added up here.
    TestClient again(server.port());
    auto back = again.login(data->getUtfString("deviceId"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getInt("money"), expected);
}

// The message carries a made-up sender name, and the relayed copy must show the account's own id
// and name instead.
TEST_F(ServerTest, ChatIsRelayedToTheRoomWithTheSenderTheServerKnows) {
    TestClient a(server.port());
    TestClient b(server.port());
    auto da = a.login();
    ASSERT_TRUE(da && b.login());
    a.zone("START_GAME_REQ", net::ServerObject{}.putInt("tier", 0));
    b.zone("START_GAME_REQ", net::ServerObject{}.putInt("tier", 0));
    auto ja = a.waitFor(MessageKind::RoomJoined);
    auto jb = b.waitFor(MessageKind::RoomJoined);
    ASSERT_TRUE(ja && jb);

    net::Message chat;
    chat.kind = MessageKind::PublicMessage;
    chat.roomId = *ja->roomId;
    chat.params.putUtfString("message", "Merhaba!");
    chat.params.putObject("params", net::ServerObject{}.putUtfString("sender", "Somebody Else"));
    a.send(chat);
    // The sender gets its own message back through the room, so one client is enough to inspect
    // the relayed copy.
    auto got = a.waitFor(MessageKind::PublicMessage);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->params.getUtfString("message"), "Merhaba!");
    auto sender = net::userFromObject(got->params.getObject("sender"));
    EXPECT_EQ(sender.id, da->getInt("userId"));
    EXPECT_EQ(got->params.getObject("params").getUtfString("sender"), sender.name);
    // The other player hears it only when both sit in the same room.
    EXPECT_EQ(b.arrives(MessageKind::PublicMessage), *ja->roomId == *jb->roomId);

    // To a room one is not in: refused.
    chat.roomId = *ja->roomId + 1000;
    a.send(chat);
    auto err = a.reply("ERROR");
    ASSERT_TRUE(err);
    EXPECT_EQ(err->params.getUtfString("error"), "T_NotInRoom");
}

// The order matters: the gift request must come before the login to get T_NotLoggedIn, and the
// other two after it, so that they are judged on the command and the room.
TEST_F(ServerTest, RequestsThatAreNotAllowedGetAnError) {
    TestClient c(server.port());
    c.zone("GET_GIFT_REQ");
    auto err = c.reply("ERROR");
    ASSERT_TRUE(err);
    EXPECT_EQ(err->params.getUtfString("error"), "T_NotLoggedIn");
    ASSERT_TRUE(c.login());
    c.zone("NO_SUCH_COMMAND");
    err = c.reply("ERROR");
    ASSERT_TRUE(err);
    EXPECT_EQ(err->params.getUtfString("error"), "T_UnknownCommand");
    c.room(12345, "PLAY_CARD", net::ServerObject{}.putInt("objId", 3));
    err = c.reply("ERROR");
    ASSERT_TRUE(err);
    EXPECT_EQ(err->params.getUtfString("error"), "T_NotInRoom");
}

// The healthy client logs in first and is used again only after all the bad connections have been
// closed, which shows that the server and its other sessions carried on.
TEST_F(ServerTest, AMalformedFrameClosesOnlyThatConnection) {
    TestClient good(server.port());
    ASSERT_TRUE(good.login());
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"version 1 peer", {0, 0, 0, 8, 1, 6, 0, 0, 0, 0, 0, 0}},
        {"oversized length", {2, 0xff, 0xff, 0xff, 0x7f}},
        {"truncated object", {2, 5, 6, 0, 1, 'X', 3}},
    };
    for (const auto& k : cases) {
        TestClient bad(server.port());
        // Logging in first proves the connection worked until the raw bytes were sent.
        ASSERT_TRUE(bad.login()) << k.name;
        bad.sendRaw(k.bytes);
        EXPECT_TRUE(bad.closedByServer()) << k.name;
    }
    good.zone("LOAD_TOURNAMENT_INFO");
    EXPECT_TRUE(good.reply("LOAD_TOURNAMENT_INFO"));
    // The log is shared by the three cases, so this asks only that both phrases appear somewhere,
    // not which case wrote them.
    EXPECT_NE(server.log().find("malformed frame"), std::string::npos);
    EXPECT_NE(server.log().find("protocol version"), std::string::npos);
}

// Ping is sent before any login, so it must not depend on a session. Logout then ends the session
// but not the connection: the gift is refused, yet the guest can log in again on the same socket.
TEST_F(ServerTest, PingIsAnsweredAndLogoutKeepsTheConnection) {
    TestClient c(server.port());
    c.send(net::Message{MessageKind::Ping, "", std::nullopt, {}});
    EXPECT_TRUE(c.waitFor(MessageKind::Pong));
    auto first = c.login();
    ASSERT_TRUE(first);
    c.send(net::Message{MessageKind::Logout, "", std::nullopt, {}});
    EXPECT_TRUE(c.waitFor(MessageKind::LogoutOk));
    c.zone("GET_GIFT_REQ");
    auto err = c.reply("ERROR");
    ASSERT_TRUE(err);
    EXPECT_EQ(err->params.getUtfString("error"), "T_NotLoggedIn");
    EXPECT_TRUE(c.login(first->getUtfString("deviceId")));
}

// Speaks plain HTTP over a raw socket to the server's separate HTTP port, then reads the database
// directly to see that the text was stored unchanged.
TEST_F(ServerTest, ErrorReportsArePostedOverHttpAndStored) {
    asio::io_context io;
    asio::ip::tcp::socket s(io);
    s.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), server.httpPort()));
    std::string body = "TypeError: something broke";
    // Content-Length is taken from the body, here 26 bytes, so the text can be changed without
    // touching the header.
    std::string req =
        "POST /errors/errorLogger.php HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\n\r\n" + body;
    asio::write(s, asio::buffer(req));
    std::string answer;
    asio::error_code ec;
    std::array<char, 512> buf{};
    // Reads until an error is reported, normally end of file when the server closes its side.
    // Bytes are appended before the error is looked at, so none that came with it are lost.
    for (;;) {
        auto n = s.read_some(asio::buffer(buf), ec);
        answer.append(buf.data(), n);
        if (ec) break;
    }
    EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
    sqlite3* db = nullptr;
    // Opened read-only so the test can't alter the server's data; in this mode SQLite also fails
    // on a missing file instead of creating one.
    ASSERT_EQ(sqlite3_open_v2(server.databasePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT text FROM error_reports", -1, &st, nullptr), SQLITE_OK);
    // SQLITE_ROW means at least one report was stored; an empty table would give SQLITE_DONE.
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    // The text belongs to the statement, so it must be compared before the statement is finalized.
    // As body is a std::string, the contents are compared, not the pointers.
    EXPECT_EQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), body);
    // Finalized before closing, because sqlite3_close refuses to close a connection that still has
    // open statements.
    sqlite3_finalize(st);
    sqlite3_close(db);
}

}  // namespace
