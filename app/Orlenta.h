// The entry object of the King build: it holds the build's settings (the root class, the splash
// pictures, the Facebook application id, the video-advert ids) and registers with the push service.
#pragma once

#include "views/BaseMobile.h"

class Orlenta : public BaseMobile {
  public:
    explicit Orlenta(NativeStage native);
};
