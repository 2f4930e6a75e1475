// Sound effects by id, with the on/off setting stored.
#pragma once

#include "controllers/BaseController.h"

class SoundController : public BaseController {};
