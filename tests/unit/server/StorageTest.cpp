/*
 * Runs the SQLite-backed store against a real database file, so a test can drop the store and
 * reopen the path, or look at the same file through a raw sqlite3 handle. The fixture supplies an
 * empty directory and a path; the tests construct Storage themselves. A typical test writes
 * through one call and checks through another, because what matters is the stored row and not the
 * struct in hand. Later tests read before they write, so that a result the store has kept must
 * give way to the new data.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

#include "server/Storage.h"

namespace {

using server::Storage;

class StorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("king-storage-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that died before TearDown may have left a directory of this name, and its rows
        // would break the counts below. Removing a path that does not exist is not an error.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        path = (dir / "test.db").string();
    }
    // Locals of the test body are destroyed before TearDown runs, so the stores are already closed
    // when their files go.
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
    std::string path;
};

TEST_F(StorageTest, AccountsSurviveReopeningAndKeepTheirUserName) {
    int id = 0;
    {
        // The inner block destroys this store, so the second one has to find the account in the
        // file. The id is declared outside to survive the block.
        Storage s(path);
        auto a = s.createAccount("hash-1", true, 5000, 100);
        id = a.id;
        EXPECT_EQ(a.userName, "Player" + std::to_string(id));
        a.money = 1234;
        a.experience = 77;
        a.level = 2;
        a.nextGiftAt = 999;
        a.miniGameType = 3;
        s.updateAccount(a);
    }
    Storage s(path);
    auto a = s.accountByDeviceHash("hash-1");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->id, id);
    EXPECT_EQ(a->userName, "Player" + std::to_string(id));
    EXPECT_EQ(a->money, 1234);
    EXPECT_EQ(a->experience, 77);
    EXPECT_EQ(a->level, 2);
    EXPECT_EQ(a->nextGiftAt, 999);
    EXPECT_EQ(a->miniGameType, 3);
    EXPECT_TRUE(a->guest);
    // Opening an existing database a second time leaves its schema version at 1.
    EXPECT_EQ(s.schemaVersion(), 1);
}

TEST_F(StorageTest, UsesWriteAheadLogging) {
    Storage s(path);
    // SQLite records WAL mode in the database file, so an independent connection can report what
    // the store has set.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "wal");
    sqlite3_finalize(st);
    sqlite3_close(db);
}

TEST_F(StorageTest, AFailedTransactionLeavesNothingBehind) {
    Storage s(path);
    auto a = s.createAccount("hash-1", true, 100, 0);
    // Both writes succeed before the throw, so the checks below prove a rollback: money is back at
    // 100 and the item is gone. The exception itself must reach the caller with its type intact.
    EXPECT_THROW(s.transaction([&] {
        auto b = a;
        b.money = 999;
        s.updateAccount(b);
        s.addItem(a.id, "king_table_2");
        throw std::runtime_error("half way");
    }),
                 std::runtime_error);
    EXPECT_EQ(s.accountById(a.id)->money, 100);
    EXPECT_TRUE(s.itemsOf(a.id).empty());
}

TEST_F(StorageTest, MoneyCannotGoNegativeInTheDatabase) {
    Storage s(path);
    auto a = s.createAccount("", true, 100, 0);
    a.money = -1;
    // The refusal surfaces as StorageError, and the row keeps its earlier 100.
    EXPECT_THROW(s.updateAccount(a), server::StorageError);
    EXPECT_EQ(s.accountById(a.id)->money, 100);
}

TEST_F(StorageTest, TextFromOutsideIsStoredAsDataNotSql) {
    Storage s(path);
    // Spliced into a statement, the quote and parenthesis would end the literal and run the rest.
    // The lookup further down needs the exact same text to match and the table to be still there.
    auto a = s.createAccount("x'); DROP TABLE accounts; --", true, 100, 0);
    a.fbName = "Robert'); DELETE FROM accounts; --";
    s.updateAccount(a);
    s.addErrorReport(1, "app", "'; DROP TABLE error_reports; --");
    EXPECT_EQ(s.accountByDeviceHash("x'); DROP TABLE accounts; --")->fbName, a.fbName);
    EXPECT_EQ(s.errorReportCount(), 1);
}

TEST_F(StorageTest, FriendshipsGoBothWaysOnce) {
    Storage s(path);
    auto a = s.createAccount("a", false, 10, 0);
    auto b = s.createAccount("b", false, 20, 0);
    // The same pair given from both ends, then an account paired with itself: one friend for a,
    // with b's money of 20, and one for b.
    s.addFriendship(a.id, b.id);
    s.addFriendship(b.id, a.id);
    s.addFriendship(a.id, a.id);
    ASSERT_EQ(s.friendsOf(a.id).size(), 1u);
    EXPECT_EQ(s.friendsOf(a.id)[0].accountId, b.id);
    EXPECT_EQ(s.friendsOf(a.id)[0].money, 20);
    EXPECT_EQ(s.friendIdsOf(b.id), std::vector<int>{a.id});
}

TEST_F(StorageTest, PerAccountTablesStartEmptyAndKeepTheirRows) {
    Storage s(path);
    auto a = s.createAccount("a", true, 10, 0);
    EXPECT_EQ(s.unreadMailCount(a.id), 0);
    EXPECT_TRUE(s.itemsOf(a.id).empty());
    EXPECT_TRUE(s.deedsOf(a.id).empty());
    EXPECT_FALSE(s.tournamentEntry(0, a.id));
    s.addMail(a.id, 10, 0, 5, R"({"translateId":"T_Welcome"})");
    s.addItem(a.id, "king_table_2");
    // Adding an item the account already owns is accepted and leaves a single row.
    s.addItem(a.id, "king_table_2");
    s.setDeed(a.id, {3, 2, 1, 10, 500, false, false});
    // Same leading 3 and 2 as the deed before, so this replaces that row: one deed remains, now
    // complete.
    s.setDeed(a.id, {3, 2, 10, 10, 500, true, false});
    s.setTournamentEntry(7, {a.id, "", 40, 0, false});
    EXPECT_EQ(s.unreadMailCount(a.id), 1);
    EXPECT_EQ(s.itemsOf(a.id), std::vector<std::string>{"king_table_2"});
    ASSERT_EQ(s.deedsOf(a.id).size(), 1u);
    EXPECT_TRUE(s.deedsOf(a.id)[0].complete);
    ASSERT_EQ(s.tournamentRanking(7, 10).size(), 1u);
    // The name in a ranking row comes from the account.
    EXPECT_EQ(s.tournamentRanking(7, 10)[0].name, a.userName);
    EXPECT_EQ(s.tournamentRanking(7, 10)[0].score, 40);
}

}  // namespace

namespace {

TEST_F(StorageTest, ErrorReportsStayWithinTheirSizeOldestFirstAcrossRestarts) {
    {
        Storage s(path);
        s.setErrorReportLimit(1000);
        // Three reports of 400 bytes make 1200, over the limit of 1000, so the oldest ('a') is
        // dropped and two remain with 800 bytes.
        for (int i = 0; i < 3; ++i) s.addErrorReport(i, "app", std::string(400, static_cast<char>('a' + i)));
        EXPECT_EQ(s.errorReportCount(), 2);
        EXPECT_EQ(s.errorReportBytes(), 800);
    }
    Storage s(path);  // the total is counted again from what is stored
    s.setErrorReportLimit(1000);
    // 800 stored plus 300 new is 1100, so 'b' goes as well, leaving 400 + 300 = 700. A store that
    // began counting at zero after reopening would keep all three.
    s.addErrorReport(4, "app", std::string(300, 'd'));
    EXPECT_EQ(s.errorReportCount(), 2);
    EXPECT_EQ(s.errorReportBytes(), 700);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    // The first letter of each surviving text shows which reports are left, which the count and
    // byte total cannot tell.
    ASSERT_EQ(
        sqlite3_prepare_v2(db, "SELECT group_concat(substr(text, 1, 1), '') FROM error_reports ORDER BY id",
                           -1, &st, nullptr),
        SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "cd");
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// Statements are prepared once and reused: one that failed half way must come back clean.
TEST_F(StorageTest, AStatementThatFailedServesTheNextCall) {
    Storage s(path);
    auto a = s.createAccount("hash-a", true, 100, 1);
    // A device hash belongs to one account, so the second insert fails. The insert after it must
    // succeed on the same store with its own values.
    EXPECT_THROW(s.createAccount("hash-a", true, 100, 2), server::StorageError);
    auto b = s.createAccount("hash-b", true, 200, 3);
    EXPECT_NE(a.id, b.id);
    EXPECT_EQ(s.accountByDeviceHash("hash-b")->money, 200);
    EXPECT_EQ(s.accountByDeviceHash("hash-a")->id, a.id);
    // A miss gives an empty result, not the row found by the lookup before it.
    EXPECT_FALSE(s.accountByDeviceHash("hash-c"));
}

}  // namespace

namespace {

// The ranking is kept between writes; any committed write shows in the next read.
TEST_F(StorageTest, TheKeptRankingFollowsEveryWrite) {
    Storage s(path);
    auto a = s.createAccount("hash-a", true, 100, 1);
    auto b = s.createAccount("hash-b", true, 100, 1);
    s.setTournamentEntry(7, {a.id, "", 10, 0, false});
    // This read comes before the second write on purpose: it gives the store a ranking to keep,
    // which the write must then outdate.
    ASSERT_EQ(s.tournamentRanking(7, 50).size(), 1u);
    s.setTournamentEntry(7, {b.id, "", 20, 0, false});
    auto rows = s.tournamentRanking(7, 50);
    ASSERT_EQ(rows.size(), 2u);
    // Highest score first: 20 stands above 10.
    EXPECT_EQ(rows[0].accountId, b.id);
    b.fbName = "Layla";
    // No entry changes here, just the account, yet the ranking must follow because it shows the
    // account's name; fbName takes precedence over userName once set.
    s.updateAccount(b);
    EXPECT_EQ(s.tournamentRanking(7, 50)[0].name, "Layla");
    // A smaller limit after a read of 50 must still cut the list, and another cycle must not be
    // given this one's rows.
    EXPECT_EQ(s.tournamentRanking(7, 1).size(), 1u);
    EXPECT_TRUE(s.tournamentRanking(8, 50).empty());
}

// Reads are kept between writes: a change read back in its own transaction and rolled back, and
// another process's commits beside the store, both show in the next read.
TEST_F(StorageTest, KeptReadsFollowRollbacksAndOtherProcessesCommits) {
    Storage s(path);
    auto a = s.createAccount("hash-a", true, 100, 1);
    s.setTournamentEntry(3, {a.id, "", 1, 0, false});
    // These reads put the values from before the transaction in place, so stale answers would show
    // up later.
    ASSERT_EQ(s.accountByDeviceHash("hash-a")->money, 100);
    ASSERT_EQ(s.tournamentRanking(3, 50).at(0).score, 1);
    ASSERT_EQ(s.tournamentEntrantCount(3), 1);

    EXPECT_THROW(s.transaction([&] {
        auto b = a;
        b.money = 999;
        s.updateAccount(b);
        s.setTournamentEntry(3, {a.id, "", 5, 0, false});
        // Inside the transaction the store sees its own uncommitted writes. Those values must not
        // outlive the rollback, or the reads after it would return 999 and 5.
        EXPECT_EQ(s.accountByDeviceHash("hash-a")->money, 999);
        EXPECT_EQ(s.tournamentRanking(3, 50).at(0).score, 5);
        throw std::runtime_error("half way");
    }),
                 std::runtime_error);
    // Looked up by hash and by id, since both ways must forget the rolled back value.
    EXPECT_EQ(s.accountByDeviceHash("hash-a")->money, 100);
    EXPECT_EQ(s.accountById(a.id)->money, 100);
    EXPECT_EQ(s.tournamentRanking(3, 50).at(0).score, 1);

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    // Waits up to two seconds for a lock held by the store's connection instead of failing at once
    // with a busy error.
    sqlite3_busy_timeout(other, 2000);
    // Changes the existing account and its score, then adds a second account with an entry in
    // cycle 3; last_insert_rowid() ties that entry to the account just inserted.
    const std::string sql =
        "UPDATE accounts SET money = 42 WHERE id = " + std::to_string(a.id) +
        "; UPDATE tournament_entries SET score = 9; "
        "INSERT INTO accounts(device_hash, user_name, money, created_at) "
        "VALUES ('hash-x', 'X', 7, 0); "
        "INSERT INTO tournament_entries(cycle, account_id) VALUES (3, last_insert_rowid())";
    ASSERT_EQ(sqlite3_exec(other, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    EXPECT_EQ(s.accountById(a.id)->money, 42);
    EXPECT_EQ(s.accountByDeviceHash("hash-a")->money, 42);
    EXPECT_EQ(s.accountByDeviceHash("hash-x")->money, 7);
    EXPECT_EQ(s.tournamentRanking(3, 50).at(0).score, 9);
    EXPECT_EQ(s.tournamentEntry(3, a.id)->score, 9);
    // Was 1 before the other connection's insert, so a kept count has to be refreshed too.
    EXPECT_EQ(s.tournamentEntrantCount(3), 2);
    // The store's next account goes past the one made beside it.
    EXPECT_GT(s.createAccount("hash-c", true, 100, 2).id, s.accountByDeviceHash("hash-x")->id);
}

}  // namespace
