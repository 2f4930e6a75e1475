// The King game's lobby: the framework's lobby as it is.
#pragma once

#include "views/BaseLobby.h"

class KingLobby : public BaseLobby {
public:
    KingLobby();
    ~KingLobby() override;
};
