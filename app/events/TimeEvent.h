// Raised by the one-second timer on the bus and by countdowns on themselves. Never bubbles.
#pragma once

#include <string>

#include "di/Event.h"

class TimeEvent : public di::Event {
  public:
    static constexpr const char* TICK = "TICK";
    static constexpr const char* COMPLETE = "COMPLETE";
    static constexpr const char* RESET = "RESET";

    explicit TimeEvent(std::string type) : di::Event(std::move(type)) {}
};
