// Challenges sent to and received from friends.
#pragma once

#include "models/BaseModel.h"

class ChallengeModel : public BaseModel {};
