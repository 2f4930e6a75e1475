// The table chat: messages of the joined room.
#pragma once

#include "models/BaseModel.h"

class ChatModel : public BaseModel {};
