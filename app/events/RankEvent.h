// The rankings' news on the bus, between the controller, the mediator and the window.
#pragma once

#include <any>
#include <string>

#include "di/Event.h"

// Shares the event base with the other event classes, so the type text is what separates rankings
// news from other events.
class RankEvent : public di::Event {
public:
    static constexpr const char* INITIAL_RANKINGS_LOADED = "INITIAL_RANKINGS_LOADED";
    static constexpr const char* RANKINGS_UPDATED = "RANKINGS_UPDATED";
    static constexpr const char* RANK_LOADING_STARTED = "RANK_LOADING_STARTED";
    static constexpr const char* RANKING_FILTER_TYPE_CHANGE = "RANKING_FILTER_TYPE_CHANGE";
    static constexpr const char* RANKING_FILTER_SORT_CHANGE = "RANKING_FILTER_SORT_CHANGE";
    static constexpr const char* PLAYER_RANK_LOADED = "PLAYER_RANK_LOADED";
    static constexpr const char* UPDATE_NAME_FILTER = "UPDATE_NAME_FILTER";
    static constexpr const char* SHOW_RANKING_WINDOW = "SHOW_RANKING_WINDOW";

    // `data` stays an empty std::any when omitted; a listener should check has_value() or use the
    // pointer form of any_cast, which returns null on a mismatch.
    explicit RankEvent(std::string type, std::any data = {})
        : di::Event(std::move(type), false, std::move(data)) {}
};
