// Friends, presence, profiles, gifts and challenges against the real server: two players linked
// to social-network test identities are friends; a guest is a stranger to both.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <nlohmann/json.hpp>

#include "ServerHarness.h"
#include "net/Types.h"

namespace {

using itest::ServerProcess;
using itest::storedMoney;
using itest::TestClient;
using net::Message;
using net::MessageKind;
using net::ServerObject;

// Coins each linked player holds after SetUp. Expected balances are worked out from it: a gift of
// 100 leaves its sender 5000 - 100 = 4900.
constexpr int kStartMoney = 5000;

struct StoredMail {
    int type = 0;
    int sender = 0;
    std::string data;
};

// Reads the server's SQLite file directly while the server runs, so a test sees what was stored
// and not only what was answered. The connection is read-only, and rows come in id order. A failed
// open or prepare gives an empty list, just like an empty mailbox, so a test should compare with a
// count above zero to prove that the read worked.
std::vector<StoredMail> storedMail(const ServerProcess& server, int accountId) {
    std::vector<StoredMail> out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(server.databasePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT type, sender_id, data FROM mail WHERE account_id = ? ORDER BY id",
                               -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_int(st, 1, accountId);
            while (sqlite3_step(st) == SQLITE_ROW) {
                // SQLite owns the text it returns and may drop it at the next step, so it is
                // copied into the std::string here.
                out.push_back({sqlite3_column_int(st, 0), sqlite3_column_int(st, 1),
                               reinterpret_cast<const char*>(sqlite3_column_text(st, 2))});
            }
        }
        // Finalizing comes before closing, because sqlite3_close refuses a connection that still
        // has a live statement. After a failed prepare the pointer is null and this call does
        // nothing.
        sqlite3_finalize(st);
    }
    // Stands outside the success branch because a failed open usually still leaves a handle that
    // has to be released.
    sqlite3_close(db);
    return out;
}

// With no ERROR reply it returns a placeholder text, so the caller's comparison fails with a
// readable message instead of dereferencing an empty optional.
std::string errorOf(TestClient& c) {
    auto e = c.reply("ERROR");
    return e ? e->params.getUtfString("error") : "(no error)";
}

// Kind, name and online state must all match. The same friend's message with the opposite state
// does not count, which lets a test tell coming online from going offline.
bool isBuddy(const Message& m, MessageKind kind, const std::string& name, bool online) {
    return m.kind == kind && m.params.getObject(net::keys::kBuddy).getUtfString("name") == name &&
           m.params.getObject(net::keys::kBuddy).getBool("isOnline") == online;
}

// Ayse and Mehmet, friends on the social network, and a guest; all logged in.
class FriendsTest : public ::testing::Test {
protected:
    // The login order matters. Ayse is in first, so Mehmet's login reply already lists her, while
    // she learns of him from a later FRIEND_INIT message. Each player's server name is read from
    // the other's friend list. A failed ASSERT here makes gtest skip the test body, so the tests
    // can rely on the ids and names being set.
    void SetUp() override {
        auto a = ayse.login("", "test-token-ayse");
        ASSERT_TRUE(a);
        ayseId = a->getInt("userId");
        auto m = mehmet.login("", "test-token-mehmet");
        ASSERT_TRUE(m);
        mehmetId = m->getInt("userId");
        mehmetLogin = *m;
        auto friends = m->getArray("fbFriends");
        ASSERT_EQ(friends.size(), 1u);
        ayseName = friends.getObject(0).getUtfString("name");
        // Ayse has sent no FRIEND_INIT request at this point: the message reaches her because
        // Mehmet became her friend while she was logged in.
        auto init = ayse.waitFor([](const Message& x) { return x.command == "FRIEND_INIT"; });
        ASSERT_TRUE(init);
        mehmetName = init->params.getArray("fbFriends").getObject(0).getUtfString("name");
        auto g = guest.login();
        ASSERT_TRUE(g);
        guestId = g->getInt("userId");
    }

    // Declared before the clients because their initializers call server.port(). Members are
    // destroyed in reverse order, so the connections also close before the server goes away.
    ServerProcess server;
    TestClient ayse{server.port()}, guest{server.port()};
    // Held by pointer, unlike the other two clients, so that a test can drop this connection
    // halfway by resetting it.
    std::unique_ptr<TestClient> mehmetConnection = std::make_unique<TestClient>(server.port());
    // Refers to the object owned by mehmetConnection, so it must not be used once that pointer has
    // been reset.
    TestClient& mehmet = *mehmetConnection;
    int ayseId = 0, mehmetId = 0, guestId = 0;
    std::string ayseName, mehmetName;
    ServerObject mehmetLogin;
};

// Follows one friendship from both ends, first through the login reply and the buddy messages,
// then through an explicit FRIEND_INIT, and last through a dropped connection. The guest makes the
// same request and must get an empty list, not an error.
TEST_F(FriendsTest, FriendsAndTheirPresenceReachOnlyFriends) {
    // The login reply names the friend by the server user name, with coins, level and picture.
    ServerObject f = mehmetLogin.getArray("fbFriends").getObject(0);
    EXPECT_EQ(f.getUtfString("fbName"), "Ayse Yilmaz");
    EXPECT_EQ(f.getUtfString("fbId"), "100001");
    EXPECT_EQ(f.getInt("userId"), ayseId);
    EXPECT_EQ(f.getInt("money"), kStartMoney);
    EXPECT_GE(f.getInt("level"), 1);
    EXPECT_TRUE(mehmet.waitFor([&](const Message& m) {
        return m.kind == MessageKind::BuddyListInit &&
               m.params.getArray(net::keys::kBuddies).getObject(0).getBool("isOnline");
    }));
    // The friend who linked while Ayse played was added as a buddy, then came online.
    EXPECT_TRUE(ayse.waitFor(
        [&](const Message& m) { return isBuddy(m, MessageKind::BuddyAdded, mehmetName, true); }));
    EXPECT_TRUE(ayse.waitFor(
        [&](const Message& m) { return isBuddy(m, MessageKind::BuddyOnlineState, mehmetName, true); }));

    mehmet.zone("FRIEND_INIT");
    auto init = mehmet.reply("FRIEND_INIT");
    ASSERT_TRUE(init);
    ASSERT_EQ(init->params.getArray("fbFriends").size(), 1u);
    EXPECT_EQ(init->params.getArray("fbFriends").getObject(0).getUtfString("name"), ayseName);
    guest.zone("FRIEND_INIT");
    auto none = guest.reply("FRIEND_INIT");
    ASSERT_TRUE(none);
    EXPECT_EQ(none->params.getArray("fbFriends").size(), 0u);

    // A lost connection ends the session: the friend hears it, the stranger hears nothing.
    mehmetConnection.reset();
    EXPECT_TRUE(ayse.waitFor(
        [&](const Message& m) { return isBuddy(m, MessageKind::BuddyOnlineState, mehmetName, false); }));
    // Checked after Ayse has had her message, so the server is known to have handled the lost
    // connection by then.
    EXPECT_FALSE(guest.arrives(MessageKind::BuddyOnlineState));
}

// Whatever the request holds (an id without an account, an id of the wrong type, no id at all),
// the reply must come and must carry a deeds array. Only the type of that field is checked, so an
// empty list passes.
TEST_F(FriendsTest, AProfileIsAlwaysAnswered) {
    struct Case {
        const char* what;
        ServerObject params;
    };
    ServerObject unknown, wrongType, own;
    unknown.putInt("userId", 999999);
    wrongType.putUtfString("userId", "1");
    own.putInt("userId", ayseId);
    for (const Case& c :
         {Case{"unknown id", unknown}, Case{"text id", wrongType}, Case{"no id", {}}, Case{"own", own}}) {
        ayse.zone("LOAD_PLAYER_PROFILE", c.params);
        auto r = ayse.reply("LOAD_PLAYER_PROFILE");
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(r->params.typeOf("deeds"), net::ValueType::Array) << c.what;
    }
}

TEST_F(FriendsTest, AGiftCostsTheSenderItsPriceAndLandsInTheRecipientsMail) {
    ServerObject p;
    p.putInt("giftId", 4);  // 100 coins
    p.putInt("recipientDbId", ayseId);
    mehmet.zone("SEND_GIFT", p);
    auto sent = mehmet.reply("SEND_GIFT");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->params.getInt("recipientId"), ayseId);
    EXPECT_EQ(sent->params.getInt("giftId"), 4);
    EXPECT_EQ(sent->params.getInt("money"), kStartMoney - 100);
    auto got = ayse.reply("SEND_GIFT");
    ASSERT_TRUE(got);
    EXPECT_EQ(got->params.getInt("money"), kStartMoney);  // her own coins, never the sender's
    EXPECT_TRUE(ayse.reply("MAIL_NOTIF"));
    EXPECT_FALSE(guest.arrives(MessageKind::Response, "SEND_GIFT"));
    EXPECT_EQ(storedMoney(server, mehmetId), kStartMoney - 100);
    EXPECT_EQ(storedMoney(server, ayseId), kStartMoney);
    auto mail = storedMail(server, ayseId);
    ASSERT_EQ(mail.size(), 1u);
    EXPECT_EQ(mail[0].type, 130);
    EXPECT_EQ(mail[0].sender, mehmetId);
    EXPECT_EQ(nlohmann::json::parse(mail[0].data).value("giftId", 0), 4);

    struct Refusal {
        int giftId;
        int recipient;
        const char* error;
    };
    for (const Refusal& r : {Refusal{50, ayseId, "T_UnknownGift"}, Refusal{0, ayseId, "T_UnknownGift"},
                             Refusal{45, ayseId, "T_InsufficientFunds"}, Refusal{1, 999999, "T_BadRequest"},
                             Refusal{1, mehmetId, "T_BadRequest"}}) {
        ServerObject q;
        q.putInt("giftId", r.giftId);
        q.putInt("recipientDbId", r.recipient);
        mehmet.zone("SEND_GIFT", q);
        EXPECT_EQ(errorOf(mehmet), r.error) << r.giftId << " to " << r.recipient;
    }
    ServerObject textId;
    textId.putUtfString("giftId", "4");
    textId.putInt("recipientDbId", ayseId);
    mehmet.zone("SEND_GIFT", textId);
    EXPECT_EQ(errorOf(mehmet), "T_BadRequest");
    EXPECT_EQ(storedMoney(server, mehmetId), kStartMoney - 100);
    EXPECT_EQ(storedMail(server, ayseId).size(), 1u);
}

// The two names keep their places whoever sends the message: when Ayse accepts or declines, Mehmet
// is still the challenger.
ServerObject challengeOf(const std::string& action, int tier, const std::string& challenger,
                         const std::string& challenged) {
    ServerObject o;
    o.putUtfString("action", action);
    o.putInt("tier", tier);
    o.putUtfString("challenger", challenger);
    o.putUtfString("challengedFriend", challenged);
    return o;
}

// Takes a challenge through its whole life: refused sends, one that is forwarded, answers from the
// wrong player or at the wrong tier, a decline, and a second challenge accepted into a room. The
// order matters, since each step depends on whether a challenge is still open.
TEST_F(FriendsTest, AChallengeIsForwardedAnsweredByTheChallengedOnlyAndAcceptedIntoOneRoom) {
    // Sent in another's name, to a stranger, or at an unknown tier: refused.
    mehmet.zone("START_CHALLENGE_GAME", challengeOf("send", 2, ayseName, mehmetName));
    EXPECT_EQ(errorOf(mehmet), "T_BadRequest");
    // The guest gives the name the server is expected to have made from its id, so the refusal is
    // about the missing friendship and not about a false name.
    guest.zone("START_CHALLENGE_GAME", challengeOf("send", 2, "Player" + std::to_string(guestId), ayseName));
    EXPECT_EQ(errorOf(guest), "T_FriendNotOnline");
    mehmet.zone("START_CHALLENGE_GAME", challengeOf("send", 99, mehmetName, ayseName));
    EXPECT_EQ(errorOf(mehmet), "T_InvalidTier");
    EXPECT_FALSE(ayse.arrives(MessageKind::Response, "START_CHALLENGE_GAME"));

    mehmet.zone("START_CHALLENGE_GAME", challengeOf("send", 2, mehmetName, ayseName));
    auto in = ayse.reply("START_CHALLENGE_GAME");
    ASSERT_TRUE(in);
    EXPECT_EQ(in->params.getUtfString("action"), "send");
    EXPECT_EQ(in->params.getInt("tier"), 2);
    EXPECT_EQ(in->params.getUtfString("challenger"), mehmetName);

    // Nobody but Ayse answers it, and only at the tier it was sent at.
    guest.zone("START_CHALLENGE_GAME", challengeOf("accept", 2, mehmetName, ayseName));
    EXPECT_EQ(errorOf(guest), "T_NoSuchChallenge");
    mehmet.zone("START_CHALLENGE_GAME", challengeOf("accept", 2, mehmetName, ayseName));
    EXPECT_EQ(errorOf(mehmet), "T_NoSuchChallenge");
    ayse.zone("START_CHALLENGE_GAME", challengeOf("accept", 3, mehmetName, ayseName));
    EXPECT_EQ(errorOf(ayse), "T_NoSuchChallenge");

    // This decline still reaches Mehmet, which shows that the three refused answers left the
    // challenge open. It also ends the challenge, so the accept after it finds none.
    ayse.zone("START_CHALLENGE_GAME", challengeOf("decline", 2, mehmetName, ayseName));
    auto declined = mehmet.reply("START_CHALLENGE_GAME");
    ASSERT_TRUE(declined);
    EXPECT_EQ(declined->params.getUtfString("action"), "decline");
    ayse.zone("START_CHALLENGE_GAME", challengeOf("accept", 2, mehmetName, ayseName));
    EXPECT_EQ(errorOf(ayse), "T_NoSuchChallenge");

    // Sent afresh, because the declined challenge can no longer be accepted.
    mehmet.zone("START_CHALLENGE_GAME", challengeOf("send", 2, mehmetName, ayseName));
    ASSERT_TRUE(ayse.reply("START_CHALLENGE_GAME"));
    ayse.zone("START_CHALLENGE_GAME", challengeOf("accept", 2, mehmetName, ayseName));
    auto hers = ayse.waitFor(MessageKind::RoomJoined);
    auto his = mehmet.waitFor(MessageKind::RoomJoined);
    ASSERT_TRUE(hers && his);
    EXPECT_EQ(hers->roomId, his->roomId);
    // Only part of the room name is matched: the challenge's tier, 2, between underscores.
    EXPECT_NE(hers->params.getObject(net::keys::kRoom).getUtfString("name").find("_2_"), std::string::npos);
    EXPECT_FALSE(guest.arrives(MessageKind::RoomJoined));
}

// Mehmet logs out but keeps his connection, so it is the end of the session that withdraws the
// challenge, not a closed socket.
TEST_F(FriendsTest, AChallengeEndsWithTheChallengersSession) {
    mehmet.zone("START_CHALLENGE_GAME", challengeOf("send", 1, mehmetName, ayseName));
    ASSERT_TRUE(ayse.reply("START_CHALLENGE_GAME"));
    mehmet.send(Message{MessageKind::Logout, "", std::nullopt, {}});
    // Ayse's accept travels on another connection, with no order between the two. Without this
    // wait it could be handled before the logout and succeed.
    ASSERT_TRUE(mehmet.waitFor(MessageKind::LogoutOk));
    ayse.zone("START_CHALLENGE_GAME", challengeOf("accept", 1, mehmetName, ayseName));
    EXPECT_EQ(errorOf(ayse), "T_NoSuchChallenge");
}

}  // namespace
