// The server's SQLite store: accounts and the per-account tables the login reply is built from.
// WAL mode; every change runs in a transaction; every statement is prepared with bound parameters.
// The server is the file's only writer: between two changes it keeps one read snapshot open and
// serves accounts, rankings and the tournament's rows from memory; any write to a row drops what
// was kept of it, and another process's commit drops everything at the next read.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace server {

struct StorageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Account {
    int id = 0;
    std::string userName;
    bool guest = true;
    std::string fbId;
    std::string fbName;
    std::string fbAvatar;
    int money = 0;
    int experience = 0;
    int level = 1;
    std::int64_t nextGiftAt = 0;      // Unix seconds at which the free coin gift is due
    std::int64_t nextMiniGameAt = 0;  // Unix seconds at which the free mini-game is due
    int miniGameType = 1;             // 1 scratch card, 2 slot machine, 3 lucky wheel
    bool fbLinkRewardPaid = false;
    int pendingFbLinkReward = 0;  // shown once by the next login reply
    int tournamentReward = 0;
    std::int64_t createdAt = 0;
    std::int64_t lastLoginAt = 0;
    // The entry fee held for the match the account is seated in: coins that no gift, paid game or
    // sign-up may spend until that match ends. Written only by setStake.
    int stake = 0;
    int spendable() const { return money > stake ? money - stake : 0; }
};

struct FriendRow {
    int accountId = 0;
    std::string userName;
    std::string fbId;
    std::string fbName;
    std::string fbAvatar;
    int money = 0;
    int level = 1;
};

struct MailRow {
    int id = 0;
    int type = 0;
    int senderId = 0;
    std::int64_t timeSent = 0;
    std::string data;  // JSON text
    bool read = false;
};

struct DeedRow {
    int deedId = 0;
    int type = 0;
    int progress = 0;
    int goal = 0;
    int gift = 0;
    bool complete = false;
    bool rewardClaimed = false;
    int userDeedId = 0;  // the row's own id: the key of a gift collection
};

struct TournamentEntry {
    int accountId = 0;
    std::string name;
    int score = 0;
    int reward = 0;
    bool claimed = false;
};

// One analytics event of the app: its name, how many times, and its properties as a JSON object.
struct AnalyticsEvent {
    std::string appKey;
    std::string deviceId;
    std::string appVersion;
    std::string event;
    int count = 1;
    std::string segmentation = "{}";
    std::int64_t receivedAt = 0;
};

struct GraphPost {
    std::int64_t id = 0;
    std::int64_t createdAt = 0;
    std::string fbId;  // the identity whose token posted it
    std::string kind;  // "invite", "request" or "share"
    std::string body;  // the dialog's JSON
};

// The three rankings of the players; rows are ordered best first, ties by the earlier account.
enum class RankBy { Money, Victories, Level };

struct RankRow {
    int accountId = 0;
    std::string userName;
    std::string fbName;
    std::string fbAvatar;
    int money = 0;
    int level = 1;
    int victories = 0;
    std::int64_t position = 0;  // counted from 0
};

class Storage {
public:
    // Opens (creating when needed) the database file; ":memory:" gives a private in-memory store.
    explicit Storage(const std::string& path);
    ~Storage();
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;

    // Runs fn as one transaction: the write lock is taken at its first write and the change
    // committed at the end; one that wrote nothing commits nothing. An exception from fn rolls back
    // and is rethrown. Nested calls join the outer transaction.
    void transaction(const std::function<void()>& fn);

    std::optional<Account> accountById(int id);
    std::optional<Account> accountByDeviceHash(const std::string& deviceHash);
    std::optional<Account> accountByFbId(const std::string& fbId);
    // New account: its user name "Player" + id is given here and never changes.
    Account createAccount(const std::string& deviceHash, bool guest, int money, std::int64_t now,
                          int miniGameType = 1);
    // Writes every mutable field of the account (not id, user name, creation time, stake).
    void updateAccount(const Account& account);
    void setStake(int accountId, int stake);
    // No match outlives the process: the stakes of an earlier run are released at start.
    void releaseAllStakes();

    void addFriendship(int a, int b);  // both directions
    std::vector<FriendRow> friendsOf(int accountId);
    std::vector<int> friendIdsOf(int accountId);
    std::vector<int> accountIdsWithFbIds(const std::vector<std::string>& fbIds);

    int addMail(int accountId, int type, int senderId, std::int64_t now, const std::string& data);
    std::vector<MailRow> mailOf(int accountId);
    int unreadMailCount(int accountId);
    int mailCount(int accountId);
    std::optional<MailRow> oldestMail(int accountId);

    void addItem(int accountId, const std::string& itemId);
    // Store purchases seen, keyed by store and purchase id: the account that first sent each.
    std::optional<int> purchaseOwner(const std::string& store, const std::string& purchaseId);
    void recordPurchase(const std::string& store, const std::string& purchaseId, int accountId,
                        const std::string& productId, std::int64_t now);
    std::vector<std::string> itemsOf(int accountId);

    void setDeed(int accountId, const DeedRow& deed);
    std::vector<DeedRow> deedsOf(int accountId);

    void setTournamentEntry(std::int64_t cycle, const TournamentEntry& entry);
    std::optional<TournamentEntry> tournamentEntry(std::int64_t cycle, int accountId);
    // Every client asks for the ranking again and again: it is kept until the next write.
    std::vector<TournamentEntry> tournamentRanking(std::int64_t cycle, int limit);

    // Stores a report; the oldest reports go first when their texts pass the size limit together.
    void addErrorReport(std::int64_t now, const std::string& source, const std::string& text);
    int errorReportCount();
    std::int64_t errorReportBytes();
    void setErrorReportLimit(std::size_t bytes) { errorReportLimit_ = bytes; }

    // Analytics events as the app posted them; at most the limits' newest are kept, by count and
    // by the bytes of their texts together.
    void addAnalyticsEvents(std::int64_t now, const std::vector<AnalyticsEvent>& events);
    std::vector<AnalyticsEvent> analyticsEvents();
    void setAnalyticsEventLimit(std::size_t events) { analyticsEventLimit_ = events; }
    void setAnalyticsByteLimit(std::size_t bytes) { analyticsByteLimit_ = bytes; }
    std::int64_t analyticsBytes();

    // Rewarded adverts paid to an account on one UTC day (days since the epoch).
    int adRewardsPaid(int accountId, std::int64_t day);
    void setAdRewardsPaid(int accountId, std::int64_t day, int paid);

    // What the social network's dialogs sent (invites, game requests, shares): only the newest
    // `keep` are kept.
    void addGraphPost(std::int64_t now, const std::string& fbId, const std::string& kind,
                      const std::string& body, int keep);
    std::vector<GraphPost> graphPosts();

    int schemaVersion();

    // Mail and deeds: every call names the owning account, and touches nothing of another.
    std::optional<MailRow> mailMessage(int accountId, int messageId);
    bool deleteMail(int accountId, int messageId);  // false: no such message in that box
    void markMailRead(int accountId);
    // True the first time the key is marked for the account.
    bool markAdminMessageSent(int accountId, const std::string& key);
    // Marks a complete, unclaimed deed claimed; false when it is not one of the account's.
    bool claimDeed(int accountId, int userDeedId);

    // Rankings and tournament results (the logic lives in Rankings.cpp and Tournament.cpp).
    std::vector<RankRow> rankStretch(RankBy by, std::int64_t from, int count);
    std::optional<RankRow> rankOf(RankBy by, int accountId);
    std::int64_t accountCount();
    void addVictory(int accountId);
    // SQLite's plan for a read, one step a line (for tests that a query keeps to its index).
    std::string queryPlan(const std::string& sql);
    int tournamentEntrantCount(std::int64_t cycle);
    // Cycles with entries whose rewards are not yet decided, up to and including lastCycle.
    std::vector<std::int64_t> unsettledTournamentCycles(std::int64_t lastCycle);
    void markTournamentSettled(std::int64_t cycle);
    // Rewards decided but not yet reported to the player, over every cycle.
    std::vector<std::pair<std::int64_t, TournamentEntry>> unreportedTournamentRewards(int accountId);

    // New deed rows of one account, all in one statement.
    void addDeeds(int accountId, const std::vector<DeedRow>& deeds);
    // The deed rows every new account starts with: made with the account, in its transaction.
    void setStartingDeeds(std::vector<DeedRow> deeds) { startingDeeds_ = std::move(deeds); }

private:
    class Statement;
    void exec(const char* sql);
    void createSchema();
    void createRankingSchema();
    Account readAccount(Statement& st);
    // The shared WAL index's change counter, which every commit of any process bumps.
    void watchCommits();
    // Before every read and change: another process's commit since the last look ends the snapshot
    // and drops what is kept in memory.
    void current();
    void beginRead();
    void endRead();
    void forget();                                        // every kept read
    void changed(const char* table, std::int64_t rowid);  // a row written, by whatever statement
    void forgetAccount(int id);
    std::optional<Account> keepAccount(std::optional<Account> a, const std::string& deviceHash);

    sqlite3* db_ = nullptr;
    int transactionDepth_ = 0;
    // Prepared once, reused by every later call with the same text (one cache per connection).
    struct Prepared {
        sqlite3_stmt* statement = nullptr;
        bool inUse = false;
    };
    std::unordered_map<std::string, Prepared> prepared_;
    std::size_t errorReportLimit_ = 16u << 20;
    std::size_t analyticsEventLimit_ = 100000;
    std::size_t analyticsByteLimit_ = 64u << 20;
    std::vector<DeedRow> startingDeeds_;
    bool readOpen_ = false;           // a read snapshot is held (a deferred BEGIN with nothing written yet)
    bool shared_ = false;             // a file other processes may open, so their commits are watched for
    const void* walIndex_ = nullptr;  // the WAL index's header, mapped read-only; null: not watched
    std::uint32_t seenChange_ = 0;

    // Reads kept between writes. Each is dropped when a row it was made from is written.
    struct KeptAccount {
        Account account;
        std::string deviceHash;  // empty: not known to this cache (not indexed by it)
    };
    std::unordered_map<int, KeptAccount> accounts_;
    std::unordered_map<std::string, int> accountByDevice_, accountByFb_;
    struct RankingCache {
        bool valid = false;
        std::int64_t cycle = 0;
        int limit = 0;
        std::vector<TournamentEntry> rows;
    } ranking_;
    // By account: the cycle last asked about and the entry in it, if any.
    std::unordered_map<int, std::pair<std::int64_t, std::optional<TournamentEntry>>> entries_;
    std::unordered_map<int, std::vector<std::pair<std::int64_t, TournamentEntry>>> unreported_;
    std::optional<std::pair<std::int64_t, int>> entrants_;  // cycle, count
    std::map<std::tuple<int, std::int64_t, int>, std::vector<RankRow>> stretches_;
    std::map<std::pair<int, int>, std::optional<RankRow>> ranksOf_;
    std::optional<std::int64_t> accountCount_;
    std::int64_t errorReportBytes_ = -1;  // unknown until first needed
    std::int64_t analyticsBytes_ = -1;    // likewise
    bool graphPostsReady_ = false;
};

}  // namespace server
