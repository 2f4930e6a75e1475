// The player's deeds (achievements).
#pragma once

#include "models/BaseModel.h"

class DeedModel : public BaseModel {};
