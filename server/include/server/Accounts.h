// The account rules: who a login is, the free coin gift, paid and free mini-games, rewards and
// levels. Amounts come from the settings only; every change is one storage transaction.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "server/Levels.h"
#include "server/MiniGames.h"
#include "server/Random.h"
#include "server/Settings.h"
#include "server/Storage.h"

namespace server {

// Unix seconds; replaced in tests.
using Clock = std::function<std::int64_t()>;
Clock systemClock();

struct LoginRequest {
    std::string zone;
    std::string fbToken;
    std::string deviceId;
    std::string clientVer;
    // Asked just before the login would make a new guest; false refuses the login instead
    // ("T_TooManyRequests"). Unset: any number may be made.
    std::function<bool()> admitNewGuest{};
};

struct LoginOutcome {
    bool ok = false;
    std::string error;  // a translation key when !ok
    Account account;
    std::string newDeviceId;  // set when a guest was created: the client keeps it
    int fbLinkReward = 0;     // coins paid for linking, shown once
    bool viaFacebook = false;
    bool clientUpdateNeeded = false;
};

struct GiftOutcome {
    bool ok = false;
    std::string error;
    int gift = 0;
    std::int64_t nextMoneyGift = 0;
    int money = 0;
};

struct MiniGamePlay {
    bool ok = false;
    std::string error;
    bool free = false;
    int price = 0;
    MiniGameOutcome outcome;
    std::int64_t cooldown = 0;  // seconds until the next free mini-game
    int miniGameType = 1;       // the one that will be free next
    int money = 0;              // after price and winnings
};

struct RewardOutcome {
    int money = 0;
    int experience = 0;
    LevelBand band;
    int levelsGained = 0;
    int levelUpReward = 0;  // coins paid for the levels gained, already in money
};

// Error texts are translation keys the client looks up.
namespace errors {
inline constexpr const char* kLoginFailed = "T_LoginFailed";
inline constexpr const char* kBadDeviceId = "T_BadDeviceId";
inline constexpr const char* kWrongZone = "T_WrongZone";
inline constexpr const char* kNotLoggedIn = "T_NotLoggedIn";
inline constexpr const char* kGiftNotReady = "T_GiftNotReady";
inline constexpr const char* kInsufficientFunds = "T_InsufficientFunds";
inline constexpr const char* kInvalidTier = "T_InvalidTier";
inline constexpr const char* kBadRequest = "T_BadRequest";
inline constexpr const char* kAlreadyInGame = "T_AlreadyInGame";
inline constexpr const char* kNotInRoom = "T_NotInRoom";
inline constexpr const char* kServerError = "T_ServerError";
inline constexpr const char* kUnknownCommand = "T_UnknownCommand";
inline constexpr const char* kTooManyRequests = "T_TooManyRequests";
}  // namespace errors

bool isDeviceId(const std::string& text);  // 32 lower- or upper-case hex characters
// The sentence a player reads when a login with this error key is refused: the app shows login
// errors as they come, without a translation.
std::string loginErrorText(const std::string& key);
// True when `version` is lower than `minimum` (dotted decimal; unreadable parts count as 0).
bool versionBelow(const std::string& version, const std::string& minimum);

class Accounts {
public:
    Accounts(Storage& storage, const Settings& settings, Clock clock, Random& random);

    LoginOutcome login(const LoginRequest& request);
    GiftOutcome collectGift(int accountId);
    MiniGamePlay playMiniGame(int accountId, MiniGame game);
    // Adds the deltas in one transaction; a debit larger than the coins held is refused whole
    // (logged), never cut to 0. With endStake the account's stake goes in the same transaction.
    std::optional<RewardOutcome> applyRewards(int accountId, int moneyDelta, int experienceDelta,
                                              bool endStake = false);
    // Holds `fee` of the account's coins for the match it is seated for; false (nothing held)
    // when it has fewer spendable coins.
    bool reserveStake(int accountId, int fee);
    void releaseStake(int accountId);

    LevelBand bandOf(const Account& a) const { return levels_.bandFor(a.experience); }
    std::int64_t now() const { return clock_(); }
    Storage& storage() { return storage_; }
    const Settings& settings() const { return settings_; }

private:
    Account createGuest(std::string& deviceIdOut);
    // A guest for a device id the client already holds (say, from before a new database).
    Account createGuestFor(const std::string& deviceId);
    void befriendTestIdentities(const Account& account);

    Storage& storage_;
    const Settings& settings_;
    Clock clock_;
    Random& random_;
    Levels levels_;
};

}  // namespace server
