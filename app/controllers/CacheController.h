// Pictures loaded by URL, shared as textures and released least recently used first.
#pragma once

#include "controllers/BaseController.h"

class CacheController : public BaseController {};
