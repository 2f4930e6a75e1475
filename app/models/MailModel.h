// The player's in-game mail.
#pragma once

#include "models/BaseModel.h"

class MailModel : public BaseModel {};
