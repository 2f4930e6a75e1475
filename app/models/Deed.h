// One achievement of a player: its goal, progress and coin gift, read from either wire form.
#pragma once

#include <cstdint>

namespace net {
class ServerObject;
}

class Deed {
public:
    bool complete = false;
    bool rewardClaimed = false;
    std::int32_t type = 0;
    double progress = 0;
    double goal = 0;
    std::int32_t gift = 0;
    std::int32_t deedId = 0;
    std::int32_t userDeedId = 0;

    // The form of the player's own deed list.
    void initFrom(const net::ServerObject& o);
    // The form of another player's profile: `complete` is an int there (1 means complete), and
    // the claim, the gift and the instance id are not sent.
    void initForProfile(const net::ServerObject& o);
};
