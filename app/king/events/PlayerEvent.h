// Raised on a seat after every applied update, whether or not anything changed. Never bubbles.
#pragma once

#include <string>

#include "di/Event.h"

class KingPlayerModel;

class PlayerEvent : public di::Event {
public:
    static constexpr const char* UPDATED = "UPDATED";

    PlayerEvent(std::string type, KingPlayerModel* player) : di::Event(std::move(type)), player(player) {}

    // The seat the event was raised on; valid while the event runs.
    KingPlayerModel* player;
};
