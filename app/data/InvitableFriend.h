// A friend on the social network who can be invited to the game.
#pragma once

#include <string>

struct InvitableFriend {
    std::string fbName;
    std::string fbAvatar;     // picture URL
    std::string inviteToken;  // the social network's id of the friend, used by the invite
    bool isSelected = false;
};
