// Rewarded video adverts; this base never has one available.
#pragma once

#include "controllers/BaseController.h"

class AdvertiseController : public BaseController {
  public:
    virtual void activateVideoAds() {}
    virtual bool adForCoinsIsAvailable() const { return false; }
};
