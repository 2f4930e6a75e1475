// The controllers registered when the container is built, in registration order. The layout
// service takes the stage's size, which exists by then.
#pragma once

#include <vector>

#include "di/ServiceContainer.h"

struct ControllersProvider {
    static std::vector<di::ServiceEntry> services(double stageWidth, double stageHeight);
};
