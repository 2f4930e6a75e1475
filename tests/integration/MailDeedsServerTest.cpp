// Mail and deeds on the real king-server: an administrators' message from the command line reaches
// a mailbox once across restarts, a gift message is credited once, and a play the server saw
// completes a deed, whose gift is paid once.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "ServerHarness.h"

namespace {

using itest::LimitedServer;
using itest::TestClient;
using net::MessageKind;

// Both servers of the first test get this same text on the command line, so the second start has
// to recognise it as already sent.
const char* kAdmin =
    R"({"key":"winter","translateId":"T_AdminWinter","translateParams":[{"type":"timestamp","value":1767225600}]})";
// The price given to gift 7 is the amount a claim credits, so the 300 expected below comes from
// here.
const char* kSettings =
    R"({"roomTimeScale": 0.01, "tickSeconds": 0.01, "giftPrices": [{"id": 7, "price": 300}]})";

net::ServerObject with(const char* key, int v) {
    net::ServerObject o;
    o.putInt(key, v);
    return o;
}

// No reply and an empty mailbox both give an empty list, so callers assert on the size or on a
// message they found.
std::vector<net::ServerObject> mailOf(TestClient& c) {
    c.zone("LOAD_MAIL");
    auto r = c.reply("LOAD_MAIL");
    return r ? r->params.getArray("messages").objects() : std::vector<net::ServerObject>{};
}

// Writes a gift message straight into the database, as if the server had stored it. A failed open
// leaves only this helper, since ASSERT returns from the function it stands in, and the test goes
// on.
void addGift(const std::string& db, int accountId) {
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
    const std::string sql = "INSERT INTO mail(account_id, type, sender_id, time_sent, data) VALUES (" +
                            std::to_string(accountId) + ", 130, 0, 1700000000, '{\"giftId\":7}')";
    EXPECT_EQ(sqlite3_exec(h, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(h);
}

// Two servers run one after the other on the same database file, and the device id from the first
// login opens the same account on the second.
TEST(MailDeedsServerTest, AnAdministratorsMessageArrivesOnceAndAGiftPaysOnce) {
    std::string device;
    int account = 0, money = 0;
    LimitedServer server(kSettings, {"--admin-message", kAdmin});
    const std::string db = server->databasePath();
    {
        TestClient c(server->port());
        auto login = c.login();
        ASSERT_TRUE(login);
        device = login->getUtfString("deviceId");
        account = login->getInt("userId");
        EXPECT_EQ(login->getInt("newMessages"), 1);
        auto box = mailOf(c);
        ASSERT_EQ(box.size(), 1u);
        EXPECT_EQ(box[0].getInt("type"), 10);
        EXPECT_NE(box[0].getUtfString("data").find("T_AdminWinter"), std::string::npos);
        // The first server must be down before the row is added and before the next server opens
        // the same file.
        server->stop();
    }
    addGift(db, account);
    LimitedServer again(kSettings, {"--db", db, "--admin-message", kAdmin});
    TestClient c(again->port());
    auto login = c.login(device);
    ASSERT_TRUE(login);
    money = login->getInt("money");
    EXPECT_EQ(login->getInt("newMessages"), 1) << "the gift; the message is not sent again";
    int gift = 0;
    // The administrators' message may still be in the box, so the gift is picked by its type. The
    // id stays 0 if there is none, which the assertion below catches.
    for (const auto& m : mailOf(c)) {
        if (m.getInt("type") == 130) gift = m.getInt("messageId");
    }
    ASSERT_GT(gift, 0);
    // Both claims go out before either reply is read. The first reply must report 300 coins and
    // the second 0.
    c.zone("CLAIM_GIFT_ITEM", with("messageId", gift));
    c.zone("CLAIM_GIFT_ITEM", with("messageId", gift));
    auto first = c.reply("CLAIM_GIFT_ITEM"), second = c.reply("CLAIM_GIFT_ITEM");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->params.getInt("moneyAdded"), 300);
    EXPECT_EQ(second->params.getInt("moneyAdded"), 0);
    // A new login reads the balance afresh: one payment gives money + 300, a double one would give
    // money + 600.
    TestClient later(again->port());
    auto relogin = later.login(device);
    ASSERT_TRUE(relogin);
    EXPECT_EQ(relogin->getInt("money"), money + 300);
}

// Plays once, finds the deed this completed, claims its gift twice and compares the balances
// reported by logins before and after the claims.
TEST(MailDeedsServerTest, APlayTheServerSawCompletesADeedWhoseGiftIsPaidOnce) {
    LimitedServer server(kSettings);
    TestClient c(server->port());
    auto login = c.login();
    ASSERT_TRUE(login);
    const std::string device = login->getUtfString("deviceId");
    // The free mini-game of a new account is not due yet: this play is paid.
    c.zone("SLOT_GAME_REQ");
    ASSERT_TRUE(c.reply("SLOT_GAME_RESP"));
    auto notif = c.reply("DEED_NOTIF");
    ASSERT_TRUE(notif);
    EXPECT_EQ(notif->params.getInt("newDeeds"), 1);
    // What the device reports of a kind the server counts itself changes nothing.
    c.zone("DEED_PROGRESS", with("deedType", 6));

    c.zone("LOAD_DEEDS");
    auto deeds = c.reply("LOAD_DEEDS");
    ASSERT_TRUE(deeds);
    net::ServerObject played, many;
    for (const auto& d : deeds->params.getArray("deeds").objects()) {
        if (d.getInt("deedId") == 15) played = d;
        if (d.getInt("deedId") == 16) many = d;
    }
    ASSERT_TRUE(played.getBool("complete"));
    EXPECT_EQ(many.getInt("progress"), 1);
    TestClient before(server->port());
    auto b = before.login(device);
    ASSERT_TRUE(b);
    // Taken after the play, so whatever the slot game paid is already in this balance and only the
    // gift can make the difference.
    const int money = b->getInt("money");
    before.zone("GET_DEED_REWARD", with("userDeedId", played.getInt("userDeedId")));
    before.zone("GET_DEED_REWARD", with("userDeedId", played.getInt("userDeedId")));
    // Its reply serves as a marker that the two claims sent before it on this connection have been
    // dealt with, so the next login sees their result.
    before.zone("LOAD_DEEDS");
    auto claimed = before.reply("LOAD_DEEDS");
    ASSERT_TRUE(claimed);
    TestClient after(server->port());
    auto a = after.login(device);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->getInt("money"), money + played.getInt("gift"));
}

}  // namespace
