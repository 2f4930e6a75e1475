// A card entering or leaving a zone, changing its playability, or asked to be played. Never bubbles.
#pragma once

#include <memory>
#include <string>

#include "di/Event.h"

class CardModel;

class CardEvent : public di::Event {
public:
    static constexpr const char* ADDED_TO_ZONE = "ADDED_TO_ZONE";
    static constexpr const char* REMOVED_FROM_ZONE = "REMOVED_FROM_ZONE";
    static constexpr const char* PLAY_CARD_REQ = "PLAY_CARD_REQ";
    // Same string as KingEvent's, but raised on a card, never on the game model.
    static constexpr const char* MODEL_UPDATE = "MODEL_UPDATE";

    CardEvent(std::string type, std::shared_ptr<CardModel> card)
        : di::Event(std::move(type)), card(std::move(card)) {}

    std::shared_ptr<CardModel> card;
};
