// The King game's central controller.
#pragma once

#include "controllers/BaseGameController.h"

class KingController : public BaseGameController {};
