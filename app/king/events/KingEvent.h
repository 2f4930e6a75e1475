// News of the King game: the model's updates, the server's refusal of a card and the contract
// choices (data: the contract id as int, or the trump suit's name as std::string). Never bubbles.
#pragma once

#include <any>
#include <string>

#include "di/Event.h"

class KingEvent : public di::Event {
public:
    static constexpr const char* MODEL_INIT = "MODEL_INIT";
    static constexpr const char* MODEL_UPDATE = "MODEL_UPDATE";
    static constexpr const char* PLAY_CARD_ERROR = "PLAY_CARD_ERROR";
    static constexpr const char* NEGATIVE_CONTRACT_SELECTED = "CONTRACT_SELECTED";
    static constexpr const char* TRUMP_SELECTED = "TRUMP_SELECTED";

    explicit KingEvent(std::string type, std::any data = {})
        : di::Event(std::move(type), false, std::move(data)) {}
};
