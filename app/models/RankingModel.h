// The rankings as loaded from the server.
#pragma once

#include "models/BaseModel.h"

class RankingModel : public BaseModel {};
