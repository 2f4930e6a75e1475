// Money against a player who plays the economy rather than the cards: stakes given away during a
// match, gifts to throwaway accounts, guests made without end, mailboxes flooded. Every figure is
// read back from the server's own database.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <string>

#include "ServerHarness.h"
#include "net/Types.h"

namespace {

using itest::LimitedServer;
using itest::storedMoney;
using itest::storedNumber;
using itest::TestClient;
using net::MessageKind;
using net::ServerObject;
using namespace std::chrono_literals;

constexpr int kStartMoney = 5000;
constexpr int kTier8Fee = 5000;

std::string errorOf(TestClient& c) {
    auto e = c.reply("ERROR");
    return e ? e->params.getUtfString("error") : "(no error)";
}

ServerObject gift(int giftId, int recipient) {
    ServerObject o;
    o.putInt("giftId", giftId);
    o.putInt("recipientDbId", recipient);
    return o;
}

struct Player {
    explicit Player(unsigned short port) : client(std::make_unique<TestClient>(port)) {}
    std::unique_ptr<TestClient> client;
    int id = 0;
    int miniGameType = 1;
    int room = -1;

    bool login() {
        auto data = client->login();
        if (!data) return false;
        id = data->getInt("userId");
        miniGameType = data->getInt("miniGameType");
        return true;
    }
    bool join(int tier) {
        client->zone("START_GAME_REQ", ServerObject{}.putInt("tier", tier));
        auto joined = client->waitFor(MessageKind::RoomJoined);
        if (!joined) return false;
        room = *joined->roomId;
        return true;
    }
    // The snapshot of this player's seat once the match is complete.
    std::optional<ServerObject> awaitMatchEnd() {
        auto done = client->waitFor(
            [](const net::Message& m) {
                return m.kind == MessageKind::Response && m.command == "MODEL_UPDATED" &&
                       m.params.getUtfString("state") == "MATCH_COMPLETE";
            },
            60s);
        if (!done) return std::nullopt;
        for (const ServerObject& seat : done->params.getArray("players").objects())
            if (seat.getInt("dbId") == id) return seat;
        return std::nullopt;
    }
};

std::int64_t stakeOf(const itest::ServerProcess& server, int id) {
    return storedNumber(server, "SELECT stake FROM accounts WHERE id = ?", id);
}

// Two guests at a tier-8 table, whose fee is every coin they have. While the match runs neither
// may give, gamble or sign its coins away; at the end the fee is charged in full, the level-up
// coins are paid whole, and a rematch holds its own fee or seats nobody who cannot cover it.
TEST(EconomyTest, TheEntryFeeIsHeldFromSeatingUntilTheMatchIsSettled) {
    const std::int64_t later = std::time(nullptr) + 100000;  // the tournament takes sign-ups
    LimitedServer server(R"({"roomTimeScale": 0.001, "tickSeconds": 0.01, "commandsPerSecond": 1000,
        "commandBurst": 1000, "levelThresholds": [10, 100000], "tournament": {"cycleStart": )" +
                         std::to_string(later) + "}}");
    Player a(server->port()), b(server->port());
    ASSERT_TRUE(a.login() && b.login());
    ASSERT_TRUE(a.join(8) && b.join(8));
    ASSERT_EQ(a.room, b.room);
    EXPECT_EQ(stakeOf(*server, a.id), kTier8Fee);

    // Before and after the match starts alike: the held coins are not there to spend.
    const auto paidGame = a.miniGameType == 1 ? "SLOT_GAME_REQ" : "SCRATCH_GAME_REQ";
    const struct {
        const char* what;
        const char* command;
        ServerObject params;
    } spends[] = {
        {"a gift of every coin to the table mate", "SEND_GIFT", gift(34, b.id)},  // 5000 coins
        {"a paid mini-game", paidGame, {}},
        {"a tournament sign-up", "SIGN_UP_TOURNAMENT", {}},
    };
    for (int started = 0; started < 2; ++started) {
        if (started) {
            a.client->room(a.room, "PLAYER_READY_FOR_GAME");
            b.client->room(b.room, "PLAYER_READY_FOR_GAME");
            ASSERT_TRUE(a.client->reply("INIT_GAME"));
        }
        for (const auto& s : spends) {
            a.client->zone(s.command, s.params);
            EXPECT_EQ(errorOf(*a.client), "T_InsufficientFunds") << s.what;
        }
        EXPECT_EQ(storedMoney(*server, a.id), kStartMoney);
        EXPECT_EQ(storedMoney(*server, b.id), kStartMoney);
    }

    // The server plays the idle seats at their timeouts. Every human reaches level 2, which pays
    // 2 x 100 coins on top of the result.
    for (Player* p : {&a, &b}) {
        auto seat = p->awaitMatchEnd();
        ASSERT_TRUE(seat) << server->log();
        const int levelUp = 2 * 100;
        EXPECT_EQ(storedMoney(*server, p->id),
                  kStartMoney - kTier8Fee + seat->getInt("moneyReward") + levelUp);
        EXPECT_EQ(stakeOf(*server, p->id), 0);
        auto pushed = p->client->reply("LEVEL_UP");
        ASSERT_TRUE(pushed);
        EXPECT_EQ(pushed->params.getInt("levelUpReward"), levelUp);
    }

    // The next match holds its own fee: whoever won keeps playing with it held, whoever lost is
    // told so and leaves the table.
    a.client->room(a.room, "KING_REMATCH");
    b.client->room(b.room, "KING_REMATCH");
    for (Player* p : {&a, &b}) {
        if (storedMoney(*server, p->id) >= kTier8Fee) {
            EXPECT_TRUE(p->client->reply("MODEL_UPDATED"));
            EXPECT_EQ(stakeOf(*server, p->id), kTier8Fee);
        } else {
            EXPECT_EQ(errorOf(*p->client), "T_InsufficientFunds");
            EXPECT_TRUE(p->client->waitFor(MessageKind::RoomLeft));
            EXPECT_EQ(stakeOf(*server, p->id), 0);
        }
    }
}

// "SEND_GIFT" reaches a friend or a player at the sender's table now, nobody else; a refused gift
// costs nothing and leaves no mail.
TEST(EconomyTest, AGiftGoesOnlyToAFriendOrATableMate) {
    LimitedServer server(R"({"commandsPerSecond": 1000, "commandBurst": 1000})");
    Player a(server->port()), c(server->port());
    ASSERT_TRUE(a.login() && c.login());
    auto mailOf = [&](int id) {
        return storedNumber(*server, "SELECT COUNT(*) FROM mail WHERE account_id = ?", id);
    };
    const struct {
        const char* what;
        int recipient;
    } strangers[] = {{"a stranger", c.id}, {"an unknown account", c.id + 1000}, {"oneself", a.id}};
    for (const auto& s : strangers) {
        a.client->zone("SEND_GIFT", gift(4, s.recipient));
        EXPECT_EQ(errorOf(*a.client), "T_BadRequest") << s.what;
    }
    EXPECT_EQ(storedMoney(*server, a.id), kStartMoney);
    EXPECT_EQ(mailOf(c.id), 0);

    // At one table (tier 0, fee 25) the stranger is a table mate, and only while seated.
    ASSERT_TRUE(a.join(0) && c.join(0));
    a.client->zone("SEND_GIFT", gift(4, c.id));  // 100 coins
    auto sent = a.client->reply("SEND_GIFT");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->params.getInt("money"), kStartMoney - 100);
    EXPECT_EQ(mailOf(c.id), 1);
    net::Message leave;
    leave.kind = MessageKind::LeaveRoom;
    leave.roomId = c.room;
    c.client->send(leave);
    ASSERT_TRUE(c.client->waitFor(MessageKind::RoomLeft));
    a.client->zone("SEND_GIFT", gift(4, c.id));
    EXPECT_EQ(errorOf(*a.client), "T_BadRequest");
    EXPECT_EQ(storedMoney(*server, a.id), kStartMoney - 100);
    EXPECT_EQ(mailOf(c.id), 1);
}

// A box keeps `mailboxMaxMessages`: each gift past it pays the oldest unclaimed gift to its owner,
// and "LOAD_MAIL" always answers within one frame.
TEST(EconomyTest, AFullMailboxPaysItsOldestGiftsAndLoadMailAlwaysAnswers) {
    LimitedServer server(R"({"mailboxMaxMessages": 10, "commandsPerSecond": 1000, "commandBurst": 1000})");
    Player a(server->port()), b(server->port());
    ASSERT_TRUE(a.login() && b.login());
    ASSERT_TRUE(a.join(0) && b.join(0));
    constexpr int kGifts = 25, kPrice = 25;  // gift 16
    for (int i = 0; i < kGifts; ++i) {
        a.client->zone("SEND_GIFT", gift(16, b.id));
        ASSERT_TRUE(a.client->reply("SEND_GIFT")) << i;
    }
    EXPECT_EQ(storedMoney(*server, a.id), kStartMoney - kGifts * kPrice);
    EXPECT_EQ(storedNumber(*server, "SELECT COUNT(*) FROM mail WHERE account_id = ?", b.id), 10);
    EXPECT_EQ(storedMoney(*server, b.id), kStartMoney + (kGifts - 10) * kPrice)
        << "the pushed-out gifts paid";
    b.client->zone("LOAD_MAIL");
    auto mail = b.client->reply("LOAD_MAIL");
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail->params.getArray("messages").size(), 10u);
}

// A reply that cannot be framed (here the login reply, over a 1 KiB frame limit) goes out as an
// "ERROR", so the client is never left waiting for it.
TEST(EconomyTest, AReplyTooLargeForItsFrameIsAnErrorNotSilence) {
    LimitedServer server(R"({"maxFrameBytes": 1024})");
    TestClient c(server->port());
    net::Message login;
    login.kind = MessageKind::Login;
    login.command = "King";
    login.params.putObject("params", ServerObject{}.putUtfString("clientVer", "1.0.0"));
    c.send(login);
    auto e = c.reply("ERROR");
    ASSERT_TRUE(e) << server->log();
    EXPECT_EQ(e->params.getUtfString("error"), "T_ServerError");
    EXPECT_NE(server->log().find("cannot encode"), std::string::npos);
}

}  // namespace
