// Fans usage events and errors out to the analytics services of the device.
#pragma once

#include "controllers/AnalyticsController.h"

class MobileAnalyticsController : public AnalyticsController {};
