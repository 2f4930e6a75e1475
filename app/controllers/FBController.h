// Facebook; this base, for devices without it, does nothing.
#pragma once

#include <string>

#include "controllers/BaseController.h"

class FBController : public BaseController {
  public:
    explicit FBController(std::string appId) : appId(std::move(appId)) {}
    std::string appId;
};
