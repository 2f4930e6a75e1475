// The players' deeds (achievements): the catalogue comes from the settings, each account's
// progress lives in the `deeds` table. Progress is counted from what the server itself sees; a
// client may report only the kinds the server cannot see, so nothing is counted twice.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "net/ServerObject.h"
#include "server/Settings.h"
#include "server/Storage.h"

namespace server {

// The `type` of a deed: the kind of progress it counts.
enum class DeedKind : int {
    MatchPlayed = 1,
    MatchWon = 2,
    TournamentJoined = 3,
    Friends = 4,  // a level: the number of friends reached
    Coins = 5,    // a level: the coins held
    MiniGame = 6,
    GiftSent = 7,
    Shared = 8,  // a share confirmed on the social network, counted from what the graph stored
};

// The catalogue the packaged texts and badges are drawn for (ids 0 to 18).
std::vector<DeedSettings> defaultDeedCatalogue();

class Deeds {
public:
    // Pushes a command to an account's session, if it has one.
    using Push = std::function<void(int accountId, const std::string& command, net::ServerObject params)>;
    // Adds coins to an account in the caller's transaction; the new money, or empty.
    using Credit = std::function<std::optional<int>(int accountId, int coins)>;

    Deeds(Storage& storage, const Settings& settings, Push push, Credit credit);

    // One more of a counted kind (matches, mini-games, gifts sent, tournaments...).
    void count(int accountId, DeedKind kind, int amount = 1);
    // A level kind (friends, coins) has reached `value`.
    void reach(int accountId, DeedKind kind, std::int64_t value);
    // The social network stored a share by the user `fbId`: one more for the account linked to it.
    void shareStored(const std::string& fbId);

    // The zone commands "LOAD_DEEDS", "GET_DEED_REWARD" and "DEED_PROGRESS" (which counts nothing:
    // every kind is seen here); false for others.
    bool handle(int accountId, const std::string& command, const net::ServerObject& params);

    // The deeds of the account in the list form (the "LOAD_DEEDS" reply's `deeds`).
    net::ServerArray listDeeds(int accountId);
    // The deeds of the account in the profile form, for the "LOAD_PLAYER_PROFILE" reply's `deeds`.
    net::ServerArray profileDeeds(int accountId);
    // Collects the gift of a complete, unclaimed deed of the account; the coins paid (0: none).
    int claimReward(int accountId, int userDeedId);

private:
    // The account's rows, made from the catalogue where missing; a catalogue change of a goal or
    // gift reaches rows not yet complete.
    std::vector<DeedRow> rowsOf(int accountId);
    void advance(int accountId, DeedKind kind, const std::function<int(int)>& next);
    const DeedSettings* entry(int deedId) const;

    Storage& storage_;
    const Settings& settings_;
    Push push_;
    Credit credit_;
};

}  // namespace server
