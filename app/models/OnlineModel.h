// The players-online counts per stake tier.
#pragma once

#include "models/BaseModel.h"

class OnlineModel : public BaseModel {};
