// The root of the King build: the application state for the zone "King", the analytics settings,
// the King packages, and the game controller and deeds model as extra services.
#pragma once

#include "views/BaseMain.h"

class KingMain : public BaseMain {
  public:
    KingMain();
};
