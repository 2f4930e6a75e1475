// Schedules the local reminders from the player's countdowns.
#pragma once

#include "mediators/BaseMediator.h"

class LocalNotificationMediator : public BaseMediator {};
