#include "king/ai/NoBoysBotAlgorithm.h"

#include "king/constants/C_CardSuit.h"
#include "king/constants/C_CardVal.h"
#include "king/models/KingModel.h"

namespace {
// Queens and aces count too, since they can capture a jack or king.
constexpr std::string_view kHonours[] = {C_CardVal::_J, C_CardVal::_Q, C_CardVal::_K, C_CardVal::_A};

bool isBoy(const CardModel& c) {
    return c.value == C_CardVal::_J || c.value == C_CardVal::_K;
}
}  // namespace

// A lone card below the jack adds 4 * 10 = 40; a lone jack or higher takes off 80.
double NoBoysBotAlgorithm::evaluateContract() {
    return honourRating(C_CardVal::_J, LOW_SUIT, HIGH_SUIT);
}

CardModel* NoBoysBotAlgorithm::selectTrickLeadCard() {
    if (!_me) return nullptr;
    if (CardModel* force = getForceTrickCard()) return force;
    if (_tricksRemaining > 7) {
        CardModel* c = ratioLead(C_CardSuit::SUITS, [this](std::string_view suit) {
            return !cardsContainValues(myCards(suit), kHonours);
        });
        if (c) return c;
        return _model.selectCard(C_CardSuit::SUITS, *_me, CardModel::lowToHighCmpFn);
    }
    return _model.selectCard(C_CardSuit::SUITS, *_me, CardModel::lowToHighCmpFn, isBoy);
}

CardModel* NoBoysBotAlgorithm::onTrickSuitNotOwned() {
    return _me ? _model.selectCard(C_CardSuit::SUITS, *_me, CardModel::highToLowCmpFn) : nullptr;
}

CardModel* NoBoysBotAlgorithm::respondToSuit() {
    return noBoysNoGirlsResponse();
}
