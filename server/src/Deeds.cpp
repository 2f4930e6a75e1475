/*
 * Tracks each account's progress on the deeds of the settings' catalogue, tells the player when
 * one is completed and pays the gift when it is claimed. Events come in through count, which adds,
 * or reach, which records a level; both go through advance, which updates the matching rows in one
 * transaction. Readers and writers alike get their rows from rowsOf, which first brings them in
 * line with the catalogue. Messages and payments leave through the push and credit functions given
 * to the constructor, and either may be unset.
 */
#include "server/Deeds.h"

#include <algorithm>
#include <limits>

namespace server {

// The columns are id, kind, goal and gift: entry 3 pays 1000 coins for 10 matches won. Stored rows
// are matched to the catalogue by id, so an id must be unique, and giving it to another deed would
// hand that deed the old progress.
std::vector<DeedSettings> defaultDeedCatalogue() {
    auto k = [](DeedKind kind) { return static_cast<int>(kind); };
    return {
        {0, k(DeedKind::MatchPlayed), 1, 100},       {1, k(DeedKind::MatchPlayed), 100, 2500},
        {2, k(DeedKind::MatchPlayed), 2500, 50000},  {3, k(DeedKind::MatchWon), 10, 1000},
        {4, k(DeedKind::MatchWon), 100, 10000},      {5, k(DeedKind::MatchWon), 1000, 100000},
        {6, k(DeedKind::TournamentJoined), 5, 2500}, {7, k(DeedKind::TournamentJoined), 25, 10000},
        {8, k(DeedKind::Friends), 1, 250},           {9, k(DeedKind::Friends), 6, 1000},
        {10, k(DeedKind::Friends), 25, 5000},        {11, k(DeedKind::Friends), 50, 10000},
        {12, k(DeedKind::Friends), 100, 25000},      {13, k(DeedKind::Coins), 125000, 5000},
        {14, k(DeedKind::Coins), 1500000, 50000},    {15, k(DeedKind::MiniGame), 1, 100},
        {16, k(DeedKind::MiniGame), 25, 2500},       {17, k(DeedKind::GiftSent), 25, 2500},
        {18, k(DeedKind::Shared), 1, 500},
    };
}

namespace {
DeedRow freshRow(const DeedSettings& d) {
    DeedRow r;
    r.deedId = d.id;
    r.type = d.type;
    // A goal below 1 is raised to 1. With a goal of 0, advance would clamp progress to 0, see no
    // change and never complete the deed.
    r.goal = std::max(1, d.goal);
    r.gift = d.gift;
    return r;
}
}  // namespace

Deeds::Deeds(Storage& storage, const Settings& settings, Push push, Credit credit)
    : storage_(storage), settings_(settings), push_(std::move(push)), credit_(std::move(credit)) {
    // Storage receives the catalogue's rows here, before any account is created through it with
    // these settings, so that new accounts can start with them.
    std::vector<DeedRow> rows;
    for (const DeedSettings& d : settings_.deeds) rows.push_back(freshRow(d));
    storage_.setStartingDeeds(std::move(rows));
}

const DeedSettings* Deeds::entry(int deedId) const {
    for (const DeedSettings& d : settings_.deeds) {
        if (d.id == deedId) return &d;
    }
    return nullptr;
}

// Reading can also write: rows missing for new deeds are added, and unfinished rows take over
// changed values from the catalogue. Completed rows keep the goal they were completed under.
std::vector<DeedRow> Deeds::rowsOf(int accountId) {
    std::vector<DeedRow> rows = storage_.deedsOf(accountId);
    std::vector<DeedRow> missing;  // deeds new to the catalogue since the account was made
    for (const DeedSettings& d : settings_.deeds) {
        auto it = std::find_if(rows.begin(), rows.end(), [&](const DeedRow& r) { return r.deedId == d.id; });
        if (it == rows.end()) {
            missing.push_back(freshRow(d));
        } else if (!it->complete && (it->type != d.type || it->goal != d.goal || it->gift != d.gift)) {
            it->type = d.type;
            it->goal = std::max(1, d.goal);
            it->gift = d.gift;
            storage_.setDeed(accountId, *it);
        }
    }
    if (!missing.empty()) {
        storage_.addDeeds(accountId, missing);
        // The rows are read again because freshRow leaves userDeedId unset, and claimReward finds
        // a deed by that id.
        rows = storage_.deedsOf(accountId);
    }
    // Rows whose deed left the catalogue are not shown.
    std::erase_if(rows, [&](const DeedRow& r) { return entry(r.deedId) == nullptr; });
    return rows;
}

// Offers the change to all unfinished deeds of the kind, with next turning old progress into new.
// With the default catalogue a first match completes the deed with goal 1 and moves those with
// goals 100 and 2500 to 1.
void Deeds::advance(int accountId, DeedKind kind, const std::function<int(int)>& next) {
    int completed = 0;
    storage_.transaction([&] {
        for (DeedRow& r : rowsOf(accountId)) {
            if (r.type != static_cast<int>(kind) || r.complete) continue;
            const int progress = std::clamp(next(r.progress), 0, r.goal);
            if (progress == r.progress) continue;
            r.progress = progress;
            r.complete = progress >= r.goal;
            if (r.complete) ++completed;
            storage_.setDeed(accountId, r);
        }
    });
    // The notice goes out after the transaction has returned, so an exception in it means no
    // notice. Several deeds completed at once share one message with their number.
    if (completed > 0 && push_) {
        net::ServerObject o;
        o.putInt("newDeeds", completed);
        push_(accountId, "DEED_NOTIF", std::move(o));
    }
}

void Deeds::count(int accountId, DeedKind kind, int amount) {
    if (amount <= 0) return;
    advance(accountId, kind, [amount](int progress) {
        // The sum is made in 64 bits and cut to the largest int, so a huge amount cannot wrap
        // round to a negative progress.
        return static_cast<int>(
            std::min<std::int64_t>(std::numeric_limits<int>::max(), std::int64_t{progress} + amount));
    });
}

// For kinds measured by a level and not by events. Reaching 90000 coins and later 40000 leaves
// progress at 90000; reaching 130000 completes a goal of 125000, with progress stored as 125000.
void Deeds::reach(int accountId, DeedKind kind, std::int64_t value) {
    const int v = static_cast<int>(std::clamp<std::int64_t>(value, 0, std::numeric_limits<int>::max()));
    // A level once reached stays reached: coins spent later do not undo the deed's progress.
    advance(accountId, kind, [v](int progress) { return std::max(progress, v); });
}

void Deeds::shareStored(const std::string& fbId) {
    // An fbId without an account is ignored.
    if (auto account = storage_.accountByFbId(fbId)) count(account->id, DeedKind::Shared);
}

net::ServerArray Deeds::listDeeds(int accountId) {
    net::ServerArray out;
    for (const DeedRow& r : rowsOf(accountId)) {
        net::ServerObject o;
        o.putBool("complete", r.complete);
        o.putBool("rewardClaimed", r.rewardClaimed);
        o.putInt("type", r.type);
        o.putInt("progress", r.progress);
        o.putInt("goal", r.goal);
        o.putInt("gift", r.gift);
        o.putInt("deedId", r.deedId);
        o.putInt("userDeedId", r.userDeedId);
        out.addObject(std::move(o));
    }
    return out;
}

net::ServerArray Deeds::profileDeeds(int accountId) {
    net::ServerArray out;
    for (const DeedRow& r : rowsOf(accountId)) {
        net::ServerObject o;
        // Here complete is sent as 1 or 0, while listDeeds sends a bool. The claim state and
        // userDeedId are left out of a profile.
        o.putInt("complete", r.complete ? 1 : 0);
        o.putInt("type", r.type);
        o.putInt("progress", r.progress);
        o.putInt("goal", r.goal);
        o.putInt("deedId", r.deedId);
        out.addObject(std::move(o));
    }
    return out;
}

// Returns the coins paid, or 0 when nothing was. The row must belong to this account and claimDeed
// must accept it before any credit is given; marking and paying run in the same transaction.
int Deeds::claimReward(int accountId, int userDeedId) {
    int paid = 0;
    storage_.transaction([&] {
        const std::vector<DeedRow> rows = rowsOf(accountId);
        auto it = std::find_if(rows.begin(), rows.end(),
                               [&](const DeedRow& r) { return r.userDeedId == userDeedId; });
        if (it == rows.end() || !storage_.claimDeed(accountId, userDeedId)) return;
        // The gift is the catalogue's, as the row was made from it.
        const DeedSettings* d = entry(it->deedId);
        // A completed row is not refreshed by rowsOf, so the two gifts can differ: if the row says
        // 100 and the catalogue now says 250, 250 is paid.
        const int gift = d ? d->gift : it->gift;
        if (gift > 0 && credit_ && credit_(accountId, gift)) paid = gift;
    });
    return paid;
}

// True means the command is one of the deeds' own, even if it had no effect, such as a claim
// without a userDeedId. False leaves the command for the caller to deal with.
bool Deeds::handle(int accountId, const std::string& command, const net::ServerObject& params) {
    if (command == "LOAD_DEEDS") {
        net::ServerObject o;
        o.putArray("deeds", listDeeds(accountId));
        if (push_) push_(accountId, command, std::move(o));
        return true;
    }
    if (command == "GET_DEED_REWARD") {
        if (auto id = params.tryGetInt("userDeedId")) claimReward(accountId, *id);
        return true;
    }
    if (command == "DEED_PROGRESS") {
        // The server sees every kind itself (shares through its graph front): a report would
        // count twice, or earn a deed for what never happened.
        return true;
    }
    return false;
}

}  // namespace server
