// The one application-state object: the zone, the tier tables, the local player and the flags
// that tell how far start-up and login have come.
#pragma once

#include <string>

#include "di/EventDispatcher.h"
#include "di/Injectable.h"

class AppModel : public di::EventDispatcher, public di::Injectable {
  public:
    AppModel(std::string zoneName, std::string gameUrl)
        : zoneName(std::move(zoneName)), gameUrl(std::move(gameUrl)) {}

    std::string zoneName;
    // The product's Facebook canvas-page address.
    std::string gameUrl;
    bool assetsLoaded = false;
    bool serverConfigLoaded = false;
};
