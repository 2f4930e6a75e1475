// The friends service: the player's friends and their online state.
#pragma once

#include "models/BaseModel.h"

class FriendModel : public BaseModel {};
