// Shows one tooltip bubble at a time above everything.
#pragma once

#include "controllers/BaseController.h"

class TooltipManager : public BaseController {};
