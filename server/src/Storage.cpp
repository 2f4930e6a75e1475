/*
 * Keeps the game's persistent state in one SQLite connection and saves repeated reads in memory.
 * Queries with parameters run through a Statement, which borrows a prepared one from a cache;
 * reads outside a change share one long-lived snapshot, while changes run inside transaction(),
 * which commits or rolls back as a whole. Kept rows are dropped in two ways: the update hook calls
 * changed() for this connection's own writes, and current() watches a counter in the WAL index for
 * commits by others. The account and ranking reads therefore call current() first, then look in
 * memory, then ask the database. A rollback forgets everything kept.
 */
#include "server/Storage.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <string>

namespace server {

// One use of a prepared statement with bound parameters. The statement comes from the store's
// cache and goes back to it reset; only while the same text is already in use (a nested call) is
// a private one prepared for the occasion. Outside a transaction a read joins the store's read
// snapshot, and a write first ends it, so that the write commits by itself.
class Storage::Statement {
public:
    // The control flag is for BEGIN and COMMIT themselves: without it, the BEGIN issued by
    // beginRead would call beginRead again. Inside a transaction the snapshot is left alone,
    // because the open transaction already covers reads and writes.
    Statement(Storage& store, const std::string& sql, bool control = false) : db_(store.db_) {
        auto [it, fresh] = store.prepared_.try_emplace(sql);
        if (!it->second.inUse) {
            // Prepared before the slot is marked as used, so if this throws, the slot stays free
            // and empty and the next use of the same text tries again.
            if (!it->second.statement) it->second.statement = prepare(sql);
            // Points into the store's cache, so the entry must neither move nor be erased while
            // this statement lives.
            slot_ = &it->second;
            slot_->inUse = true;
            st_ = slot_->statement;
        } else {
            st_ = prepare(sql);
        }
        if (!control && store.transactionDepth_ == 0) {
            // Comes before the snapshot is opened or reused: if another process has committed, the
            // outdated snapshot is closed here and the next one shows the new rows.
            store.current();
            if (sqlite3_stmt_readonly(st_)) {
                store.beginRead();
            } else {
                store.endRead();
            }
        }
    }
    // Resetting ends a query that was not read to its last row, as happens in lookups that step
    // once. Clearing the bindings keeps one caller's values from reaching the next. A private
    // statement has no slot to return to and is destroyed.
    ~Statement() {
        if (slot_) {
            sqlite3_reset(st_);
            sqlite3_clear_bindings(st_);
            slot_->inUse = false;
        } else {
            sqlite3_finalize(st_);
        }
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int i, std::int64_t v) {
        check(sqlite3_bind_int64(st_, i, v));
        return *this;
    }
    Statement& bind(int i, int v) { return bind(i, static_cast<std::int64_t>(v)); }
    // Pass text as std::string, not as a char pointer: overload resolution prefers the built-in
    // conversion from pointer to bool over building a string, so the value stored would be 1.
    Statement& bind(int i, bool v) { return bind(i, static_cast<std::int64_t>(v ? 1 : 0)); }
    Statement& bind(int i, const std::string& v) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so temporaries such as the
        // "Player" name in createAccount may disappear before the statement runs.
        check(sqlite3_bind_text(st_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
        return *this;
    }
    // Stores an empty string as NULL. The device_hash and fb_id columns are UNIQUE, which permits
    // any number of NULLs but just one empty string, so accounts without these ids could not
    // coexist otherwise.
    Statement& bindNullable(int i, const std::string& v) {
        if (v.empty()) {
            check(sqlite3_bind_null(st_, i));
            return *this;
        }
        return bind(i, v);
    }
    // True while a row is available.
    bool step() {
        // Anything but a row or the end becomes an exception, including violated constraints and a
        // lock still held after the busy timeout. Inside transaction() that exception is what
        // causes the rollback.
        int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw StorageError(std::string("step failed: ") + sqlite3_errmsg(db_));
    }
    void run() {
        while (step()) {
        }
    }
    std::int64_t int64(int col) { return sqlite3_column_int64(st_, col); }
    // Clamps instead of truncating: a stored 3000000000 reads as 2147483647 rather than as a
    // negative number. A NULL reads as 0.
    int integer(int col) {
        auto v = sqlite3_column_int64(st_, col);
        if (v > INT32_MAX) return INT32_MAX;
        if (v < INT32_MIN) return INT32_MIN;
        return static_cast<int>(v);
    }
    bool boolean(int col) { return sqlite3_column_int64(st_, col) != 0; }
    // A NULL column becomes an empty string, the counterpart of bindNullable. The length is asked
    // after the text, so that it counts the bytes of the converted form, and text with embedded
    // zero bytes stays whole.
    std::string text(int col) {
        const unsigned char* p = sqlite3_column_text(st_, col);
        if (!p) return {};
        return std::string(reinterpret_cast<const char*>(p),
                           static_cast<std::size_t>(sqlite3_column_bytes(st_, col)));
    }

private:
    sqlite3_stmt* prepare(const std::string& sql) {
        sqlite3_stmt* st = nullptr;
        // The persistent flag tells SQLite that the statement will be kept for a long time and
        // reused.
        if (sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &st,
                               nullptr) != SQLITE_OK) {
            throw StorageError(std::string("prepare failed: ") + sqlite3_errmsg(db_));
        }
        return st;
    }
    void check(int rc) {
        if (rc != SQLITE_OK) throw StorageError(std::string("bind failed: ") + sqlite3_errmsg(db_));
    }
    sqlite3* db_;
    sqlite3_stmt* st_ = nullptr;
    Prepared* slot_ = nullptr;
};

namespace {
constexpr int kSchemaVersion = 1;
// The order is a contract with readAccount, which reads by position from 0 for id to 17 for stake.
// The stake column is added by createRankingSchema, so no account can be read before that has run.
constexpr const char* kAccountColumns =
    "id, user_name, guest, fb_id, fb_name, fb_avatar, money, experience, level, next_gift_at, "
    "next_minigame_at, minigame_type, fb_link_reward_paid, pending_fb_link_reward, tournament_reward, "
    "created_at, last_login_at, stake";
// Kept reads are bounded: past these counts a cache starts again empty.
constexpr std::size_t kKeptAccounts = 50000;
constexpr std::size_t kKeptRankReads = 1024;
// The WAL index (the "-shm" file, mapped in regions of 32 KiB) starts with its header: iVersion,
// a spare word, then iChange, which every commit of any connection to the file bumps. 3007000 is
// the only version there is.
constexpr int kWalIndexRegionBytes = 32768;
constexpr std::uint32_t kWalIndexVersion = 3007000;

// Called just before an insertion, so a map never grows beyond the limit: with 1024 entries
// present, the next insertion first empties the map. Starting over is cheap to track, since no
// order of use has to be kept.
template <typename Map>
void bound(Map& map, std::size_t most) {
    if (map.size() >= most) map.clear();
}
}  // namespace

// The order counts. The base tables must exist before createRankingSchema alters and indexes them,
// and watchCommits needs WAL mode already switched on.
Storage::Storage(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // A failed open usually still yields a handle. It carries the message, which has to be
        // copied before the close, and it must be closed even though the open failed.
        std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw StorageError("cannot open the database " + path + ": " + msg);
    }
    // Waits up to two seconds for another connection's lock before a statement fails.
    sqlite3_busy_timeout(db_, 2000);
    exec("PRAGMA journal_mode=WAL");
    // In WAL mode this setting skips the sync at each commit. A power failure may lose the latest
    // commits but does not corrupt the database.
    exec("PRAGMA synchronous=NORMAL");
    // SQLite leaves foreign keys unenforced unless each connection asks for them, and it ignores
    // the request inside a transaction. The ON DELETE CASCADE clauses of the schema depend on this
    // line.
    exec("PRAGMA foreign_keys=ON");
    createSchema();
    createRankingSchema();
    // The hook runs in the middle of a statement and must not use the connection, so changed()
    // touches memory alone. SQLite does not call it for rows removed by REPLACE or by a DELETE
    // without WHERE; such statements would leave outdated rows in the caches.
    sqlite3_update_hook(
        db_,
        [](void* self, int, const char*, const char* table, sqlite3_int64 rowid) {
            static_cast<Storage*>(self)->changed(table, rowid);
        },
        this);
    watchCommits();
}

Storage::~Storage() {
    // SQLite refuses to close a connection that still has statements. Finalizing a null pointer
    // does nothing, which covers slots whose preparation failed.
    for (auto& [sql, p] : prepared_) sqlite3_finalize(p.statement);
    walIndex_ = nullptr;  // SQLite's own mapping, gone with the connection
    sqlite3_close(db_);   // a read snapshot still open ends with the connection
}

// Other processes (tools, tests) read the file while the server runs; in WAL mode their reads
// never wait for the server's snapshot, nor it for theirs. What the server keeps in memory must
// not outlive a commit of theirs, so the WAL index's change counter is watched: a plain memory
// read, where asking SQLite would take the very locks the snapshot saves. The index is SQLite's
// own mapping of it, asked of the file through its methods: a descriptor of our own on that file,
// once closed, would drop every lock the process holds on it.
void Storage::watchCommits() {
    const char* file = sqlite3_db_filename(db_, "main");
    if (!file || !*file) return;  // in memory: this connection is the only one
    shared_ = true;
    std::string mode;
    sqlite3_exec(
        db_, "PRAGMA journal_mode",
        [](void* out, int, char** values, char**) {
            if (values[0]) *static_cast<std::string*>(out) = values[0];
            return 0;
        },
        &mode, nullptr);
    // From here on, each early return leaves walIndex_ null. current() and beginRead() read that
    // as "others may write, but their commits cannot be noticed" and then hold neither kept rows
    // nor a snapshot.
    if (mode != "wal") return;
    sqlite3_file* f = nullptr;
    // The shared memory methods exist from version 2 of the file interface, so the version is
    // tested before xShmMap is read.
    if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_FILE_POINTER, &f) != SQLITE_OK || !f || !f->pMethods ||
        f->pMethods->iVersion < 2 || !f->pMethods->xShmMap)
        return;
    volatile void* region = nullptr;
    // The first zero selects region 0, where the header lies. The second asks for an existing
    // region only and does not create one.
    if (f->pMethods->xShmMap(f, 0, kWalIndexRegionBytes, 0, &region) != SQLITE_OK || !region) return;
    if (*static_cast<volatile const std::uint32_t*>(region) != kWalIndexVersion) return;
    walIndex_ = const_cast<const void*>(region);
    // The counter is the third 32-bit word, at byte 8, after the version and the spare word. Its
    // present value is the baseline for the first comparison in current().
    seenChange_ = __atomic_load_n(static_cast<const std::uint32_t*>(walIndex_) + 2, __ATOMIC_ACQUIRE);
}

// Decides whether kept data may still be used, and must run before any cache is consulted. During
// a transaction it does nothing, since the open transaction shows one unchanging state, and a
// private database needs no check.
void Storage::current() {
    if (transactionDepth_ > 0 || !shared_) return;
    if (!walIndex_) {
        // Another's commits cannot be seen coming: nothing is kept from one read to the next.
        forget();
        return;
    }
    const std::uint32_t change =
        __atomic_load_n(static_cast<const std::uint32_t*>(walIndex_) + 2, __ATOMIC_ACQUIRE);
    if (change == seenChange_) return;
    seenChange_ = change;
    // The old snapshot has to go along with the kept rows. Otherwise the next query would read the
    // former state again and keep it under the new counter value, where nothing would drop it.
    endRead();
    forget();
}

// readOpen_ is true for any open transaction, whether it has only read or also written. BEGIN is
// deferred, so the snapshot is actually taken by the first query after it.
void Storage::beginRead() {
    if (readOpen_ || (shared_ && !walIndex_)) return;
    Statement(*this, "BEGIN", true).run();
    readOpen_ = true;
}

void Storage::endRead() {
    if (!readOpen_) return;
    // Cleared first, so the flag is right whichever of the two statements below ends the
    // transaction.
    readOpen_ = false;
    // Nothing was written in it, so ending it cannot fail on anything that matters.
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

// The three account maps must be emptied together: the two indexes hold ids that are looked up in
// accounts_ with at(), which throws for a missing one. The byte totals go to -1, meaning unknown,
// and are counted again on demand.
void Storage::forget() {
    accounts_.clear();
    accountByDevice_.clear();
    accountByFb_.clear();
    ranking_.valid = false;
    entries_.clear();
    unreported_.clear();
    entrants_.reset();
    stretches_.clear();
    ranksOf_.clear();
    accountCount_.reset();
    errorReportBytes_ = -1;  // a rolled-back insert must not stay counted
    analyticsBytes_ = -1;
}

// Called for every row any statement inserts, updates or deletes, before its transaction ends.
// Reads kept here come from accounts and the tournament's tables alone; a write to a table the
// store does not know drops them all.
void Storage::changed(const char* table, std::int64_t rowid) {
    // Writes to these tables leave the caches as they are. The byte totals of error_reports and
    // analytics_events are the exception, and the methods that add to those tables update them.
    // Other code that writes there has to do the same.
    static const char* const unrelated[] = {
        "friends",          "mail",        "items",     "deeds",
        "mail_admin_sent",  "ad_rewards",  "purchases", "error_reports",
        "analytics_events", "graph_posts", "meta",      "sqlite_sequence"};
    if (std::strcmp(table, "accounts") == 0) {
        const int id = static_cast<int>(rowid);
        // The rowid equals the account's id because id is the INTEGER PRIMARY KEY. Any account
        // change may shift positions, so all kept stretches and ranks go, while of the other
        // accounts' rows none are lost.
        forgetAccount(id);
        stretches_.clear();
        ranksOf_.clear();
        accountCount_.reset();
        entries_.erase(id);
        unreported_.erase(id);
        // Ranking rows carry the player's name, so the kept ranking is outdated only if this
        // account appears in it.
        if (std::any_of(ranking_.rows.begin(), ranking_.rows.end(),
                        [&](const TournamentEntry& e) { return e.accountId == id; }))
            ranking_.valid = false;
        return;
    }
    // Compares the first 11 characters, the length of the prefix, and so matches both
    // tournament_entries and tournament_results.
    if (std::strncmp(table, "tournament_", 11) == 0) {
        ranking_.valid = false;
        entries_.clear();
        unreported_.clear();
        entrants_.reset();
        return;
    }
    for (const char* t : unrelated) {
        if (std::strcmp(table, t) == 0) return;
    }
    forget();
}

// Has to read the device hash and fbId from the kept row before erasing it. An index entry is
// removed only if it still points to this account, because the same key may have been kept for
// another one since.
void Storage::forgetAccount(int id) {
    auto it = accounts_.find(id);
    if (it == accounts_.end()) return;
    if (auto d = accountByDevice_.find(it->second.deviceHash); d != accountByDevice_.end() && d->second == id)
        accountByDevice_.erase(d);
    if (auto f = accountByFb_.find(it->second.account.fbId); f != accountByFb_.end() && f->second == id)
        accountByFb_.erase(f);
    accounts_.erase(it);
}

// Passes a missing account through without remembering the miss. Account has no device hash, so
// lookups by id or fbId hand in an empty one; a later lookup by device then asks the database once
// and keeps the row again with its hash.
std::optional<Account> Storage::keepAccount(std::optional<Account> a, const std::string& deviceHash) {
    if (!a) return a;
    if (accounts_.size() >= kKeptAccounts) {
        accounts_.clear();
        accountByDevice_.clear();
        accountByFb_.clear();
    }
    // Removes index entries left from an earlier copy of the same account, whose fbId or hash may
    // have been different.
    forgetAccount(a->id);
    KeptAccount& kept = accounts_[a->id];
    kept.account = *a;
    kept.deviceHash = deviceHash;
    if (!deviceHash.empty()) accountByDevice_[deviceHash] = a->id;
    if (!a->fbId.empty()) accountByFb_[a->fbId] = a->id;
    return a;
}

// For fixed SQL without parameters, possibly several statements in one text. It bypasses the
// snapshot handling of Statement, so it belongs in the constructor or inside transaction().
void Storage::exec(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : "unknown error";
        sqlite3_free(err);
        throw StorageError(std::string("statement failed: ") + msg);
    }
}

// Can run at each start, since every object is created only if it is absent. AUTOINCREMENT on
// accounts also creates the sqlite_sequence table that createAccount reads for the highest id ever
// given.
void Storage::createSchema() {
    transaction([&] {
        exec(R"sql(
CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS accounts (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    device_hash TEXT UNIQUE,
    user_name TEXT UNIQUE,
    guest INTEGER NOT NULL DEFAULT 1,
    fb_id TEXT UNIQUE,
    fb_name TEXT,
    fb_avatar TEXT,
    money INTEGER NOT NULL DEFAULT 0 CHECK (money >= 0),
    experience INTEGER NOT NULL DEFAULT 0 CHECK (experience >= 0),
    level INTEGER NOT NULL DEFAULT 1 CHECK (level >= 1),
    next_gift_at INTEGER NOT NULL DEFAULT 0,
    next_minigame_at INTEGER NOT NULL DEFAULT 0,
    minigame_type INTEGER NOT NULL DEFAULT 1 CHECK (minigame_type BETWEEN 1 AND 3),
    fb_link_reward_paid INTEGER NOT NULL DEFAULT 0,
    pending_fb_link_reward INTEGER NOT NULL DEFAULT 0,
    tournament_reward INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL,
    last_login_at INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS friends (
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    friend_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    PRIMARY KEY (account_id, friend_id)
);
CREATE TABLE IF NOT EXISTS mail (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    type INTEGER NOT NULL,
    sender_id INTEGER NOT NULL DEFAULT 0,
    time_sent INTEGER NOT NULL,
    data TEXT NOT NULL DEFAULT '{}',
    read INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS mail_account ON mail(account_id);
CREATE TABLE IF NOT EXISTS items (
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    item_id TEXT NOT NULL,
    PRIMARY KEY (account_id, item_id)
);
CREATE TABLE IF NOT EXISTS deeds (
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    deed_id INTEGER NOT NULL,
    type INTEGER NOT NULL,
    progress INTEGER NOT NULL DEFAULT 0,
    goal INTEGER NOT NULL,
    gift INTEGER NOT NULL DEFAULT 0,
    complete INTEGER NOT NULL DEFAULT 0,
    reward_claimed INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (account_id, deed_id)
);
CREATE TABLE IF NOT EXISTS tournament_entries (
    cycle INTEGER NOT NULL,
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    score INTEGER NOT NULL DEFAULT 0,
    reward INTEGER NOT NULL DEFAULT 0,
    claimed INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (cycle, account_id)
);
CREATE TABLE IF NOT EXISTS mail_admin_sent (
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    message_key TEXT NOT NULL,
    PRIMARY KEY (account_id, message_key)
);
CREATE TABLE IF NOT EXISTS ad_rewards (
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    day INTEGER NOT NULL,
    paid INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (account_id, day)
);
CREATE TABLE IF NOT EXISTS purchases (
    store TEXT NOT NULL,
    purchase_id TEXT NOT NULL,
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    product_id TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    PRIMARY KEY (store, purchase_id)
);
CREATE TABLE IF NOT EXISTS error_reports (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    received_at INTEGER NOT NULL,
    source TEXT NOT NULL,
    text TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS analytics_events (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    received_at INTEGER NOT NULL,
    app_key TEXT NOT NULL,
    device_id TEXT NOT NULL,
    app_version TEXT NOT NULL,
    event TEXT NOT NULL,
    count INTEGER NOT NULL,
    segmentation TEXT NOT NULL
);
)sql");
        // An existing row wins, so a database that already records a version keeps it.
        Statement st(*this, "INSERT OR IGNORE INTO meta(key, value) VALUES ('schema_version', ?)");
        st.bind(1, kSchemaVersion).run();
    });
}

int Storage::schemaVersion() {
    Statement st(*this, "SELECT value FROM meta WHERE key = 'schema_version'");
    return st.step() ? st.integer(0) : 0;
}

void Storage::transaction(const std::function<void()>& fn) {
    // A nested call joins the outer transaction. If it throws, nothing is undone at this level;
    // the outermost call rolls back everything, so an outer function must not swallow the
    // exception and carry on.
    if (transactionDepth_ > 0) {
        fn();
        return;
    }
    // Deferred: the reads of the change come from the snapshot held since the last one, which is
    // the file as it is (the server is its only writer, and another's commit ended the snapshot
    // above); the write lock is taken at the first write. A change that writes nothing, as most
    // of the checks before one, takes no lock and commits nothing.
    current();
    if (!readOpen_) {
        Statement(*this, "BEGIN", true).run();
        readOpen_ = true;
    }
    // Raised only once the transaction is open. From now on, statements in fn neither open nor
    // close a snapshot of their own.
    ++transactionDepth_;
    try {
        fn();
        --transactionDepth_;
        // Only a transaction that wrote is committed. One that merely read stays open and goes on
        // serving as the shared snapshot for later reads.
        if (sqlite3_txn_state(db_, nullptr) == SQLITE_TXN_WRITE) {
            Statement(*this, "COMMIT", true).run();
            readOpen_ = false;
            // The commit just made has moved the counter. Taking over its new value keeps
            // current() from treating our own change as another process's and dropping every kept
            // row.
            if (walIndex_)
                seenChange_ =
                    __atomic_load_n(static_cast<const std::uint32_t*>(walIndex_) + 2, __ATOMIC_ACQUIRE);
        } else if (shared_ && !walIndex_) {
            endRead();
        }
    } catch (...) {
        // The depth is already back at 0 if COMMIT was what failed, so the test prevents lowering
        // it twice.
        if (transactionDepth_ > 0) --transactionDepth_;
        readOpen_ = false;
        char* err = nullptr;
        // The result is ignored on purpose: after some errors SQLite has already rolled back by
        // itself, and then this fails harmlessly. The original exception is the one passed on.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, &err);
        sqlite3_free(err);
        forget();  // reads kept during the change may hold what was rolled back
        throw;
    }
}

// Reads the current row by position, so the caller must have stepped onto one and selected exactly
// kAccountColumns. Also used on the row that INSERT ... RETURNING hands back in createAccount.
Account Storage::readAccount(Statement& st) {
    Account a;
    a.id = st.integer(0);
    a.userName = st.text(1);
    a.guest = st.boolean(2);
    a.fbId = st.text(3);
    a.fbName = st.text(4);
    a.fbAvatar = st.text(5);
    a.money = st.integer(6);
    a.experience = st.integer(7);
    a.level = st.integer(8);
    a.nextGiftAt = st.int64(9);
    a.nextMiniGameAt = st.int64(10);
    a.miniGameType = st.integer(11);
    a.fbLinkRewardPaid = st.boolean(12);
    a.pendingFbLinkReward = st.integer(13);
    a.tournamentReward = st.integer(14);
    a.createdAt = st.int64(15);
    a.lastLoginAt = st.int64(16);
    a.stake = st.integer(17);
    return a;
}

// The caller gets its own copy: changing it has no effect until updateAccount is called. An
// unknown id is looked up in the database each time.
std::optional<Account> Storage::accountById(int id) {
    current();
    if (auto it = accounts_.find(id); it != accounts_.end()) return it->second.account;
    std::string sql = std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE id = ?";
    Statement st(*this, sql);
    st.bind(1, id);
    if (!st.step()) return std::nullopt;
    return keepAccount(readAccount(st), "");
}

std::optional<Account> Storage::accountByDeviceHash(const std::string& deviceHash) {
    current();
    // at() relies on the rule that an indexed id is present in accounts_, which forgetAccount,
    // keepAccount and forget maintain together.
    if (auto it = accountByDevice_.find(deviceHash); it != accountByDevice_.end())
        return accounts_.at(it->second).account;
    std::string sql = std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE device_hash = ?";
    Statement st(*this, sql);
    st.bind(1, deviceHash);
    if (!st.step()) return std::nullopt;
    return keepAccount(readAccount(st), deviceHash);
}

// An empty fbId finds nobody, since accounts without one store NULL, and NULL does not equal an
// empty string.
std::optional<Account> Storage::accountByFbId(const std::string& fbId) {
    current();
    if (auto it = accountByFb_.find(fbId); it != accountByFb_.end()) return accounts_.at(it->second).account;
    std::string sql = std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE fb_id = ?";
    Statement st(*this, sql);
    st.bind(1, fbId);
    if (!st.step()) return std::nullopt;
    return keepAccount(readAccount(st), "");
}

// The account, its starting deeds and the kept copy are made in one transaction, so a failure in
// any step leaves no account behind.
Account Storage::createAccount(const std::string& deviceHash, bool guest, int money, std::int64_t now,
                               int miniGameType) {
    Account out;
    transaction([&] {
        // The id is chosen first (as AUTOINCREMENT would: past every id ever given), so the row
        // goes in whole, with the user name that carries it, and comes back in the same statement.
        Statement next(*this,
                       "SELECT MAX(COALESCE((SELECT seq FROM sqlite_sequence WHERE name = 'accounts'), 0), "
                       "COALESCE((SELECT MAX(id) FROM accounts), 0)) + 1");
        if (!next.step()) throw StorageError("no id for a new account");
        // The larger of the recorded sequence and the highest existing id, plus one. If ids up to
        // 7 were given and 5 is the highest still present, the new account gets 8.
        const std::int64_t id = next.int64(0);
        Statement ins(*this, std::string("INSERT INTO accounts(id, user_name, device_hash, guest, money, "
                                         "minigame_type, created_at, last_login_at) "
                                         "VALUES (?, ?, ?, ?, ?, ?, ?, ?) RETURNING ") +
                                 kAccountColumns);
        ins.bind(1, id)
            .bind(2, "Player" + std::to_string(id))
            .bindNullable(3, deviceHash)
            .bind(4, guest)
            .bind(5, money)
            .bind(6, miniGameType)
            .bind(7, now)
            .bind(8, now);
        // The first step performs the insert and delivers the row as stored, including column
        // defaults that were not passed in.
        if (!ins.step()) throw StorageError("the new account was not made");
        out = readAccount(ins);
        ins.run();
        addDeeds(out.id, startingDeeds_);
        // Must follow the insert, because the update hook for that insert calls forgetAccount for
        // this very id. If the transaction fails later, forget() removes the copy.
        keepAccount(out, deviceHash);
    });
    return out;
}

// Writes most fields back as given, so an outdated copy overwrites newer values; read and update
// within one transaction where that matters. The stake, victories, device hash, user name and
// creation time are left out, so changing a.stake here has no effect and setStake is needed. An
// unknown id changes nothing, and a negative money violates the CHECK and throws.
void Storage::updateAccount(const Account& a) {
    transaction([&] {
        Statement st(
            *this,
            "UPDATE accounts SET guest = ?, fb_id = ?, fb_name = ?, fb_avatar = ?, money = ?, experience = "
            "?, "
            "level = ?, next_gift_at = ?, next_minigame_at = ?, minigame_type = ?, fb_link_reward_paid = ?, "
            "pending_fb_link_reward = ?, tournament_reward = ?, last_login_at = ? WHERE id = ?");
        st.bind(1, a.guest)
            .bindNullable(2, a.fbId)
            .bind(3, a.fbName)
            .bind(4, a.fbAvatar)
            .bind(5, a.money)
            .bind(6, a.experience)
            .bind(7, a.level)
            .bind(8, a.nextGiftAt)
            .bind(9, a.nextMiniGameAt)
            .bind(10, a.miniGameType)
            .bind(11, a.fbLinkRewardPaid)
            .bind(12, a.pendingFbLinkReward)
            .bind(13, a.tournamentReward)
            .bind(14, a.lastLoginAt)
            .bind(15, a.id)
            .run();
    });
}

// Separate from updateAccount, so saving an account copy never disturbs a stake. A negative value
// violates the column's CHECK and throws.
void Storage::setStake(int accountId, int stake) {
    transaction([&] {
        Statement st(*this, "UPDATE accounts SET stake = ? WHERE id = ?");
        st.bind(1, stake).bind(2, accountId).run();
    });
}

// The condition limits the update to rows that hold a stake, so untouched accounts are not
// rewritten and trigger no update hook.
void Storage::releaseAllStakes() {
    transaction([&] { Statement(*this, "UPDATE accounts SET stake = 0 WHERE stake <> 0").run(); });
}

// Stores both directions, so the friend list of either side can be read by account_id alone.
// Repeating a pair is harmless, but OR IGNORE does not cover foreign keys: an id without an
// account throws.
void Storage::addFriendship(int a, int b) {
    if (a == b) return;
    transaction([&] {
        Statement st(*this, "INSERT OR IGNORE INTO friends(account_id, friend_id) VALUES (?, ?), (?, ?)");
        st.bind(1, a).bind(2, b).bind(3, b).bind(4, a).run();
    });
}

std::vector<FriendRow> Storage::friendsOf(int accountId) {
    // The columns follow the field order of FriendRow, which is filled by position. Names are
    // joined in at reading time, so they are as current as the accounts table.
    Statement st(*this,
                 "SELECT a.id, a.user_name, a.fb_id, a.fb_name, a.fb_avatar, a.money, a.level FROM friends f "
                 "JOIN accounts a ON a.id = f.friend_id WHERE f.account_id = ? ORDER BY a.id");
    st.bind(1, accountId);
    std::vector<FriendRow> out;
    while (st.step()) {
        out.push_back(
            {st.integer(0), st.text(1), st.text(2), st.text(3), st.text(4), st.integer(5), st.integer(6)});
    }
    return out;
}

std::vector<int> Storage::friendIdsOf(int accountId) {
    Statement st(*this, "SELECT friend_id FROM friends WHERE account_id = ? ORDER BY friend_id");
    st.bind(1, accountId);
    std::vector<int> out;
    while (st.step()) out.push_back(st.integer(0));
    return out;
}

// The result follows the order of the input. Ids without an account are left out, so positions
// need not correspond, and an id given twice appears twice.
std::vector<int> Storage::accountIdsWithFbIds(const std::vector<std::string>& fbIds) {
    std::vector<int> out;
    for (const auto& id : fbIds) {
        // Lives for one round of the loop, so the cached statement is back in its slot before the
        // next round asks for the same text.
        Statement one(*this, "SELECT id FROM accounts WHERE fb_id = ?");
        one.bind(1, id);
        if (one.step()) out.push_back(one.integer(0));
    }
    return out;
}

int Storage::addMail(int accountId, int type, int senderId, std::int64_t now, const std::string& data) {
    int id = 0;
    transaction([&] {
        Statement st(*this,
                     "INSERT INTO mail(account_id, type, sender_id, time_sent, data) VALUES (?, ?, ?, ?, ?)");
        st.bind(1, accountId).bind(2, type).bind(3, senderId).bind(4, now).bind(5, data).run();
        // Must be read right after the insert and within the same transaction, because any further
        // insert on this connection replaces the value.
        id = static_cast<int>(sqlite3_last_insert_rowid(db_));
    });
    return id;
}

std::vector<MailRow> Storage::mailOf(int accountId) {
    // Ids grow with each insert, so ordering by id gives the messages in the order they were
    // added, even if two have the same time_sent.
    Statement st(
        *this,
        "SELECT id, type, sender_id, time_sent, data, read FROM mail WHERE account_id = ? ORDER BY id");
    st.bind(1, accountId);
    std::vector<MailRow> out;
    while (st.step()) {
        out.push_back({st.integer(0), st.integer(1), st.integer(2), st.int64(3), st.text(4), st.boolean(5)});
    }
    return out;
}

int Storage::unreadMailCount(int accountId) {
    Statement st(*this, "SELECT COUNT(*) FROM mail WHERE account_id = ? AND read = 0");
    st.bind(1, accountId);
    return st.step() ? st.integer(0) : 0;
}

int Storage::mailCount(int accountId) {
    Statement st(*this, "SELECT COUNT(*) FROM mail WHERE account_id = ?");
    st.bind(1, accountId);
    return st.step() ? st.integer(0) : 0;
}

std::optional<MailRow> Storage::oldestMail(int accountId) {
    Statement st(
        *this,
        "SELECT id, type, sender_id, time_sent, data, read FROM mail WHERE account_id = ? ORDER BY id "
        "LIMIT 1");
    st.bind(1, accountId);
    if (!st.step()) return std::nullopt;
    return MailRow{st.integer(0), st.integer(1), st.integer(2), st.int64(3), st.text(4), st.boolean(5)};
}

// Owning an item is yes or no: adding it again changes nothing, and no quantity is kept.
void Storage::addItem(int accountId, const std::string& itemId) {
    transaction([&] {
        Statement st(*this, "INSERT OR IGNORE INTO items(account_id, item_id) VALUES (?, ?)");
        st.bind(1, accountId).bind(2, itemId).run();
    });
}

// No value means the purchase has not been recorded yet; otherwise the caller learns which account
// it was credited to.
std::optional<int> Storage::purchaseOwner(const std::string& store, const std::string& purchaseId) {
    Statement st(*this, "SELECT account_id FROM purchases WHERE store = ? AND purchase_id = ?");
    st.bind(1, store).bind(2, purchaseId);
    if (!st.step()) return std::nullopt;
    return st.integer(0);
}

// Deliberately a plain INSERT: the primary key of store and purchase id makes a second recording
// throw. If the caller grants the goods in the same transaction, that grant is rolled back with
// it, so a purchase counts once.
void Storage::recordPurchase(const std::string& store, const std::string& purchaseId, int accountId,
                             const std::string& productId, std::int64_t now) {
    transaction([&] {
        Statement st(*this,
                     "INSERT INTO purchases(store, purchase_id, account_id, product_id, created_at) "
                     "VALUES (?, ?, ?, ?, ?)");
        st.bind(1, store).bind(2, purchaseId).bind(3, accountId).bind(4, productId).bind(5, now).run();
    });
}

std::vector<std::string> Storage::itemsOf(int accountId) {
    Statement st(*this, "SELECT item_id FROM items WHERE account_id = ? ORDER BY item_id");
    st.bind(1, accountId);
    std::vector<std::string> out;
    while (st.step()) out.push_back(st.text(0));
    return out;
}

void Storage::setDeed(int accountId, const DeedRow& d) {
    transaction([&] {
        // Updates the existing row in place on a conflict, so it keeps its rowid. That matters
        // because deedsOf hands the rowid out and claimDeed looks the deed up by it; replacing the
        // row would give it a new one.
        Statement st(
            *this,
            "INSERT INTO deeds(account_id, deed_id, type, progress, goal, gift, complete, reward_claimed) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(account_id, deed_id) DO UPDATE SET "
            "type = excluded.type, progress = excluded.progress, goal = excluded.goal, gift = excluded.gift, "
            "complete = excluded.complete, reward_claimed = excluded.reward_claimed");
        st.bind(1, accountId)
            .bind(2, d.deedId)
            .bind(3, d.type)
            .bind(4, d.progress)
            .bind(5, d.goal)
            .bind(6, d.gift)
            .bind(7, d.complete)
            .bind(8, d.rewardClaimed)
            .run();
    });
}

// Inserts all deeds with a single statement, whose text depends on their number, so the cache
// holds one statement for each list length used. A deed the account already has violates the
// primary key and throws.
void Storage::addDeeds(int accountId, const std::vector<DeedRow>& deeds) {
    if (deeds.empty()) return;
    std::string sql =
        "INSERT INTO deeds(account_id, deed_id, type, progress, goal, gift, complete, reward_claimed) "
        "VALUES ";
    for (std::size_t i = 0; i < deeds.size(); ++i)
        sql += i == 0 ? "(?, ?, ?, ?, ?, ?, ?, ?)" : ", (?, ?, ?, ?, ?, ?, ?, ?)";
    transaction([&] {
        Statement st(*this, sql);
        int i = 1;
        for (const DeedRow& d : deeds) {
            st.bind(i, accountId)
                .bind(i + 1, d.deedId)
                .bind(i + 2, d.type)
                .bind(i + 3, d.progress)
                .bind(i + 4, d.goal)
                .bind(i + 5, d.gift)
                .bind(i + 6, d.complete)
                .bind(i + 7, d.rewardClaimed);
            // Each deed takes eight parameters, numbered from 1: the first uses 1 to 8, the second
            // 9 to 16. The step must match the number of placeholders in each group above.
            i += 8;
        }
        st.run();
    });
}

std::vector<DeedRow> Storage::deedsOf(int accountId) {
    // The last column is SQLite's hidden rowid, which identifies this account's copy of the deed.
    // It is the number that claimDeed expects, as opposed to deed_id, which is the same for all
    // accounts.
    Statement st(*this,
                 "SELECT deed_id, type, progress, goal, gift, complete, reward_claimed, rowid FROM deeds "
                 "WHERE account_id = ? "
                 "ORDER BY deed_id");
    st.bind(1, accountId);
    std::vector<DeedRow> out;
    while (st.step()) {
        out.push_back({st.integer(0), st.integer(1), st.integer(2), st.integer(3), st.integer(4),
                       st.boolean(5), st.boolean(6), st.integer(7)});
    }
    return out;
}

void Storage::setTournamentEntry(std::int64_t cycle, const TournamentEntry& e) {
    // Score, reward and claimed are absolute values that replace the stored ones, so adding to a
    // score means reading the entry first. The name in the entry is not stored; reads take it from
    // accounts.
    transaction([&] {
        Statement st(
            *this,
            "INSERT INTO tournament_entries(cycle, account_id, score, reward, claimed) VALUES (?, ?, ?, ?, "
            "?) "
            "ON CONFLICT(cycle, account_id) DO UPDATE SET score = excluded.score, reward = excluded.reward, "
            "claimed = excluded.claimed");
        st.bind(1, cycle).bind(2, e.accountId).bind(3, e.score).bind(4, e.reward).bind(5, e.claimed).run();
    });
}

// Keeps one entry for each account, tagged with its cycle, so asking about another cycle replaces
// it. The absence of an entry is remembered too, and is forgotten as soon as a tournament table is
// written.
std::optional<TournamentEntry> Storage::tournamentEntry(std::int64_t cycle, int accountId) {
    current();
    if (auto it = entries_.find(accountId); it != entries_.end() && it->second.first == cycle)
        return it->second.second;
    std::optional<TournamentEntry> found;
    Statement st(
        *this,
        "SELECT t.account_id, COALESCE(NULLIF(a.fb_name, ''), a.user_name), t.score, t.reward, t.claimed "
        "FROM "
        "tournament_entries t JOIN accounts a ON a.id = t.account_id WHERE t.cycle = ? AND t.account_id = ?");
    st.bind(1, cycle).bind(2, accountId);
    if (st.step())
        found = TournamentEntry{st.integer(0), st.text(1), st.integer(2), st.integer(3), st.boolean(4)};
    bound(entries_, kKeptAccounts);
    entries_[accountId] = {cycle, found};
    return found;
}

// Keeps a single ranking, usable only for the same cycle and limit. Equal scores are ordered by
// the lower account id, which makes the order the same on every read.
std::vector<TournamentEntry> Storage::tournamentRanking(std::int64_t cycle, int limit) {
    current();
    if (ranking_.valid && ranking_.cycle == cycle && ranking_.limit == limit) return ranking_.rows;
    Statement st(*this,
                 "SELECT t.account_id, COALESCE(NULLIF(a.fb_name, ''), a.user_name), t.score, t.reward, "
                 "t.claimed FROM "
                 "tournament_entries t JOIN accounts a ON a.id = t.account_id WHERE t.cycle = ? "
                 "ORDER BY t.score DESC, t.account_id LIMIT ?");
    st.bind(1, cycle).bind(2, limit);
    std::vector<TournamentEntry> out;
    while (st.step()) out.push_back({st.integer(0), st.text(1), st.integer(2), st.integer(3), st.boolean(4)});
    ranking_ = {true, cycle, limit, out};
    return out;
}

void Storage::addErrorReport(std::int64_t now, const std::string& source, const std::string& text) {
    transaction([&] {
        // Taken before the insert. On a first count after it, the new text would be in the sum
        // already and then be added again below.
        std::int64_t total = errorReportBytes();
        Statement st(*this, "INSERT INTO error_reports(received_at, source, text) VALUES (?, ?, ?)");
        st.bind(1, now).bind(2, source).bind(3, text).run();
        total += static_cast<std::int64_t>(text.size());
        // Drops the oldest reports until the total fits. With a limit of 1000, 900 stored and a
        // new text of 300, the total is 1200; removing an oldest report of 250 leaves 950. A text
        // that alone exceeds the limit ends up deleted as well.
        while (total > static_cast<std::int64_t>(errorReportLimit_)) {
            Statement oldest(*this,
                             "SELECT id, length(CAST(text AS BLOB)) FROM error_reports ORDER BY id LIMIT 1");
            if (!oldest.step()) break;
            std::int64_t id = oldest.int64(0), bytes = oldest.int64(1);
            Statement del(*this, "DELETE FROM error_reports WHERE id = ?");
            del.bind(1, id).run();
            total -= bytes;
        }
        // Set inside the transaction, which is sound because a rollback calls forget() and makes
        // the total unknown again.
        errorReportBytes_ = total;
    });
}

// Counts once and then relies on the running total. The cast to BLOB makes length() count bytes,
// matching text.size() in addErrorReport; on plain text it would count characters.
std::int64_t Storage::errorReportBytes() {
    if (errorReportBytes_ < 0) {
        Statement st(*this, "SELECT COALESCE(SUM(length(CAST(text AS BLOB))), 0) FROM error_reports");
        errorReportBytes_ = st.step() ? st.int64(0) : 0;
    }
    return errorReportBytes_;
}

int Storage::adRewardsPaid(int accountId, std::int64_t day) {
    Statement st(*this, "SELECT paid FROM ad_rewards WHERE account_id = ? AND day = ?");
    st.bind(1, accountId).bind(2, day);
    return st.step() ? st.integer(0) : 0;
}

// Stores the new total for the day instead of adding to it, so the caller reads adRewardsPaid
// first, ideally in the same transaction.
void Storage::setAdRewardsPaid(int accountId, std::int64_t day, int paid) {
    transaction([&] {
        Statement st(*this,
                     "INSERT INTO ad_rewards(account_id, day, paid) VALUES (?, ?, ?) "
                     "ON CONFLICT(account_id, day) DO UPDATE SET paid = excluded.paid");
        st.bind(1, accountId).bind(2, day).bind(3, paid).run();
        // Older days are of no use to the cap.
        Statement old(*this, "DELETE FROM ad_rewards WHERE account_id = ? AND day < ?");
        old.bind(1, accountId).bind(2, day).run();
    });
}

// ---- Rankings and tournament results ----------------------------------------------------------

void Storage::createRankingSchema() {
    transaction([&] {
        bool hasVictories = false, hasStake = false;
        {
            Statement cols(*this, "PRAGMA table_info(accounts)");
            while (cols.step()) {
                hasVictories = hasVictories || cols.text(1) == "victories";
                hasStake = hasStake || cols.text(1) == "stake";
            }
        }
        // NOT NULL on an added column requires a default, which also gives all existing accounts a
        // value of 0.
        if (!hasVictories)
            exec(
                "ALTER TABLE accounts ADD COLUMN victories INTEGER NOT NULL DEFAULT 0 CHECK (victories >= "
                "0)");
        if (!hasStake)
            exec("ALTER TABLE accounts ADD COLUMN stake INTEGER NOT NULL DEFAULT 0 CHECK (stake >= 0)");
        // Each ranking reads its stretch and counts the rows ahead of a player along one index.
        exec(R"sql(
CREATE INDEX IF NOT EXISTS accounts_by_money ON accounts(money DESC, id);
CREATE INDEX IF NOT EXISTS accounts_by_victories ON accounts(victories DESC, id);
CREATE INDEX IF NOT EXISTS accounts_by_level ON accounts(level DESC, experience DESC, id);
CREATE TABLE IF NOT EXISTS tournament_results (
    cycle INTEGER PRIMARY KEY,
    settled INTEGER NOT NULL DEFAULT 1
);
CREATE INDEX IF NOT EXISTS tournament_entries_unreported ON tournament_entries(account_id)
    WHERE reward > 0 AND claimed = 0;
)sql");
    });
}

namespace {
// Each text must match the columns and directions of one index from createRankingSchema, or the
// database has to sort all accounts. Ending with id gives tied accounts a fixed order, so pages
// neither repeat nor skip one.
const char* rankOrder(RankBy by) {
    switch (by) {
        case RankBy::Victories:
            return "victories DESC, id";
        case RankBy::Level:
            return "level DESC, experience DESC, id";
        case RankBy::Money:
            break;
    }
    return "money DESC, id";
}
// The order follows the fields of RankRow, up to the position. rankOf appends experience as column
// 7, so a new column here would shift that number.
constexpr const char* kRankColumns =
    "id, user_name, COALESCE(fb_name, ''), COALESCE(fb_avatar, ''), money, level, victories";
}  // namespace

// Positions count from 0: from 20 with a count of 10 gives rows 20 to 29, fewer near the end. A
// count of zero or less is answered here, because SQLite takes a negative LIMIT as no limit.
std::vector<RankRow> Storage::rankStretch(RankBy by, std::int64_t from, int count) {
    std::vector<RankRow> out;
    if (count <= 0 || from < 0) return out;
    current();
    const auto key = std::make_tuple(static_cast<int>(by), from, count);
    if (auto it = stretches_.find(key); it != stretches_.end()) return it->second;
    Statement st(*this, (std::string("SELECT ") + kRankColumns + " FROM accounts ORDER BY " + rankOrder(by) +
                         " LIMIT ? OFFSET ?")
                            .c_str());
    st.bind(1, count).bind(2, from);
    for (std::int64_t pos = from; st.step(); ++pos)
        out.push_back({st.integer(0), st.text(1), st.text(2), st.text(3), st.integer(4), st.integer(5),
                       st.integer(6), pos});
    bound(stretches_, kKeptRankReads);
    stretches_[key] = out;
    return out;
}

// A position is the number of accounts ahead, so it agrees with the positions of rankStretch. With
// 3 richer accounts and 2 of equal money with a lower id, the position is 5, the sixth place.
std::optional<RankRow> Storage::rankOf(RankBy by, int accountId) {
    current();
    const auto key = std::make_pair(static_cast<int>(by), accountId);
    if (auto it = ranksOf_.find(key); it != ranksOf_.end()) return it->second;
    Statement st(*this,
                 (std::string("SELECT ") + kRankColumns + ", experience FROM accounts WHERE id = ?").c_str());
    st.bind(1, accountId);
    if (!st.step()) {
        bound(ranksOf_, kKeptRankReads);
        // Remembers that the account does not exist. Creating any account clears these entries
        // through the update hook.
        ranksOf_[key] = std::nullopt;
        return std::nullopt;
    }
    RankRow r{st.integer(0), st.text(1),    st.text(2),    st.text(3),
              st.integer(4), st.integer(5), st.integer(6), 0};
    const int experience = st.integer(7);
    // Each count walks one range of the ranking's index; an OR of the ranges would scan the table.
    auto count = [&](const char* where, auto... values) {
        Statement c(*this, (std::string("SELECT COUNT(*) FROM accounts WHERE ") + where).c_str());
        // The values are bound from left to right to parameters 1, 2 and so on, so they must be
        // passed in the order of the question marks.
        int i = 1;
        ((c.bind(i++, values)), ...);
        return c.step() ? c.int64(0) : std::int64_t{0};
    };
    switch (by) {
        case RankBy::Money:
            r.position = count("money > ?", r.money) + count("money = ? AND id < ?", r.money, r.accountId);
            break;
        case RankBy::Victories:
            r.position = count("victories > ?", r.victories) +
                         count("victories = ? AND id < ?", r.victories, r.accountId);
            break;
        case RankBy::Level:
            // Three disjoint groups are ahead: a higher level, the same level with more
            // experience, and a full tie with a lower id. No account falls into two of them, so
            // the counts can be added.
            r.position = count("level > ?", r.level) +
                         count("level = ? AND experience > ?", r.level, experience) +
                         count("level = ? AND experience = ? AND id < ?", r.level, experience, r.accountId);
            break;
    }
    bound(ranksOf_, kKeptRankReads);
    ranksOf_[key] = r;
    return r;
}

std::int64_t Storage::accountCount() {
    current();
    if (accountCount_) return *accountCount_;
    Statement st(*this, "SELECT COUNT(*) FROM accounts");
    accountCount_ = st.step() ? st.int64(0) : 0;
    return *accountCount_;
}

// Adds in the database itself, so no earlier read can overwrite a victory. It clears the kept
// ranks and stretches through the update hook.
void Storage::addVictory(int accountId) {
    transaction([&] {
        Statement st(*this, "UPDATE accounts SET victories = victories + 1 WHERE id = ?");
        st.bind(1, accountId).run();
    });
}

// Describes how SQLite would run the query without running it, one line for each step of the plan;
// column 3 holds the description. Useful for checking that a ranking really uses its index.
std::string Storage::queryPlan(const std::string& sql) {
    Statement st(*this, "EXPLAIN QUERY PLAN " + sql);
    std::string out;
    while (st.step()) out += st.text(3) + "\n";
    return out;
}

int Storage::tournamentEntrantCount(std::int64_t cycle) {
    current();
    // Remembers the count for one cycle only; another cycle replaces it, and any write to a
    // tournament table clears it.
    if (entrants_ && entrants_->first == cycle) return entrants_->second;
    Statement st(*this, "SELECT COUNT(*) FROM tournament_entries WHERE cycle = ?");
    st.bind(1, cycle);
    entrants_ = {cycle, st.step() ? st.integer(0) : 0};
    return entrants_->second;
}

// Finds cycles that have entries but no results row, oldest first. With entries in cycles 3, 4 and
// 5, cycle 3 settled and a lastCycle of 4, the answer is just 4. A cycle nobody entered is not
// listed.
std::vector<std::int64_t> Storage::unsettledTournamentCycles(std::int64_t lastCycle) {
    Statement st(*this,
                 "SELECT DISTINCT cycle FROM tournament_entries WHERE cycle <= ? AND cycle NOT IN "
                 "(SELECT cycle FROM tournament_results) ORDER BY cycle");
    st.bind(1, lastCycle);
    std::vector<std::int64_t> out;
    while (st.step()) out.push_back(st.int64(0));
    return out;
}

// The existence of the row is what marks a cycle as settled; marking it again changes nothing. If
// rewards are written in the same transaction, a failure leaves the cycle unsettled and it is
// found again.
void Storage::markTournamentSettled(std::int64_t cycle) {
    transaction([&] {
        Statement st(*this, "INSERT OR IGNORE INTO tournament_results(cycle) VALUES (?)");
        st.bind(1, cycle).run();
    });
}

std::vector<std::pair<std::int64_t, TournamentEntry>> Storage::unreportedTournamentRewards(int accountId) {
    current();
    if (auto it = unreported_.find(accountId); it != unreported_.end()) return it->second;
    // The conditions on reward and claimed repeat those of the partial index
    // tournament_entries_unreported. SQLite can use that index only while the query implies them,
    // so the two must change together.
    Statement st(
        *this,
        "SELECT t.cycle, t.account_id, COALESCE(NULLIF(a.fb_name, ''), a.user_name), t.score, t.reward, "
        "t.claimed FROM tournament_entries t JOIN accounts a ON a.id = t.account_id "
        "WHERE t.account_id = ? AND t.reward > 0 AND t.claimed = 0 ORDER BY t.cycle");
    st.bind(1, accountId);
    std::vector<std::pair<std::int64_t, TournamentEntry>> out;
    while (st.step())
        out.push_back(
            {st.int64(0), {st.integer(1), st.text(2), st.integer(3), st.integer(4), st.boolean(5)}});
    bound(unreported_, kKeptAccounts);
    // An empty result is kept too, which spares the query for players with nothing to collect.
    // Saving an entry with claimed set clears it.
    unreported_[accountId] = out;
    return out;
}

int Storage::errorReportCount() {
    Statement st(*this, "SELECT COUNT(*) FROM error_reports");
    return st.step() ? st.integer(0) : 0;
}

namespace {
// What one stored event weighs: the texts it carries.
constexpr const char* kAnalyticsRowBytes =
    "length(CAST(app_key AS BLOB)) + length(CAST(device_id AS BLOB)) + length(CAST(app_version AS BLOB)) + "
    "length(CAST(event AS BLOB)) + length(CAST(segmentation AS BLOB))";
}  // namespace

// Analytics events: a batch goes in whole or not at all, and the oldest events make room.
void Storage::addAnalyticsEvents(std::int64_t now, const std::vector<AnalyticsEvent>& events) {
    // The total is fetched before the first insert, for the same reason as in addErrorReport, and
    // then adjusted along with each insertion and deletion.
    transaction([&] {
        std::int64_t total = analyticsBytes();
        for (const auto& e : events) {
            Statement st(*this,
                         "INSERT INTO analytics_events(received_at, app_key, device_id, app_version, event, "
                         "count, segmentation) VALUES (?, ?, ?, ?, ?, ?, ?)");
            st.bind(1, now)
                .bind(2, e.appKey)
                .bind(3, e.deviceId)
                .bind(4, e.appVersion)
                .bind(5, e.event)
                .bind(6, e.count)
                .bind(7, e.segmentation)
                .run();
            // Must add up the same five texts as kAnalyticsRowBytes. If they differed, the running
            // total would drift away from what analyticsBytes() counts.
            total += static_cast<std::int64_t>(e.appKey.size() + e.deviceId.size() + e.appVersion.size() +
                                               e.event.size() + e.segmentation.size());
        }
        const auto keep = static_cast<std::int64_t>(analyticsEventLimit_);
        // Sums the rows that the DELETE below removes, so it has to run first and use the same
        // condition. With a highest id of 1200 and a limit of 1000, these are the ids up to 200.
        Statement over(*this,
                       (std::string("SELECT COALESCE(SUM(") + kAnalyticsRowBytes +
                        "), 0) FROM analytics_events WHERE id <= (SELECT MAX(id) FROM analytics_events) - ?")
                           .c_str());
        over.bind(1, keep);
        if (over.step()) total -= over.int64(0);
        Statement trim(*this,
                       "DELETE FROM analytics_events WHERE id <= (SELECT MAX(id) FROM analytics_events) - ?");
        trim.bind(1, keep).run();
        // A count alone would let events of the largest kind fill the disk: their texts are
        // bounded together too, the oldest going first.
        while (total > static_cast<std::int64_t>(analyticsByteLimit_)) {
            Statement oldest(*this, (std::string("SELECT id, ") + kAnalyticsRowBytes +
                                     " FROM analytics_events ORDER BY id LIMIT 1")
                                        .c_str());
            // Ends the loop once the table is empty, whatever the total says.
            if (!oldest.step()) break;
            const std::int64_t id = oldest.int64(0), bytes = oldest.int64(1);
            Statement del(*this, "DELETE FROM analytics_events WHERE id = ?");
            del.bind(1, id).run();
            total -= bytes;
        }
        analyticsBytes_ = total;
    });
}

// A negative total means it is not known, as at the start or after forget(); the table is then
// summed once.
std::int64_t Storage::analyticsBytes() {
    if (analyticsBytes_ < 0) {
        Statement st(
            *this, (std::string("SELECT COALESCE(SUM(") + kAnalyticsRowBytes + "), 0) FROM analytics_events")
                       .c_str());
        analyticsBytes_ = st.step() ? st.int64(0) : 0;
    }
    return analyticsBytes_;
}

// Loads the entire table into memory, oldest event first, so its cost follows the limits that
// addAnalyticsEvents enforces.
std::vector<AnalyticsEvent> Storage::analyticsEvents() {
    Statement st(*this,
                 "SELECT app_key, device_id, app_version, event, count, segmentation, received_at "
                 "FROM analytics_events ORDER BY id");
    std::vector<AnalyticsEvent> out;
    while (st.step())
        out.push_back(
            {st.text(0), st.text(1), st.text(2), st.text(3), st.integer(4), st.text(5), st.int64(6)});
    return out;
}

// --- the social network's posts (a table of their own, made on first use) ---

void Storage::addGraphPost(std::int64_t now, const std::string& fbId, const std::string& kind,
                           const std::string& body, int keep) {
    transaction([&] {
        if (!graphPostsReady_) {
            exec(R"sql(
CREATE TABLE IF NOT EXISTS graph_posts (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    created_at INTEGER NOT NULL,
    fb_id TEXT NOT NULL,
    kind TEXT NOT NULL,
    body TEXT NOT NULL
);
)sql");
            graphPostsReady_ = true;
        }
        Statement st(*this, "INSERT INTO graph_posts(created_at, fb_id, kind, body) VALUES (?, ?, ?, ?)");
        st.bind(1, now).bind(2, fbId).bind(3, kind).bind(4, body).run();
        // OFFSET skips the newest posts to be kept and finds the first one beyond them. With ids 1
        // to 5 and 3 to keep, it finds 2, so 1 and 2 are deleted. With too few posts the subquery
        // is NULL and nothing is deleted.
        Statement old(*this,
                      "DELETE FROM graph_posts WHERE id <= (SELECT id FROM graph_posts ORDER BY id DESC "
                      "LIMIT 1 OFFSET ?)");
        // At least one is kept, so the post just added survives even when keep is zero or
        // negative.
        old.bind(1, std::max(keep, 1)).run();
    });
}

std::vector<GraphPost> Storage::graphPosts() {
    std::vector<GraphPost> out;
    // The table is absent until the first post, and preparing a query on a missing table would
    // throw. Asking the catalogue first turns that case into an empty list.
    Statement exists(*this, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'graph_posts'");
    if (!exists.step()) return out;
    Statement st(*this, "SELECT id, created_at, fb_id, kind, body FROM graph_posts ORDER BY id");
    while (st.step()) out.push_back({st.int64(0), st.int64(1), st.text(2), st.text(3), st.text(4)});
    return out;
}

// --- mail and deeds -----------------------------------------------------------------------------

std::optional<MailRow> Storage::mailMessage(int accountId, int messageId) {
    // Both ids must match, so a message number that belongs to another account is treated as not
    // found.
    Statement st(
        *this, "SELECT id, type, sender_id, time_sent, data, read FROM mail WHERE id = ? AND account_id = ?");
    st.bind(1, messageId).bind(2, accountId);
    if (!st.step()) return std::nullopt;
    return MailRow{st.integer(0), st.integer(1), st.integer(2), st.int64(3), st.text(4), st.boolean(5)};
}

bool Storage::deleteMail(int accountId, int messageId) {
    bool gone = false;
    transaction([&] {
        Statement st(*this, "DELETE FROM mail WHERE id = ? AND account_id = ?");
        st.bind(1, messageId).bind(2, accountId).run();
        // Counts the rows of the latest statement only, so it must be read before any other write.
        // False means the message does not exist or belongs to another account.
        gone = sqlite3_changes(db_) == 1;
    });
    return gone;
}

void Storage::markMailRead(int accountId) {
    transaction([&] {
        // Restricting the update to unread rows avoids rewriting messages that are already marked.
        Statement st(*this, "UPDATE mail SET read = 1 WHERE account_id = ? AND read = 0");
        st.bind(1, accountId).run();
    });
}

// Tests and records in one step: the first call for an account and key inserts the row and returns
// true, later ones are ignored and return false. Calling it in the same transaction as addMail
// ties the mark to the message.
bool Storage::markAdminMessageSent(int accountId, const std::string& key) {
    bool fresh = false;
    transaction([&] {
        Statement st(*this, "INSERT OR IGNORE INTO mail_admin_sent(account_id, message_key) VALUES (?, ?)");
        st.bind(1, accountId).bind(2, key).run();
        fresh = sqlite3_changes(db_) == 1;
    });
    return fresh;
}

// Takes the rowid from deedsOf, not the deed_id. The conditions and the change are one UPDATE, so
// of two claims only the first returns true; an unfinished deed or another account's gives false.
// The gift itself is not paid here, so paying it belongs in the same outer transaction.
bool Storage::claimDeed(int accountId, int userDeedId) {
    bool claimed = false;
    transaction([&] {
        Statement st(
            *this,
            "UPDATE deeds SET reward_claimed = 1 WHERE rowid = ? AND account_id = ? AND complete = 1 "
            "AND reward_claimed = 0");
        st.bind(1, userDeedId).bind(2, accountId).run();
        claimed = sqlite3_changes(db_) == 1;
    });
    return claimed;
}

}  // namespace server
