// Local notifications; this base schedules nothing.
#pragma once

#include "controllers/BaseController.h"

class LocalNotificationController : public BaseController {};
