// The rankings and the tournament of the real king-server: the rankings of a few thousand
// accounts over the wire, and a tournament of one-second phases from the settings, from the
// sign-up and its fee to the winner paid once, also across new logins.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "ServerHarness.h"
#include "net/Types.h"

namespace itest {
namespace {

// Runs SQL against the server's database beside the server (WAL lets both write).
void exec(const std::string& db, const std::string& sql) {
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_busy_timeout(h, 5000);
    char* err = nullptr;
    const int rc = sqlite3_exec(h, sql.c_str(), nullptr, nullptr, &err);
    const std::string msg = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(h);
    ASSERT_EQ(rc, SQLITE_OK) << msg;
}

net::ServerObject ranks(TestClient& c, const std::string& type, bool isPlayer, int from = 0, int to = 9) {
    net::ServerObject p;
    p.putInt("from", from).putInt("to", to).putUtfString("rankType", type).putBool("isPlayer", isPlayer);
    c.zone("LOAD_RANKS", p);
    auto r = c.reply("LOAD_RANKS");
    return r ? r->params : net::ServerObject{};
}

TEST(RankingsAgainstServer, ThreeRankingsOfAFewThousandAccountsWithTheOwnRow) {
    ServerProcess server;
    TestClient c(server.port());
    auto login = c.login();
    ASSERT_TRUE(login) << server.log();
    const int self = login->getInt("userId");
    ASSERT_EQ(login->getInt("money"), 5000);
    // 3000 more accounts: money 10 to 30000, victories 0 to 49, levels 1 to 30.
    exec(server.databasePath(),
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
         "INSERT INTO accounts(device_hash, user_name, guest, money, experience, level, victories, "
         "created_at) "
         "SELECT 'seed' || i, 'Seed' || i, 1, i * 10, 0, 1 + i % 30, i % 50, 0 FROM n");

    net::ServerObject top = ranks(c, "money", false);
    const net::ServerArray& rows = top.getArray("rankings");
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(top.getInt("from"), 0);
    EXPECT_EQ(top.getInt("to"), 9);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows.getObject(i).getInt("rank"), static_cast<int>(i) + 1);
        EXPECT_EQ(rows.getObject(i).getInt("money"), 30000 - 10 * static_cast<int>(i));
    }
    // 2500 seeded accounts have more coins; the one with as many was made later, so comes after.
    net::ServerObject own = ranks(c, "money", true);
    ASSERT_EQ(own.getArray("rankings").size(), 1u);
    EXPECT_EQ(own.getArray("rankings").getObject(0).getInt("rank"), 2501);
    EXPECT_EQ(own.getArray("rankings").getObject(0).getInt("userId"), self);

    // The end of the ranking: positions 0 to 3000.
    net::ServerObject tail = ranks(c, "money", false, 2995, 3010);
    EXPECT_EQ(tail.getArray("rankings").size(), 6u);
    EXPECT_EQ(tail.getInt("to"), 3000);

    net::ServerObject wins = ranks(c, "victories", false, 0, 4);
    EXPECT_EQ(wins.getArray("rankings").getObject(0).getInt("victories"), 49);
    net::ServerObject levels = ranks(c, "level", false, 0, 4);
    EXPECT_EQ(levels.getArray("rankings").getObject(0).getInt("level"), 30);
    EXPECT_EQ(ranks(c, "victories", true).getArray("rankings").getObject(0).getInt("victories"), 0);
}

TEST(TournamentAgainstServer, SignUpPaysTheFeeAndTheWinnerIsPaidOnceAcrossLogins) {
    const std::int64_t start = static_cast<std::int64_t>(std::time(nullptr)) + 2;
    LimitedServer server(R"({"tournament": {"tier": 0, "fee": 500, "prizePool": 1000, "cycleStart": )" +
                         std::to_string(start) +
                         R"(, "upcomingSeconds": 1, "runningSeconds": 1, "resultsSeconds": 600,
                            "payoutPercents": [100]}})");
    TestClient a(server->port()), b(server->port());
    auto la = a.login(), lb = b.login();
    ASSERT_TRUE(la && lb) << server->log();
    const std::string deviceA = la->getUtfString("deviceId");
    const int idA = la->getInt("userId");

    a.zone("SIGN_UP_TOURNAMENT");
    auto signed_ = a.reply("SIGN_UP_TOURNAMENT");
    ASSERT_TRUE(signed_) << server->log();
    EXPECT_TRUE(signed_->params.getObject("tournament").getBool("signedUp"));
    EXPECT_EQ(signed_->params.getObject("tournament").getInt("fee"), 500);
    a.zone("SIGN_UP_TOURNAMENT");
    auto twice = a.reply("ERROR");
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->params.getUtfString("error"), "T_AlreadySignedUp");
    b.zone("SIGN_UP_TOURNAMENT");
    ASSERT_TRUE(b.reply("SIGN_UP_TOURNAMENT"));
    // A's match won at the tournament's tier (the scoring itself is the unit tests').
    exec(server->databasePath(),
         "UPDATE tournament_entries SET score = 3 WHERE account_id = " + std::to_string(idA));

    while (std::time(nullptr) < start + 2) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // B asks first: the results are decided then, B has no share.
    b.zone("LOAD_TOURNAMENT_INFO");
    auto resultsB = b.reply("LOAD_TOURNAMENT_INFO");
    ASSERT_TRUE(resultsB);
    EXPECT_EQ(resultsB->params.getObject("tournament").getInt("phase"), 2);
    EXPECT_EQ(resultsB->params.getObject("tournament").getInt("prizePool"), 2000);
    EXPECT_EQ(resultsB->params.getObject("tournament").getInt("reward"), 0);

    // A restarts the app: the login reports the prize once, with the money from before it.
    TestClient a2(server->port());
    auto again = a2.login(deviceA);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->getInt("userId"), idA);
    EXPECT_EQ(again->getInt("money"), 4500);
    EXPECT_EQ(again->getInt("tournamentReward"), 2000);
    EXPECT_EQ(again->getObject("tournament").getInt("reward"), 0);
    a2.zone("LOAD_TOURNAMENT_INFO");
    auto info = a2.reply("LOAD_TOURNAMENT_INFO");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->params.getObject("tournament").getInt("reward"), 0);
    a2.zone("CLAIM_TOURNAMENT_REWARD");
    EXPECT_TRUE(a2.reply("CLAIM_TOURNAMENT_REWARD"));

    TestClient a3(server->port());
    auto third = a3.login(deviceA);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->getInt("tournamentReward"), 0);
    EXPECT_EQ(third->getInt("money"), 6500);
}

// The results begin with nobody asking; the winner's own login comes first. It is paid then, with
// the reward in its reply once, whatever asks after it.
TEST(TournamentAgainstServer, TheWinnersLoginAsTheFirstRequestOfTheResultsCarriesTheRewardOnce) {
    const std::int64_t start = 1'000'000'000;
    const auto clock =
        std::filesystem::temp_directory_path() / ("king-tournament-clock-" + std::to_string(::getpid()));
    auto setClock = [&](std::int64_t t) {
        const auto part = clock.string() + ".part";
        std::ofstream(part) << t << "\n";
        std::filesystem::rename(part, clock);
    };
    setClock(start + 5);
    LimitedServer server(R"({"tournament": {"tier": 0, "fee": 500, "prizePool": 1000, "cycleStart": )" +
                         std::to_string(start) +
                         R"(, "upcomingSeconds": 60, "runningSeconds": 60, "resultsSeconds": 600,
                            "payoutPercents": [100], "clockFile": ")" +
                         clock.string() + R"("}})");
    std::string deviceA;
    int idA = 0;
    {
        TestClient a(server->port()), b(server->port());
        auto la = a.login(), lb = b.login();
        ASSERT_TRUE(la && lb) << server->log();
        deviceA = la->getUtfString("deviceId");
        idA = la->getInt("userId");
        for (TestClient* c : {&a, &b}) {
            c->zone("SIGN_UP_TOURNAMENT");
            ASSERT_TRUE(c->reply("SIGN_UP_TOURNAMENT")) << server->log();
        }
        exec(server->databasePath(),
             "UPDATE tournament_entries SET score = 3 WHERE account_id = " + std::to_string(idA));
    }
    setClock(start + 130);

    TestClient a2(server->port());
    auto first = a2.login(deviceA);
    ASSERT_TRUE(first) << server->log();
    EXPECT_EQ(first->getInt("userId"), idA);
    EXPECT_EQ(first->getObject("tournament").getInt("phase"), 2);
    EXPECT_EQ(first->getInt("tournamentReward"), 2000) << "the results were not decided before the login";
    EXPECT_EQ(first->getInt("money"), 4500) << "the money from before the credit";
    EXPECT_EQ(storedMoney(*server, idA), 6500);

    a2.zone("LOAD_TOURNAMENT_INFO");
    auto info = a2.reply("LOAD_TOURNAMENT_INFO");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->params.getObject("tournament").getInt("reward"), 0);
    TestClient a3(server->port());
    auto again = a3.login(deviceA);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->getInt("tournamentReward"), 0);
    EXPECT_EQ(again->getInt("money"), 6500);
    EXPECT_EQ(storedMoney(*server, idA), 6500);
    std::error_code ec;
    std::filesystem::remove(clock, ec);
}

}  // namespace
}  // namespace itest
