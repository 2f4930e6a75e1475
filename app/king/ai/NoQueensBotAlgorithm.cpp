/*
 * Plays the no-queens contract much like the no-boys one, with the danger line moved up to the
 * queen and an early phase that lasts while more than 8 tricks remain. In that phase ratioLead
 * picks the suit and selectCard steps in when none qualifies; later selectCard decides, with
 * isQueen passed along.
 */
#include "king/ai/NoQueensBotAlgorithm.h"

#include "king/ai/NoBoysBotAlgorithm.h"
#include "king/constants/C_CardSuit.h"
#include "king/constants/C_CardVal.h"
#include "king/models/KingModel.h"

namespace {
constexpr std::string_view kQueenAndAbove[] = {C_CardVal::_Q, C_CardVal::_K, C_CardVal::_A};

bool isQueen(const CardModel& c) {
    return c.value == C_CardVal::_Q;
}
}  // namespace

double NoQueensBotAlgorithm::evaluateContract() {
    // Three cards topped by a jack use LOW_SUIT here and add 20; in no boys they use HIGH_SUIT and
    // cost 40.
    return honourRating(C_CardVal::_Q, NoBoysBotAlgorithm::LOW_SUIT, NoBoysBotAlgorithm::HIGH_SUIT);
}

CardModel* NoQueensBotAlgorithm::selectTrickLeadCard() {
    if (!_me) return nullptr;
    if (CardModel* force = getForceTrickCard()) return force;
    if (_tricksRemaining > 8) {
        // A suit is safe to lead from once its queen is gone, or when I could not be the one to
        // win it above a queen.
        CardModel* c = ratioLead(C_CardSuit::SUITS, [this](std::string_view suit) {
            return _model.cardHasBeenPlayed(C_CardVal::_Q, suit) ||
                   !cardsContainValues(myCards(suit), kQueenAndAbove);
        });
        if (c) return c;
        return _model.selectCard(C_CardSuit::SUITS, *_me, CardModel::lowToHighCmpFn);
    }
    return _model.selectCard(C_CardSuit::SUITS, *_me, CardModel::lowToHighCmpFn, isQueen);
}

CardModel* NoQueensBotAlgorithm::onTrickSuitNotOwned() {
    return _me ? _model.selectCard(C_CardSuit::SUITS, *_me, CardModel::highToLowCmpFn) : nullptr;
}

CardModel* NoQueensBotAlgorithm::respondToSuit() {
    return noBoysNoGirlsResponse();
}
