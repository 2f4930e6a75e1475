// Facebook through the device's social-network facility.
#pragma once

#include "controllers/FBController.h"

class MobileFBController : public FBController {
  public:
    using FBController::FBController;
};
