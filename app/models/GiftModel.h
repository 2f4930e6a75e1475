// The catalogue of gifts a player can send.
#pragma once

#include "models/BaseModel.h"

class GiftModel : public BaseModel {};
