// Mail and deeds on the real king-server: an administrators' message from the command line reaches
// a mailbox once across restarts, a gift message is credited once, a play the server saw
// completes a deed, whose gift is paid once, and only a share its graph front stored completes the
// share deed.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <array>
#include <asio.hpp>

#include "ServerHarness.h"

namespace {

using itest::LimitedServer;
using itest::TestClient;
using net::MessageKind;

// Both starts of the first test pass this same text, so a second copy in the mailbox would mean
// that a restart sends the message again.
const char* kAdmin =
    R"({"key":"winter","translateId":"T_AdminWinter","translateParams":[{"type":"timestamp","value":1767225600}]})";
// Gift 7 at 300 coins is the one addGift puts in the mail, which is where the 300 expected from
// the claim comes from.
const char* kSettings =
    R"({"roomTimeScale": 0.01, "tickSeconds": 0.01, "giftPrices": [{"id": 7, "price": 300}]})";

net::ServerObject with(const char* key, int v) {
    net::ServerObject o;
    o.putInt(key, v);
    return o;
}

// A reply that does not come within five seconds gives an empty list, the same as an empty
// mailbox, so the callers check for the message they expect.
std::vector<net::ServerObject> mailOf(TestClient& c) {
    c.zone("LOAD_MAIL");
    auto r = c.reply("LOAD_MAIL");
    return r ? r->params.getArray("messages").objects() : std::vector<net::ServerObject>{};
}

// The deed of the list that has `deedId`.
net::ServerObject deedOf(TestClient& c, int deedId) {
    // Each call asks anew, and reply() takes the answer out of the inbox, so a later call does not
    // read an older list.
    c.zone("LOAD_DEEDS");
    auto r = c.reply("LOAD_DEEDS");
    if (r) {
        for (const auto& d : r->params.getArray("deeds").objects())
            if (d.getInt("deedId") == deedId) return d;
    }
    // An empty object stands for no answer as well as for a deed that is not in the list.
    return {};
}

// A POST of `body` to the server's HTTP front; the answer's status line.
std::string post(unsigned short port, const std::string& target, const std::string& body) {
    asio::io_context io;
    asio::ip::tcp::socket s(io);
    s.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    // Content-Length counts the bytes of the body alone; the empty line before the body ends the
    // headers.
    const std::string req = "POST " + target + " HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n" +
                            "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    asio::write(s, asio::buffer(req));
    std::string answer;
    asio::error_code ec;
    std::array<char, 512> buf{};
    // Reading goes on until an error, normally the end of the stream, so this returns only once
    // the server closes the connection after its answer.
    for (;;) {
        auto n = s.read_some(asio::buffer(buf), ec);
        answer.append(buf.data(), n);
        if (ec) break;
    }
    // "HTTP/1.1 200 OK\r\n..." gives "HTTP/1.1 200 OK". Without a line break, find returns npos
    // and the whole answer is returned, which is empty if nothing came.
    return answer.substr(0, answer.find("\r\n"));
}

// Writes the gift straight into the mail table, at a moment when neither server runs. A failed
// ASSERT in here leaves only this helper, not the test that called it.
void addGift(const std::string& db, int accountId) {
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
    const std::string sql = "INSERT INTO mail(account_id, type, sender_id, time_sent, data) VALUES (" +
                            std::to_string(accountId) + ", 130, 0, 1700000000, '{\"giftId\":7}')";
    EXPECT_EQ(sqlite3_exec(h, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(h);
}

TEST(MailDeedsServerTest, AnAdministratorsMessageArrivesOnceAndAGiftPaysOnce) {
    std::string device;
    int account = 0, money = 0;
    LimitedServer server(kSettings, {"--admin-message", kAdmin});
    // The database stays in the first server's directory, which its destructor deletes. `server`
    // must therefore outlive `again`; stop() ends the process and leaves the files.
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
        // stop() returns only after the process has ended, so the gift is written and the second
        // server started with no other server on the database.
        server->stop();
    }
    addGift(db, account);
    LimitedServer again(kSettings, {"--db", db, "--admin-message", kAdmin});
    TestClient c(again->port());
    auto login = c.login(device);
    ASSERT_TRUE(login);
    // The balance before the claim, against which the last login of this test is compared.
    money = login->getInt("money");
    EXPECT_EQ(login->getInt("newMessages"), 1) << "the gift; the message is not sent again";
    int gift = 0;
    // The database gives the message its id, so the gift is found by its type; 0 remains if it is
    // missing, which the assertion below catches.
    for (const auto& m : mailOf(c)) {
        if (m.getInt("type") == 130) gift = m.getInt("messageId");
    }
    ASSERT_GT(gift, 0);
    // Both claims go out before either answer is read. Answers are taken in order of arrival, so
    // `first` belongs to the claim that pays and `second` to the repeat, which must still be
    // answered, with 0.
    c.zone("CLAIM_GIFT_ITEM", with("messageId", gift));
    c.zone("CLAIM_GIFT_ITEM", with("messageId", gift));
    auto first = c.reply("CLAIM_GIFT_ITEM"), second = c.reply("CLAIM_GIFT_ITEM");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->params.getInt("moneyAdded"), 300);
    EXPECT_EQ(second->params.getInt("moneyAdded"), 0);
    // A new login reads the balance from the server again: a gift credited twice would show as 600
    // more, whatever the two answers said.
    TestClient later(again->port());
    auto relogin = later.login(device);
    ASSERT_TRUE(relogin);
    EXPECT_EQ(relogin->getInt("money"), money + 300);
}

TEST(MailDeedsServerTest, APlayTheServerSawCompletesADeedWhoseGiftIsPaidOnce) {
    LimitedServer server(kSettings);
    TestClient c(server->port());
    auto login = c.login();
    ASSERT_TRUE(login);
    const std::string device = login->getUtfString("deviceId");
    // The free mini-game of a new account is not due yet: this play is paid.
    c.zone("SLOT_GAME_REQ");
    ASSERT_TRUE(c.reply("SLOT_GAME_RESP"));
    // Messages that do not match stay in the inbox, so it does not matter whether the notice came
    // before or after the play's response.
    auto notif = c.reply("DEED_NOTIF");
    ASSERT_TRUE(notif);
    EXPECT_EQ(notif->params.getInt("newDeeds"), 1);
    // What the device reports of a kind the server counts itself changes nothing.
    c.zone("DEED_PROGRESS", with("deedType", 6));

    c.zone("LOAD_DEEDS");
    auto deeds = c.reply("LOAD_DEEDS");
    ASSERT_TRUE(deeds);
    // A deed missing from the list leaves its object empty, and the check for a complete `played`
    // then fails.
    net::ServerObject played, many;
    for (const auto& d : deeds->params.getArray("deeds").objects()) {
        if (d.getInt("deedId") == 15) played = d;
        if (d.getInt("deedId") == 16) many = d;
    }
    ASSERT_TRUE(played.getBool("complete"));
    // One play is one step; had the device's report been counted as well, this would be 2.
    EXPECT_EQ(many.getInt("progress"), 1);
    // The balance is read from a login reply, so a second login after the paid play gives the
    // figure to compare with.
    TestClient before(server->port());
    auto b = before.login(device);
    ASSERT_TRUE(b);
    const int money = b->getInt("money");
    before.zone("GET_DEED_REWARD", with("userDeedId", played.getInt("userDeedId")));
    before.zone("GET_DEED_REWARD", with("userDeedId", played.getInt("userDeedId")));
    // No answer to the two claims is read. The list requested behind them on the same connection
    // serves as the sign that the server has got past both before the balance is read again.
    before.zone("LOAD_DEEDS");
    auto claimed = before.reply("LOAD_DEEDS");
    ASSERT_TRUE(claimed);
    TestClient after(server->port());
    auto a = after.login(device);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->getInt("money"), money + played.getInt("gift"));
}

// The share deed (18) is had only for a share the network stored: a report from the app counts
// nothing, a share stored by someone without an account here counts for nobody.
TEST(MailDeedsServerTest, OnlyAShareTheNetworkStoredCompletesTheShareDeed) {
    constexpr int kShareDeed = 18;
    LimitedServer server(kSettings);
    TestClient c(server->port());
    // The same token is used for the last post below, which is what ties that share to this
    // account.
    ASSERT_TRUE(c.login("", "test-token-ayse"));
    c.zone("DEED_PROGRESS", with("deedType", 8));
    c.zone("DEED_PROGRESS", with("deedType", 8));
    // Waits 300 ms for something that must not come, so a passing run spends that time here.
    EXPECT_FALSE(c.arrives(MessageKind::Response, "DEED_NOTIF"));
    EXPECT_EQ(deedOf(c, kShareDeed).getInt("progress"), 0);
    EXPECT_FALSE(deedOf(c, kShareDeed).getBool("complete"));

    const std::string feed = "/graph/me/feed?access_token=";
    EXPECT_EQ(post(server->httpPort(), feed + "test-token-mehmet", R"({"name":"Not hers"})"),
              "HTTP/1.1 200 OK");
    EXPECT_FALSE(c.arrives(MessageKind::Response, "DEED_NOTIF"));
    // rfind with position 0 matches only at the start and gives 0 then, npos otherwise; the text
    // after the status code is left open.
    EXPECT_EQ(post(server->httpPort(), feed + "nobody", R"({"name":"Refused"})").rfind("HTTP/1.1 401", 0),
              0u);
    EXPECT_FALSE(deedOf(c, kShareDeed).getBool("complete"));

    EXPECT_EQ(post(server->httpPort(), feed + "test-token-ayse", R"({"name":"Won 10 matches"})"),
              "HTTP/1.1 200 OK");
    // The client sent no command for this: the post came over another connection, and the notice
    // is pushed to the session that is logged in.
    auto notif = c.reply("DEED_NOTIF");
    ASSERT_TRUE(notif) << "no deed for the stored share";
    EXPECT_EQ(notif->params.getInt("newDeeds"), 1);
    const auto deed = deedOf(c, kShareDeed);
    EXPECT_TRUE(deed.getBool("complete"));
    EXPECT_EQ(deed.getInt("gift"), 500);
}

}  // namespace
