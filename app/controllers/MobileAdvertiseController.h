// Rewarded video adverts through the device's advert network.
#pragma once

#include "controllers/AdvertiseController.h"

class MobileAdvertiseController : public AdvertiseController {
  public:
    void activateVideoAds() override { videoAdsActive = true; }
    bool videoAdsActive = false;
};
