// The one one-second timer that drives every countdown.
#pragma once

#include "controllers/BaseController.h"

class TimerController : public BaseController {};
