// Coin and experience particles flying on the particle layer.
#pragma once

#include "controllers/BaseController.h"

class ParticlesController : public BaseController {};
