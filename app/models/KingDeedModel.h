// The King game's deeds. The server counts what it sees itself (matches, wins, friends, coins,
// mini-games, gifts, tournaments); the one kind of progress it cannot see is a share made on the
// device, which is reported from here.
#pragma once

#include "models/DeedModel.h"

class KingDeedModel : public DeedModel {
public:
    // The deed type of a share on the social network.
    static constexpr std::int32_t SHARED = 8;

    // The player shared a deed.
    void onShared() { onDeedEvent(SHARED); }
};
