// Plays a seeded deal locally, the server's part done by hand: the active seat's legal cards are
// marked (follow suit when able), the bot of the model chooses for every seat, and each card and
// each swept trick goes to the model as a new snapshot, as the server would send it.
#pragma once

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "KingTable.h"
#include "king/ai/KingBot.h"
#include "king/constants/C_CardVal.h"
#include "king/constants/C_King.h"
#include "king/models/KingModel.h"

namespace kingtest {

class LocalGame {
public:
    // Every seat is a bot seat so the model's bot acts for whichever seat is on turn.
    LocalGame(KingModel& model, unsigned seed, std::int32_t contract, const std::string& trump = "HEART")
        : model_(model) {
        table.setContract(contract);
        table.trump = trump;
        std::vector<std::string> deck;
        for (const char* s : {"C", "D", "H", "S"})
            for (const char* v : {"2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K", "A"})
                deck.push_back(std::string(v) + s);
        std::mt19937 rng(seed);
        std::shuffle(deck.begin(), deck.end(), rng);
        for (int i = 0; i < 52; ++i) table.add(deck[static_cast<std::size_t>(i)], table.seats[i % 4].handId);
        for (auto& s : table.seats) s.isBot = true;
        markAllowed();
        model_.fromServerObject(table.snapshot());
    }

    // One card by the seat on turn; false when the bot gives none or one it may not play.
    bool step() {
        CardModel* card = model_.kingBot->getPlayCard();
        if (!card || !table.card(card->objId).canBePlayed) return false;
        table.move(card->objId, table.playId);
        if (table.inZone(table.playId).size() == 4) {
            leader_ = trickWinner();
            for (auto id : table.inZone(table.playId)) table.move(id, table.seats[leader_].trickId);
            active_ = leader_;
        } else {
            active_ = (active_ + 1) % 4;
        }
        ++played_;
        markAllowed();
        model_.updateFrom(table.snapshot());
        return true;
    }
    int played() const { return played_; }

    Table table;

private:
    void markAllowed() {
        const auto play = table.inZone(table.playId);
        const std::string led = play.empty() ? "" : table.card(play.front()).suit;
        bool canFollow = false;
        for (auto& c : table.cards)
            if (c.zone == table.seats[active_].handId && c.suit == led) canFollow = true;
        for (auto& c : table.cards)
            c.canBePlayed = c.zone == table.seats[active_].handId && (!canFollow || c.suit == led);
        for (int i = 0; i < 4; ++i) table.seats[i].isActive = i == active_;
    }

    int trickWinner() {
        const auto play = table.inZone(table.playId);
        std::size_t best = 0;
        for (std::size_t i = 1; i < play.size(); ++i) {
            const TCard& b = table.card(play[best]);
            const TCard& c = table.card(play[i]);
            const bool trumps =
                table.contract == C_King::TRUMP && c.suit == table.trump && b.suit != table.trump;
            if (trumps || (c.suit == b.suit && C_CardVal::ordinal(c.value) > C_CardVal::ordinal(b.value)))
                best = i;
        }
        return (leader_ + static_cast<int>(best)) % 4;
    }

    KingModel& model_;
    int leader_ = 0;
    int active_ = 0;
    int played_ = 0;
};

}  // namespace kingtest
