// The King game's deeds.
#pragma once

#include "models/DeedModel.h"

class KingDeedModel : public DeedModel {};
