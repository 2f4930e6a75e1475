// The central controller: connection and login, reply routing, navigation and windows.
#pragma once

#include "controllers/BaseController.h"

class BaseGameController : public BaseController {};
