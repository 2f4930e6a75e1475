// Local notifications through the device.
#pragma once

#include "controllers/LocalNotificationController.h"

class MobileLocalNotificationController : public LocalNotificationController {};
