// The request for a coin (or experience) flight from a display object to the lobby's counter.
#pragma once

#include <memory>
#include <string>

#include "di/Event.h"

namespace display {
class DisplayObject;
}

class ParticleEvent : public di::Event {
  public:
    static constexpr const char* ANIMATE = "ANIMATE";

    ParticleEvent(std::string type, std::shared_ptr<display::DisplayObject> source, std::string particleType)
        : di::Event(std::move(type)), source(std::move(source)), particleType(std::move(particleType)) {}

    // The object the particles fly from.
    std::shared_ptr<display::DisplayObject> source;
    // The particle's texture id: "coin" or "xpIcon".
    std::string particleType;
};
