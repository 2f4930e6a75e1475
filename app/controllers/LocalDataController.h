// The local persistent store of settings, device-wide or per user.
#pragma once

#include "controllers/BaseController.h"

class LocalDataController : public BaseController {};
