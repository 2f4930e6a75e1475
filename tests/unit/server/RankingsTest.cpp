/*
 * Runs ranking requests against accounts in an in-memory database and checks the order, ranks,
 * fields and paging of the rows that come back. The fixture creates accounts with chosen values,
 * sends a request through loadRanks and reduces the reply to account ids, so most checks compare
 * lists of ids. Those ids count up from 1 in each test, which the paging test relies on. Refused
 * requests call loadRanks directly, because the fixture's helper expects success. The last test
 * asks SQLite for its query plans instead of looking at rows.
 */
#include <gtest/gtest.h>

#include "server/Accounts.h"
#include "server/Rankings.h"

namespace {

using namespace server;

// Accounts of known money, victories and level, in creation order (ids 1, 2, ...).
class RankingsTest : public ::testing::Test {
protected:
    RankingsTest() : storage(":memory:") {}

    // Level, experience and name are set on the created account and written back, while victories
    // are added one at a time through addVictory. The returned id grows with each call, so an
    // earlier call means an earlier account in a tie.
    int add(int money, int victories, int level, int experience = 0, const std::string& fbName = "") {
        Account a = storage.createAccount("", true, money, 0);
        a.level = level;
        a.experience = experience;
        a.fbName = fbName;
        storage.updateAccount(a);
        for (int i = 0; i < victories; ++i) storage.addVictory(a.id);
        return a.id;
    }
    // Builds a complete request and expects it to succeed. With isPlayer set the reply holds the
    // asking account's own row; otherwise it holds positions from to to, both included and counted
    // from 0.
    net::ServerObject ask(int accountId, const std::string& type, bool isPlayer, int from = 0, int to = 9) {
        net::ServerObject p;
        p.putInt("from", from);
        p.putInt("to", to);
        p.putUtfString("rankType", type);
        p.putBool("isPlayer", isPlayer);
        RanksReply r = loadRanks(storage, accountId, p);
        EXPECT_TRUE(r.error.empty()) << r.error;
        return r.reply;
    }
    static std::vector<int> ids(const net::ServerObject& reply) {
        std::vector<int> out;
        const net::ServerArray& a = reply.getArray("rankings");
        for (std::size_t i = 0; i < a.size(); ++i) out.push_back(a.getObject(i).getInt("userId"));
        return out;
    }

    Storage storage;
};

TEST_F(RankingsTest, EachRankingOrdersBestFirstWithTiesByTheEarlierAccount) {
    const int a = add(500, 2, 3, 10);
    const int b = add(900, 0, 3, 40);
    const int c = add(500, 5, 1);
    const int d = add(100, 2, 7);
    // a and c both have 500, and a comes first as the earlier account.
    EXPECT_EQ(ids(ask(a, "money", false)), (std::vector<int>{b, a, c, d}));
    // a and d tie on 2 victories and are ordered by id.
    EXPECT_EQ(ids(ask(a, "victories", false)), (std::vector<int>{c, a, d, b}));
    // a and b are both at level 3, where experience decides before the id: 40 puts b ahead of a
    // with 10.
    EXPECT_EQ(ids(ask(a, "level", false)), (std::vector<int>{d, b, a, c}));

    // The own row's rank agrees with the row's place in the stretch, in every ranking.
    for (const char* type : {"money", "victories", "level"}) {
        const std::vector<int> order = ids(ask(a, type, false));
        for (int id : {a, b, c, d}) {
            net::ServerObject own = ask(id, type, true);
            ASSERT_EQ(own.getArray("rankings").size(), 1u);
            // Places in the list count from 0 and ranks from 1, so the first row has rank 1. Tied
            // accounts therefore get different ranks.
            const auto place = std::find(order.begin(), order.end(), id) - order.begin();
            EXPECT_EQ(own.getArray("rankings").getObject(0).getInt("rank"), place + 1) << type << " " << id;
        }
    }
}

TEST_F(RankingsTest, RowsCarryTheWireFieldsAndANameOnlyWhenLinked) {
    const int guest = add(1234567, 1, 12);
    const int linked = add(10, 0, 1, 0, "Ada Lovelace");
    net::ServerObject r = ask(guest, "money", false);
    const net::ServerObject first = r.getArray("rankings").getObject(0);
    // For an account with no linked name the keys are missing altogether, not sent as empty text.
    EXPECT_FALSE(first.contains("fbName"));
    EXPECT_FALSE(first.contains("fbAvatar"));
    EXPECT_EQ(first.getInt("userId"), guest);
    EXPECT_EQ(first.getInt("money"), 1234567);
    EXPECT_EQ(first.getInt("level"), 12);
    EXPECT_EQ(first.getInt("victories"), 1);
    EXPECT_EQ(first.getInt("rank"), 1);
    const net::ServerObject second = r.getArray("rankings").getObject(1);
    EXPECT_EQ(second.getUtfString("fbName"), "Ada Lovelace");
    EXPECT_EQ(second.getInt("userId"), linked);
}

TEST_F(RankingsTest, StretchesArePagedClampedAndCut) {
    // Money falls from 1000 to 881 without ties, so the order by money is also the order of
    // creation.
    for (int i = 0; i < 120; ++i) add(1000 - i, 0, 1);  // account i + 1 is at position i
    struct Case {
        int from, to;
        int wantFrom, wantTo;
        std::size_t rows;
    };
    // The reply states the stretch it really covers. Asking for 115 to 130 with 120 rows gives 115
    // to 119, five rows, whereas an empty result repeats the asked numbers unchanged.
    const Case cases[] = {
        {0, 9, 0, 9, 10},
        {10, 14, 10, 14, 5},
        {-5, 2, 0, 2, 3},                                     // a start before the first row is the first row
        {115, 130, 115, 119, 5},                              // the end is where the rows end
        {200, 204, 200, 204, 0},                              // past the end: empty, the asked stretch
        {7, 3, 7, 3, 0},                                      // backwards: empty
        {0, 1000, 0, kMaxRankStretch - 1, 50},                // cut at the longest stretch
        {2147483600, 2147483647, 2147483600, 2147483647, 0},  // no wrap at the top of an int
        {-2147483647 - 1, 2147483647, 0, kMaxRankStretch - 1, 50},
    };
    for (const Case& c : cases) {
        net::ServerObject r = ask(1, "money", false, c.from, c.to);
        EXPECT_EQ(r.getInt("from"), c.wantFrom) << c.from << ".." << c.to;
        EXPECT_EQ(r.getInt("to"), c.wantTo) << c.from << ".." << c.to;
        const std::vector<int> got = ids(r);
        ASSERT_EQ(got.size(), c.rows) << c.from << ".." << c.to;
        // Position p holds account p + 1: the stretch 10 to 14 must give ids 11 to 15.
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], c.wantFrom + static_cast<int>(i) + 1);
    }
}

TEST_F(RankingsTest, BadRequestsAreRefused) {
    add(1, 0, 1);
    // Each request has one thing wrong: no ranking type, an unknown type, no from and to for a
    // stretch, or no isPlayer flag. All must give the same error.
    net::ServerObject noType;
    noType.putBool("isPlayer", true);
    net::ServerObject unknownType = noType;
    unknownType.putUtfString("rankType", "wealth");
    net::ServerObject noRange;
    noRange.putUtfString("rankType", "money");
    noRange.putBool("isPlayer", false);
    net::ServerObject noFlag;
    noFlag.putUtfString("rankType", "money");
    for (const net::ServerObject* p : {&noType, &unknownType, &noRange, &noFlag})
        EXPECT_EQ(loadRanks(storage, 1, *p).error, errors::kBadRequest);
    // An unknown account has no own row.
    EXPECT_EQ(ask(999, "level", true).getArray("rankings").size(), 0u);
}

TEST_F(RankingsTest, TheRankingsReadAlongTheirIndexes) {
    for (const char* sql : {"SELECT id FROM accounts ORDER BY money DESC, id LIMIT 10 OFFSET 5",
                            "SELECT id FROM accounts ORDER BY victories DESC, id LIMIT 10",
                            "SELECT id FROM accounts ORDER BY level DESC, experience DESC, id LIMIT 10"}) {
        // SQLite reports a temporary B-tree when it has to sort rows itself. Its absence shows
        // that the index already supplies the whole order, tie-breaking columns included.
        const std::string plan = storage.queryPlan(sql);
        EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << sql << ": " << plan;
        EXPECT_NE(plan.find("INDEX"), std::string::npos) << sql << ": " << plan;
    }
}

}  // namespace
