/*
 * Plays the no-tricks contract by asking for low cards to lead and high cards to discard, and by
 * ducking as high as it can when following.
 */
#include "king/ai/NoTricksBotAlgorithm.h"

#include "king/constants/C_CardSuit.h"
#include "king/models/KingModel.h"

double NoTricksBotAlgorithm::evaluateContract() {
    return lowCardRating();
}

CardModel* NoTricksBotAlgorithm::selectTrickLeadCard() {
    return _me ? _model.selectCard(C_CardSuit::SUITS, *_me, CardModel::lowToHighCmpFn) : nullptr;
}

CardModel* NoTricksBotAlgorithm::onTrickSuitNotOwned() {
    return _me ? _model.selectCard(C_CardSuit::SUITS, *_me, CardModel::highToLowCmpFn) : nullptr;
}

CardModel* NoTricksBotAlgorithm::respondToSuit() {
    CardList mine = myCardsSorted(_trickSuit, CardModel::lowToHighCmpFn);
    if (mine.empty()) return nullptr;
    // The list runs low to high and is walked backwards, so the first hit is my highest card that
    // still loses: holding 4, 7 and J against a 9, the 7 goes.
    if (_winningCard)
        for (auto it = mine.rbegin(); it != mine.rend(); ++it)
            if ((*it)->isSmallerThan(*_winningCard)) return *it;
    // Every card goes over: the trick is lost anyway when nobody follows, so shed the highest.
    return _playersAfterMe.empty() ? mine.back() : mine.front();
}
