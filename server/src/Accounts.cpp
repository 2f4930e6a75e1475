/*
 * Keeps the rules for accounts: logging in as a guest or with a test identity's token, collecting
 * the timed gift, playing mini-games, and paying rewards or holding stakes for matches. The
 * balance-changing methods read the account, change the copy and write it back inside one storage
 * transaction, so a failure leaves no half-made change. Results come back as outcome values; a
 * storage error raised within the guarded work is caught, logged and turned into a failed outcome.
 * Time comes from the clock given to the constructor, in seconds, and the coin sums are made in 64
 * bits before being cut to the range of an int.
 */
#include "server/Accounts.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <iostream>
#include <sstream>

namespace server {

namespace {
// Holds a sum between 0 and INT_MAX; the sum must be made in 64 bits or it overflows before it
// gets here. For example 2147483000 + 1000 is stored as 2147483647. Experience goes through the
// same limit.
int clampMoney(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, 0, INT_MAX));
}

// Ids go out in lower case; one typed in upper case is the same id.
std::string deviceHash(std::string id) {
    // The lambda takes an unsigned char because std::tolower is undefined for negative values
    // other than EOF, which a plain char can hold.
    std::transform(id.begin(), id.end(), id.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return sha256Hex(id);
}
}  // namespace

Clock systemClock() {
    return [] {
        return std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
}

// Checks the form alone, 32 hex digits in either case; whether an account has the id is for the
// storage lookup to tell. deviceHash then folds the case.
bool isDeviceId(const std::string& text) {
    if (text.size() != 32) return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}

// Gives the player a sentence for an error key. A key missing from the table gets the general text
// at the end, so a new error still shows something readable.
std::string loginErrorText(const std::string& key) {
    static const std::pair<const char*, const char*> texts[] = {
        {errors::kLoginFailed,
         "Your Facebook login could not be confirmed. Please log in to Facebook again."},
        {errors::kBadDeviceId, "The player id saved on this device is damaged. Please reinstall the game."},
        {errors::kWrongZone, "This game cannot be played on this server. Please update the game."},
        {errors::kBadRequest, "The server could not read the login. Please update the game."},
        {errors::kServerError, "The server could not log you in just now. Please try again in a moment."},
        {errors::kTooManyRequests,
         "Too many new players started from your network just now. Please try again later."},
    };
    for (const auto& [k, text] : texts) {
        if (key == k) return text;
    }
    return "The login was refused. Please try again later.";
}

// Compares versions part by part as numbers: "1.10" is not below "1.9", since 10 is more than 9,
// though as text it would be. The shorter list is filled with zeros, so "2" equals "2.0" and is
// below "2.0.1". An empty version counts as all zeros.
bool versionBelow(const std::string& version, const std::string& minimum) {
    auto parts = [](const std::string& v) {
        std::vector<long> out;
        std::stringstream ss(v);
        std::string part;
        while (std::getline(ss, part, '.')) {
            long n = 0;
            for (char c : part) {
                // A part ends at its first character that is not a digit, so "3b2" counts as 3 and
                // "beta" as 0. The cap on the next line keeps a long run of digits from
                // overflowing.
                if (c < '0' || c > '9') break;
                n = std::min<long>(n * 10 + (c - '0'), 1'000'000);
            }
            out.push_back(n);
        }
        return out;
    };
    auto a = parts(version);
    auto b = parts(minimum);
    std::size_t n = std::max(a.size(), b.size());
    a.resize(n, 0);
    b.resize(n, 0);
    return a < b;
}

Accounts::Accounts(Storage& storage, const Settings& settings, Clock clock, Random& random)
    : storage_(storage),
      settings_(settings),
      clock_(std::move(clock)),
      random_(random),
      levels_(settings.levelThresholds) {}

// Fills deviceIdOut with the new id in clear. The caller must pass it on to the client, since it
// cannot be worked out again from the stored hash.
Account Accounts::createGuest(std::string& deviceIdOut) {
    // Device ids are bearer credentials: only their hash is stored, so a copy of the database
    // does not let anyone log in as its guests.
    deviceIdOut = randomHexId();
    return createGuestFor(deviceIdOut);
}

Account Accounts::createGuestFor(const std::string& deviceId) {
    return storage_.createAccount(deviceHash(deviceId), true, settings_.startMoney, clock_(),
                                  random_.uniform(1, 3));
}

// A pair counts from either side, so it does not matter which of the two logs in. A friend without
// an account yet is not linked now; the friendship is made at that friend's own first login. Since
// this runs at each token login, the same pair is added again and again.
void Accounts::befriendTestIdentities(const Account& account) {
    // The simulated social network's friendships are the settings' pairs of identities.
    std::vector<std::string> ids;
    for (const auto& [a, b] : settings_.testFriendships) {
        if (a == account.fbId) ids.push_back(b);
        if (b == account.fbId) ids.push_back(a);
    }
    if (ids.empty()) return;
    storage_.transaction([&] {
        for (int other : storage_.accountIdsWithFbIds(ids)) storage_.addFriendship(account.id, other);
    });
}

// The zone is checked first, then a token takes precedence over a device id, and a request with
// neither gets a new guest. On failure ok stays false and error holds the key.
LoginOutcome Accounts::login(const LoginRequest& request) {
    LoginOutcome out;
    if (request.zone != settings_.zone) {
        out.error = errors::kWrongZone;
        return out;
    }
    const std::int64_t now = clock_();
    try {
        if (!request.fbToken.empty()) {
            const TestIdentity* identity = nullptr;
            for (const auto& t : settings_.testIdentities) {
                if (t.token == request.fbToken) identity = &t;
            }
            if (!identity) {
                out.error = errors::kLoginFailed;
                return out;
            }
            storage_.transaction([&] {
                std::optional<Account> acc = storage_.accountByFbId(identity->id);
                // The device's guest is turned into the Facebook account just when the identity
                // has no account yet. If it has one, that account opens and the guest stays as it
                // was, with its own coins.
                if (!acc && isDeviceId(request.deviceId)) {
                    auto sender = storage_.accountByDeviceHash(deviceHash(request.deviceId));
                    if (sender && sender->guest) {
                        acc = sender;
                        acc->guest = false;
                        acc->fbId = identity->id;
                        // fbLinkRewardPaid keeps the reward from being paid twice to one account.
                        // A guest with 500 coins and a reward of 1000 goes to 1500, and
                        // pendingFbLinkReward holds the 1000 until a login reports it.
                        if (!acc->fbLinkRewardPaid) {
                            acc->fbLinkRewardPaid = true;
                            acc->money = clampMoney(std::int64_t{acc->money} + settings_.fbLinkReward);
                            acc->pendingFbLinkReward = settings_.fbLinkReward;
                        }
                    }
                }
                if (!acc) {
                    // An account made straight from an identity gets the starting money but no
                    // link reward, which is for converted guests.
                    acc = storage_.createAccount("", false, settings_.startMoney, now);
                    acc->fbId = identity->id;
                    acc->miniGameType = random_.uniform(1, 3);
                }
                acc->fbName = identity->name;
                acc->fbAvatar = identity->avatar;
                // Without a picture of its own, the identity's is the one the graph serves.
                if (acc->fbAvatar.empty() && !settings_.graphBaseUrl.empty())
                    acc->fbAvatar =
                        settings_.graphBaseUrl + "/" + identity->id + "/picture?width=100&height=100";
                acc->lastLoginAt = now;
                // Moves the pending reward into the answer and clears it before the account is
                // written, so the player is told of it once. The coins themselves were added at
                // the conversion.
                out.fbLinkReward = acc->pendingFbLinkReward;
                acc->pendingFbLinkReward = 0;
                storage_.updateAccount(*acc);
                out.account = *acc;
            });
            befriendTestIdentities(out.account);
            out.viaFacebook = true;
        } else if (!request.deviceId.empty()) {
            if (!isDeviceId(request.deviceId)) {
                out.error = errors::kBadDeviceId;
                return out;
            }
            auto acc = storage_.accountByDeviceHash(deviceHash(request.deviceId));
            // admitNewGuest is asked just when this login would create a guest: the id is unknown,
            // or its account is no longer a guest. A returning guest is therefore not held up by
            // the limit. An unset function means no limit.
            if ((!acc || !acc->guest) && request.admitNewGuest && !request.admitNewGuest()) {
                out.error = errors::kTooManyRequests;
                return out;
            }
            if (!acc) {
                // The device holds an id this server does not know (a new database, another
                // server): refusing it would lock the player out for good, since the app keeps
                // sending it. It becomes a new guest under that id.
                out.account = createGuestFor(request.deviceId);
            } else if (acc->guest) {
                // A known guest gets the same update as above, so a link reward still pending on
                // the account is reported here too.
                acc->lastLoginAt = now;
                out.fbLinkReward = acc->pendingFbLinkReward;
                acc->pendingFbLinkReward = 0;
                storage_.updateAccount(*acc);
                out.account = *acc;
            } else {
                // The device's guest became a Facebook account, which only its token opens; the
                // device starts over as a new guest.
                out.account = createGuest(out.newDeviceId);
            }
        } else {
            if (request.admitNewGuest && !request.admitNewGuest()) {
                out.error = errors::kTooManyRequests;
                return out;
            }
            out.account = createGuest(out.newDeviceId);
        }
    } catch (const StorageError& e) {
        std::cerr << "king-server: login failed in storage: " << e.what() << "\n";
        // The outcome may already be partly filled when the error strikes, so it is reset;
        // otherwise the error could travel with an account that was never saved.
        out = LoginOutcome{};
        out.error = errors::kServerError;
        return out;
    }
    // An old client is still logged in; the flag just reports that it is below the minimum.
    out.clientUpdateNeeded = versionBelow(request.clientVer, settings_.minClientVersion);
    out.ok = true;
    return out;
}

GiftOutcome Accounts::collectGift(int accountId) {
    GiftOutcome out;
    try {
        storage_.transaction([&] {
            auto acc = storage_.accountById(accountId);
            if (!acc) {
                out.error = errors::kNotLoggedIn;
                return;
            }
            const std::int64_t now = clock_();
            // The grace lets a client whose countdown ended slightly early succeed. With
            // nextGiftAt at 1000 and a grace of 5, a request at 995 is paid and one at 994 is
            // refused.
            if (now + settings_.countdownGraceSeconds < acc->nextGiftAt) {
                out.error = errors::kGiftNotReady;
                return;
            }
            acc->money = clampMoney(std::int64_t{acc->money} + settings_.giftAmount);
            // The next gift is timed from now and not from the old due time, so gifts left
            // uncollected do not pile up.
            acc->nextGiftAt = now + settings_.giftIntervalSeconds;
            storage_.updateAccount(*acc);
            out.ok = true;
            out.gift = settings_.giftAmount;
            out.nextMoneyGift = settings_.giftIntervalSeconds;
            out.money = acc->money;
        });
    } catch (const StorageError& e) {
        std::cerr << "king-server: gift failed in storage: " << e.what() << "\n";
        // The body may have set ok and the new balance before the commit failed, so all of it is
        // thrown away.
        out = GiftOutcome{};
        out.error = errors::kServerError;
    }
    return out;
}

MiniGamePlay Accounts::playMiniGame(int accountId, MiniGame game) {
    MiniGamePlay out;
    try {
        storage_.transaction([&] {
            auto acc = storage_.accountById(accountId);
            if (!acc) {
                out.error = errors::kNotLoggedIn;
                return;
            }
            const std::int64_t now = clock_();
            const bool cooledDown = now + settings_.countdownGraceSeconds >= acc->nextMiniGameAt;
            // A play is free when the cooldown is over and the game is the one the account is
            // offered. With miniGameType 2, playing game 1 costs the price even after the
            // cooldown.
            out.free = cooledDown && acc->miniGameType == static_cast<int>(game);
            out.price = out.free ? 0 : settings_.miniGamePrice;
            // The price must be covered before the draw, so winnings cannot pay for the play that
            // won them. A refusal leaves the account and the random source untouched, though free
            // and price are already set in the answer.
            if (acc->spendable() < out.price) {
                out.error = errors::kInsufficientFunds;
                return;
            }
            out.outcome = drawMiniGame(game, settings_, random_);
            // Price and reward go in as one sum: 500 coins, a price of 100 and a reward of 250
            // leave 650.
            acc->money = clampMoney(std::int64_t{acc->money} - out.price + out.outcome.reward);
            // A free play starts the cooldown and draws the next game to offer. A paid play
            // changes neither, so a free play still waiting is not used up.
            if (out.free) {
                acc->nextMiniGameAt = now + settings_.miniGameCooldownSeconds;
                acc->miniGameType = random_.uniform(1, 3);
            }
            storage_.updateAccount(*acc);
            out.ok = true;
            // After a paid play the free one may have been due for some time, which would make the
            // difference negative; the client gets 0 then.
            out.cooldown = std::max<std::int64_t>(0, acc->nextMiniGameAt - now);
            out.miniGameType = acc->miniGameType;
            out.money = acc->money;
        });
    } catch (const StorageError& e) {
        std::cerr << "king-server: mini-game failed in storage: " << e.what() << "\n";
        out = MiniGamePlay{};
        out.error = errors::kServerError;
    }
    return out;
}

// Applies a match's money and experience as one change. The result is empty when the account is
// unknown, the debit is more than it holds, or storage fails; in these cases nothing is changed,
// the stake included.
std::optional<RewardOutcome> Accounts::applyRewards(int accountId, int moneyDelta, int experienceDelta,
                                                    bool endStake) {
    std::optional<RewardOutcome> out;
    try {
        storage_.transaction([&] {
            auto acc = storage_.accountById(accountId);
            if (!acc) return;
            // The test comes before any level-up pay, so a reward cannot cover a debit: with 50
            // coins and a change of -100 the call is refused even if a new level would have paid
            // 500.
            if (std::int64_t{acc->money} + moneyDelta < 0) {
                // Cutting it to 0 would give away the difference, and whatever the same change pays.
                std::cerr << "king-server: a debit of " << -std::int64_t{moneyDelta} << " coins from account "
                          << accountId << " exceeds the " << acc->money << " it holds; refused\n";
                return;
            }
            RewardOutcome r;
            acc->experience = clampMoney(std::int64_t{acc->experience} + experienceDelta);
            std::int64_t money = std::int64_t{acc->money} + moneyDelta;
            LevelBand band = levels_.bandFor(acc->experience);
            // Levels are never lost, and each level gained pays once.
            for (int level = acc->level + 1; level <= band.level; ++level) {
                r.levelUpReward += Levels::rewardFor(level, settings_.levelUpRewardPerLevel);
                ++r.levelsGained;
            }
            acc->level = std::max(acc->level, band.level);
            money += r.levelUpReward;
            acc->money = clampMoney(money);
            storage_.updateAccount(*acc);
            // Ending the stake in the same transaction as the payment means both happen or
            // neither, so a settled match cannot leave its stake held.
            if (endStake && acc->stake != 0) storage_.setStake(accountId, 0);
            r.money = acc->money;
            r.experience = acc->experience;
            r.band = band;
            // The band comes from the experience, but its level is replaced by the account's,
            // which can be higher after experience was lost.
            r.band.level = acc->level;
            out = r;
        });
    } catch (const StorageError& e) {
        std::cerr << "king-server: rewards failed in storage: " << e.what() << "\n";
        out.reset();
    }
    return out;
}

// Records the fee as the account's stake without taking it from money; the debit itself goes
// through applyRewards. The new value replaces the old stake and does not add to it. A negative
// fee is held as 0.
bool Accounts::reserveStake(int accountId, int fee) {
    bool held = false;
    try {
        storage_.transaction([&] {
            auto acc = storage_.accountById(accountId);
            // An account sits at one table at a time, so the stake is that match's alone.
            if (!acc || acc->money < fee) return;
            storage_.setStake(accountId, std::max(0, fee));
            held = true;
        });
    } catch (const StorageError& e) {
        std::cerr << "king-server: stake failed in storage: " << e.what() << "\n";
        // held may already be true when the commit fails, so it is taken back; the caller must not
        // seat a player whose stake was not stored.
        held = false;
    }
    return held;
}

// A storage error is logged and not reported to the caller, and the stake then keeps its stored
// value.
void Accounts::releaseStake(int accountId) {
    try {
        storage_.setStake(accountId, 0);
    } catch (const StorageError& e) {
        std::cerr << "king-server: stake release failed in storage: " << e.what() << "\n";
    }
}

}  // namespace server
