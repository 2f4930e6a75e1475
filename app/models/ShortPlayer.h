// What the app knows of one player: the local player from the login reply, a friend, a loaded
// profile or a seat at the table. A plain record, filled by its readers or field by field.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models/Countdown.h"
#include "models/Deed.h"
#include "net/ServerObject.h"
#include "net/Types.h"

namespace net {
class LoginEvent;
}

class ShortPlayer {
public:
    ShortPlayer();

    // Set only on the local player.
    std::optional<net::ServerUser> user;
    std::int32_t money = 0;
    std::int32_t experience = 0;
    std::int32_t level = 0;
    // Seconds until the next free coin gift and the next free mini-game; shared with the timer.
    std::shared_ptr<Countdown> giftCountdown;
    std::shared_ptr<Countdown> minigameCountdown;
    // 1 scratch card, 2 slot machine, 3 lucky wheel.
    std::int32_t miniGameType = 0;
    bool isGuest = false;
    std::optional<std::string> fbAvatar;
    std::optional<std::string> fbName;
    std::optional<std::string> fbId;
    std::optional<net::ServerBuddy> buddy;
    std::int32_t fbLinkReward = 0;
    std::int32_t nextLvlXp = 0;
    std::int32_t currLvlXp = 0;
    bool levelUp = false;
    std::int32_t levelUpReward = 0;
    std::int32_t tournamentReward = 0;
    std::int32_t userDbId = 0;
    std::optional<std::vector<Deed>> deeds;

    // The local player from the login: the user, and from the reply (when there is one) the
    // level block, money, countdowns, mini-game type, guest flag, rewards, id and Facebook data.
    void fromObj(const net::LoginEvent& login);
    void fromObj(const net::ServerUser& loginUser, const net::ServerObject* reply);

    // The Facebook name, else the server user's name, else "".
    std::string displayName() const;
    bool hasFbActive() const { return fbName.has_value(); }
    // Absent keys clear the fields.
    void setFBData(const net::ServerObject& data);
    // A block whose first `level` is 0 carries no level data and changes nothing.
    void setLevelData(const net::ServerObject& data);
    // Share of the current level done, 0..1; NaN for a record without a level band.
    double getLevelProgress() const;
    // Whether the mini-game that `requestType` asks for ("SCRATCH_GAME_REQ", ...) is the free one.
    bool hasFreeMiniGame(std::string_view requestType) const;
    void setDeedData(const net::ServerObject& reply);
    double onlineScore() const { return buddy && buddy->isOnline ? 1.0 : 0.0; }
};
