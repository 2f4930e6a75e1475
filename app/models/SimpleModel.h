// Base of the game-object models (cards, card zones, seats): made with new, never injected.
#pragma once

#include <cstdint>
#include <memory>

#include "di/EventDispatcher.h"

class BaseComponent;

class SimpleModel : public di::EventDispatcher {
  public:
    // The object id the server gives.
    std::int32_t objId = 0;
    // The component that shows the object, if any; the component outlives nothing it shows.
    std::weak_ptr<BaseComponent> component;

    // Takes over the values of a newer copy of this object; nothing to take in the base.
    virtual void compareTo(SimpleModel& /*newer*/) {}
};
