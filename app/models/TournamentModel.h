// The tournament's state as the server last sent it.
#pragma once

#include "models/BaseModel.h"

class TournamentModel : public BaseModel {};
