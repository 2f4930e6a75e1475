/*
 * Rates the no-king contract by the number of hearts held with the king, and picks cards for it. A
 * lead tries the forced card, then a hand of hearts only, then a heart if allowed, and only
 * otherwise a side suit. Following uses the response shared with the no-boys and no-queens bots.
 */
#include "king/ai/NoKingBotAlgorithm.h"

#include "king/constants/C_CardSuit.h"
#include "king/constants/C_CardVal.h"
#include "king/models/KingModel.h"

namespace {
bool isQueen(const CardModel& c) {
    return c.value == C_CardVal::_Q;
}
}  // namespace

double NoKingBotAlgorithm::evaluateContract() {
    std::int32_t v = 0;
    // Without the king v stays 0. A lone king gives -100 and six hearts with it give 50, before
    // the modifier and fraction.
    if (holdsCard(C_CardVal::_K, C_CardSuit::HEART))
        v = tableValue(KING_TABLE, myCards(C_CardSuit::HEART).size());
    return 10.0 * v + negativeContractModifier() + randomFactor();
}

CardModel* NoKingBotAlgorithm::selectTrickLeadCard() {
    if (!_me) return nullptr;
    if (CardModel* force = getForceTrickCard()) return force;
    CardList hearts = myCards(C_CardSuit::HEART);
    if (!hearts.empty() && hearts.size() == _me->hand->cards.size()) return getSafeCard(hearts);
    // Decides alone once hearts may be led: null here skips the side suits below and leaves the
    // card to getPlayCard's fallback.
    if (_model.heartLeadAllowed) {
        // Leading a heart only pays when it cannot draw the king onto my own trick.
        CardModel* top = highestOf(hearts);
        if (!top || holdsCard(C_CardVal::_K, C_CardSuit::HEART) || top->value == C_CardVal::_A)
            return nullptr;
        return top;
    }
    if (_tricksRemaining > 8) {
        if (CardModel* c = ratioLead(C_CardSuit::NON_HEARTS, [](std::string_view) { return true; })) return c;
        return _model.selectCard(C_CardSuit::NON_HEARTS, *_me, CardModel::lowToHighCmpFn);
    }
    return _model.selectCard(C_CardSuit::NON_HEARTS, *_me, CardModel::lowToHighCmpFn, isQueen);
}

CardModel* NoKingBotAlgorithm::onTrickSuitNotOwned() {
    return _me ? _model.selectCard(C_CardSuit::SUITS, *_me, CardModel::highToLowCmpFn) : nullptr;
}

CardModel* NoKingBotAlgorithm::respondToSuit() {
    return noBoysNoGirlsResponse();
}
