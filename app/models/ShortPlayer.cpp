/*
 * Fills a player record from server data and answers questions about it. The login path stores the
 * user, then reads the reply block by block through setLevelData and setFBData, which can also be
 * called alone with later data. The two blocks differ when data is missing: level fields stay as
 * they were, Facebook fields are cleared.
 */
#include "models/ShortPlayer.h"

#include <algorithm>
#include <limits>

#include "constants/C_CommType.h"
#include "net/ServerEvents.h"

// Both countdowns exist from the start, so fromObj can set them without a null check.
ShortPlayer::ShortPlayer()
    : giftCountdown(std::make_shared<Countdown>(0)), minigameCountdown(std::make_shared<Countdown>(0)) {}

void ShortPlayer::fromObj(const net::LoginEvent& login) {
    fromObj(login.user, &login.data);
}

void ShortPlayer::fromObj(const net::ServerUser& loginUser, const net::ServerObject* reply) {
    user = loginUser;
    // Without a reply only the user is replaced; the other fields keep their values.
    if (!reply) return;
    const net::ServerObject& o = *reply;
    setLevelData(o);
    money = o.getInt("money");
    // The existing countdown is set, not replaced, so others that hold the pointer see the new
    // time.
    giftCountdown->setSecondsRemaining64(o.getLong("nextMoneyGift"));
    minigameCountdown->setSecondsRemaining64(o.getLong("miniGameCooldown"));
    miniGameType = o.getInt("miniGameType");
    isGuest = o.getBool("isGuest");
    fbLinkReward = o.getInt("fbLinkReward");
    tournamentReward = o.getInt("tournamentReward");
    userDbId = o.getInt("userId");
    setFBData(o);
}

std::string ShortPlayer::displayName() const {
    if (fbName) return *fbName;
    if (!user) return {};
    return user->name;
}

void ShortPlayer::setFBData(const net::ServerObject& data) {
    auto text = [&](const char* key) -> std::optional<std::string> {
        if (const std::string* s = data.tryGetUtfString(key)) return *s;
        return std::nullopt;
    };
    fbName = text("fbName");
    fbAvatar = text("fbAvatar");
}

void ShortPlayer::setLevelData(const net::ServerObject& data) {
    if (data.getInt("level") == 0) return;
    experience = data.getInt("experience");
    currLvlXp = data.getInt("currLvlXp");
    nextLvlXp = data.getInt("nextLvlXp");
    level = data.getInt("level");
    levelUp = data.getBool("levelUp");
    levelUpReward = data.getInt("levelUpReward");
}

// Measures experience against the band of the current level: 150 with a band from 100 to 300 gives
// 50 / 200 = 0.25. Values outside the band are clamped to 0 or 1.
double ShortPlayer::getLevelProgress() const {
    // In doubles: the differences of two 32-bit values from the server may not fit in 32 bits.
    const double done = static_cast<double>(experience) - currLvlXp;
    const double band = static_cast<double>(nextLvlXp) - currLvlXp;
    // An empty band would mean a division by zero, so its three outcomes are spelled out; a caller
    // must be ready for NaN.
    if (band == 0) {
        if (done > 0) return 1.0;
        if (done < 0) return 0.0;
        return std::numeric_limits<double>::quiet_NaN();
    }
    return std::clamp(done / band, 0.0, 1.0);
}

bool ShortPlayer::hasFreeMiniGame(std::string_view requestType) const {
    if (requestType == C_CommType::SCRATCH_GAME_REQ) return miniGameType == 1;
    if (requestType == C_CommType::SLOT_GAME_REQ) return miniGameType == 2;
    if (requestType == C_CommType::WHEEL_GAME_REQ) return miniGameType == 3;
    // A request type other than these three is not a free game.
    return false;
}

void ShortPlayer::setDeedData(const net::ServerObject& reply) {
    std::vector<Deed> list;
    for (const net::ServerObject& o : reply.getArray("deeds").objects()) {
        Deed d;
        d.initForProfile(o);
        list.push_back(d);
    }
    // The list is built aside and swapped in whole, so `deeds` is set even when the reply holds an
    // empty array.
    deeds = std::move(list);
}
