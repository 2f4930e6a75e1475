// The King game's deeds. The server counts all their progress itself: matches, wins, friends,
// coins, mini-games, gifts, tournaments, and the shares the player confirmed on the social
// network, which its graph front stores. A report from the device would count nothing more.
#pragma once

#include "models/DeedModel.h"

class KingDeedModel : public DeedModel {};
