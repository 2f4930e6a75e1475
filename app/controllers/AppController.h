// Application-wide housekeeping that belongs to no screen.
#pragma once

#include "controllers/BaseController.h"

class AppController : public BaseController {};
