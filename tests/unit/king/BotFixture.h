// Deals a position for the bot: seat 0 (the local player) is to act; the trick's cards go from
// their players' hands to the table in one update, as the server shows them, so they have owners.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "KingFixture.h"
#include "king/ai/BotAlgorithm.h"

namespace kingtest {

struct Deal {
    std::int32_t contract = 1;
    const char* trump = "SPADE";
    std::array<const char*, 4> hands{"", "", "", ""};
    std::vector<std::pair<int, const char*>> trick;  // (seat, card) in play order
    std::array<const char*, 4> won{"", "", "", ""};
    bool heartLeadAllowed = false;
};

inline Deal D(std::int32_t contract, std::array<const char*, 4> hands,
              std::vector<std::pair<int, const char*>> trick = {},
              std::array<const char*, 4> won = {"", "", "", ""}, bool hearts = false,
              const char* trump = "SPADE") {
    Deal d;
    d.contract = contract;
    d.hands = hands;
    d.trick = std::move(trick);
    d.won = won;
    d.heartLeadAllowed = hearts;
    d.trump = trump;
    return d;
}

class BotFixture : public KingFixture {
protected:
    void deal(const Deal& d) {
        table = Table();
        table.setContract(d.contract);
        table.trump = d.trump;
        table.heartLeadAllowed = d.heartLeadAllowed;
        for (int i = 0; i < 4; ++i) {
            table.hand(i, d.hands[i] ? d.hands[i] : "");
            table.won(i, d.won[i] ? d.won[i] : "");
        }
        for (const auto& [seatIndex, name] : d.trick) table.add(name, table.seats[seatIndex].handId);
        table.seats[0].isActive = true;
        init();
        if (d.trick.empty()) return;
        for (const auto& [seatIndex, name] : d.trick) table.move(table.idOf(name), table.playId);
        update();
    }
    BotAlgorithm& algorithm() { return model->kingBot->algorithm(model->contract); }
};

}  // namespace kingtest
