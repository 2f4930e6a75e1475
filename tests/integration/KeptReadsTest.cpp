// The server answers the figures it reads most (accounts, rankings, the tournament) from memory
// between writes. Every figure here is read once, changed, and read again over the wire: by the
// server's own change, and by another process writing the file beside it.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "ServerHarness.h"

namespace itest {
namespace {

struct Figures {
    int maxTier = -1;   // "QUICK_PLAY_REQ": the highest tier whose fee the stored coins pay
    int ownMoney = -1;  // "LOAD_RANKS" money, the own row
    int topMoney = -1;  // "LOAD_RANKS" money, the first row
    int rankedAccounts = 0;
    bool signedUp = false;  // "LOAD_TOURNAMENT_INFO"
    int prizePool = -1;
    int entrants = -1;  // rows of the tournament's ranking
    int bestScore = -1;
};

net::ServerObject ask(TestClient& c, const std::string& command, net::ServerObject params = {}) {
    c.zone(command, std::move(params));
    auto r = c.reply(command);
    return r ? r->params : net::ServerObject{};
}

Figures figuresOf(TestClient& c) {
    Figures f;
    f.maxTier = ask(c, "QUICK_PLAY_REQ").getInt("maxTier");
    auto ranks = [&](bool own) {
        net::ServerObject p;
        p.putUtfString("rankType", "money").putBool("isPlayer", own).putInt("from", 0).putInt("to", 49);
        return ask(c, "LOAD_RANKS", p).getArray("rankings");
    };
    const net::ServerArray own = ranks(true);
    if (!own.empty()) f.ownMoney = own.getObject(0).getInt("money");
    const net::ServerArray all = ranks(false);
    f.rankedAccounts = static_cast<int>(all.size());
    if (!all.empty()) f.topMoney = all.getObject(0).getInt("money");
    const net::ServerObject t = ask(c, "LOAD_TOURNAMENT_INFO").getObject("tournament");
    f.signedUp = t.getBool("signedUp");
    f.prizePool = t.getInt("prizePool");
    const net::ServerArray& rows = t.getArray("rankings");
    f.entrants = static_cast<int>(rows.size());
    if (!rows.empty()) f.bestScore = rows.getObject(0).getInt("score");
    return f;
}

TEST(KeptReads, EveryFigureReadAgainAfterAWriteIsTheWrittenOne) {
    // A tournament at tier 0 that runs for the whole test.
    const std::int64_t start = static_cast<std::int64_t>(std::time(nullptr)) - 10;
    LimitedServer server(R"({"tournament": {"tier": 0, "fee": 500, "prizePool": 1000, "cycleStart": )" +
                         std::to_string(start) +
                         R"(, "upcomingSeconds": 1, "runningSeconds": 3600, "resultsSeconds": 600}})");
    TestClient a(server->port()), b(server->port());
    auto la = a.login(), lb = b.login();
    ASSERT_TRUE(la && lb) << server->log();
    const int idA = la->getInt("userId");

    // Each figure read twice, so the second answer is the kept one.
    Figures f = figuresOf(a);
    f = figuresOf(a);
    EXPECT_EQ(f.maxTier, 8);  // 5000 coins pay tier 8's fee of 5000
    EXPECT_EQ(f.ownMoney, 5000);
    EXPECT_EQ(f.rankedAccounts, 2);
    EXPECT_FALSE(f.signedUp);
    EXPECT_EQ(f.prizePool, 1000);
    EXPECT_EQ(f.entrants, 0);

    // The server's own change: the sign-up pays 500.
    a.zone("SIGN_UP_TOURNAMENT");
    ASSERT_TRUE(a.reply("SIGN_UP_TOURNAMENT"));
    f = figuresOf(a);
    EXPECT_EQ(f.maxTier, 7);
    EXPECT_EQ(f.ownMoney, 4500);
    EXPECT_EQ(f.topMoney, 5000);  // B's
    EXPECT_TRUE(f.signedUp);
    EXPECT_EQ(f.prizePool, 1500);
    EXPECT_EQ(f.entrants, 1);
    EXPECT_EQ(f.bestScore, 0);
    // Another member reads the same kept ranking and pool.
    const Figures seenByB = figuresOf(b);
    EXPECT_FALSE(seenByB.signedUp);
    EXPECT_EQ(seenByB.prizePool, 1500);
    EXPECT_EQ(seenByB.entrants, 1);

    // Another process's commits beside the server: coins, a score, a new account.
    ASSERT_TRUE(writeBeside(*server, "UPDATE accounts SET money = 100 WHERE id = " + std::to_string(idA)));
    ASSERT_TRUE(writeBeside(
        *server, "UPDATE tournament_entries SET score = 7 WHERE account_id = " + std::to_string(idA)));
    ASSERT_TRUE(writeBeside(*server,
                            "INSERT INTO accounts(device_hash, user_name, guest, money, created_at) "
                            "VALUES ('beside', 'Beside', 1, 90000, 0)"));
    f = figuresOf(a);
    EXPECT_EQ(f.maxTier, 3);  // 100 coins pay tier 3's fee of 100
    EXPECT_EQ(f.ownMoney, 100);
    EXPECT_EQ(f.rankedAccounts, 3);
    EXPECT_EQ(f.topMoney, 90000);
    EXPECT_EQ(f.bestScore, 7);
    EXPECT_EQ(storedMoney(*server, idA), 100);

    // And the server's next change starts from the file as the other process left it.
    ASSERT_TRUE(writeBeside(*server, "UPDATE accounts SET money = 5000 WHERE id = " + std::to_string(idA)));
    TestClient c(server->port());
    auto lc = c.login();
    ASSERT_TRUE(lc) << server->log();
    EXPECT_GT(lc->getInt("userId"), idA + 2) << "the new account takes an id past the one made beside";
    b.zone("SIGN_UP_TOURNAMENT");
    ASSERT_TRUE(b.reply("SIGN_UP_TOURNAMENT"));
    EXPECT_EQ(figuresOf(b).prizePool, 2000);
    EXPECT_EQ(figuresOf(a).ownMoney, 5000);
}

}  // namespace
}  // namespace itest
