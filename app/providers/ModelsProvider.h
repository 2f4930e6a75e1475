// The models registered when the container is built, in registration order.
#pragma once

#include <vector>

#include "di/ServiceContainer.h"

struct ModelsProvider {
    static std::vector<di::ServiceEntry> services();
};
