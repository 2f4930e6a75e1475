/*
 * Plays the no-last-two contract around the threshold _tricksRemaining > 2, which turns selectCard
 * from high-to-low to low-to-high for leads and switches responses to ducking. A lead first tries
 * a suit scan that does not depend on it.
 */
#include "king/ai/NoLastTwoBotAlgorithm.h"

#include "king/constants/C_CardSuit.h"
#include "king/models/KingModel.h"

double NoLastTwoBotAlgorithm::evaluateContract() {
    return lowCardRating();
}

CardModel* NoLastTwoBotAlgorithm::selectTrickLeadCard() {
    if (!_me) return nullptr;
    for (std::string_view suit : C_CardSuit::SUITS) {
        CardList mine = myCards(suit);
        if (mine.empty()) continue;
        // Takes the first suit in SUITS order where the other hands average at least my length: 2
        // cards pass with 6 out (2 >= 2), not with 5.
        if (static_cast<double>(cardsOut(suit).size()) / 3.0 >= static_cast<double>(mine.size()))
            return highestOf(mine);
    }
    return _model.selectCard(C_CardSuit::SUITS, *_me,
                             _tricksRemaining > 2 ? CardModel::highToLowCmpFn : CardModel::lowToHighCmpFn);
}

CardModel* NoLastTwoBotAlgorithm::onTrickSuitNotOwned() {
    return _me ? _model.selectCard(C_CardSuit::SUITS, *_me, CardModel::highToLowCmpFn) : nullptr;
}

CardModel* NoLastTwoBotAlgorithm::respondToSuit() {
    if (!_me) return nullptr;
    if (_tricksRemaining > 2) {
        const std::string_view led[] = {_trickSuit};
        return _model.selectCard(led, *_me, CardModel::highToLowCmpFn);
    }
    return getBiggestNonWinningCard(_trickSuit);
}
