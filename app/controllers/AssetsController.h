// Looks up images, textures and sounds by id over a stack of asset stores.
#pragma once

#include "controllers/BaseController.h"

class AssetsController : public BaseController {};
