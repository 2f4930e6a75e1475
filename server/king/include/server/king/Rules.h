// The play rules of King as pure functions: which cards may be played, who wins a trick and what
// a trick costs. The match engine and the bots both go through these, so they never disagree.
#pragma once

#include <optional>
#include <vector>

#include "server/king/Cards.h"

namespace server::king {

// One card of the current trick and the seat that played it.
struct TrickCard {
    int seat = 0;
    Card card;
    bool operator==(const TrickCard&) const = default;
};

// What a legal-play decision depends on besides the hand and the trick.
struct PlayContext {
    Contract contract = Contract::Trump;
    Suit trump = Suit::Club;
    bool trumpPlayed = false;  // a trump has been played in this game
    bool heartPlayed = false;  // a heart has been played in this game
};

// Whether hearts may be led in the game right now (true where the contract does not restrict it).
bool heartLeadAllowed(const PlayContext& ctx);

// The cards of the hand that may be played to the trick, in hand order.
std::vector<Card> legalPlays(const Hand& hand, const std::vector<TrickCard>& trick, const PlayContext& ctx);
bool isLegalPlay(const Hand& hand, const std::vector<TrickCard>& trick, const PlayContext& ctx,
                 const Card& card);

// Index into `trick` of the card that wins it so far; nullopt for an empty trick.
std::optional<std::size_t> winningIndex(const std::vector<TrickCard>& trick, const PlayContext& ctx);

// Points a seat scores for taking this trick; `trickNumber` counts from 0 to 12.
int trickScore(Contract contract, const std::vector<TrickCard>& trick, int trickNumber);

}  // namespace server::king
