/*
 * Rates the no-hearts contract and picks its cards from the fields commonAnalysis fills in, so
 * that call has to come first. Leads and responses both weigh my length in a suit against the
 * cards out. Where a rule returns null, KingBot::getPlayCard falls back to a random allowed card.
 */
#include "king/ai/HeartsBotAlgorithm.h"

#include <algorithm>

#include "king/constants/C_CardSuit.h"
#include "king/models/KingModel.h"

double HeartsBotAlgorithm::evaluateContract() {
    return lowCardRating();
}

CardModel* HeartsBotAlgorithm::selectTrickLeadCard() {
    if (!_me) return nullptr;
    CardList myHearts = myCardsSorted(C_CardSuit::HEART, CardModel::lowToHighCmpFn);
    CardList allHearts = _model.getUnplayedCards(C_CardSuit::HEART, true, _me);
    sortCards(allHearts, CardModel::lowToHighCmpFn);
    const std::size_t heartsOut = allHearts.size() - myHearts.size();

    std::size_t p = allHearts.size();
    for (std::size_t i = 0; i < allHearts.size(); ++i)
        if (isMine(*allHearts[i])) {
            p = i;
            break;
        }
    CardModel* candidate = nullptr;
    if (!myHearts.empty() && p < 3 &&
        static_cast<double>(heartsOut) / 3.0 < static_cast<double>(myHearts.size()))
        candidate = myHearts.front();

    // A hand of nothing but hearts has to lead one, whatever heartLeadAllowed says.
    if (!myHearts.empty() && myHearts.size() == _me->hand->cards.size()) return myHearts.front();
    if (_model.heartLeadAllowed && candidate) return candidate;

    CardList shortest;
    for (std::string_view suit : C_CardSuit::NON_HEARTS) {
        CardList mine = myCards(suit);
        if (!mine.empty() && (shortest.empty() || mine.size() < shortest.size())) shortest = std::move(mine);
    }
    if (shortest.empty()) return nullptr;
    const auto d = static_cast<std::int64_t>(cardsOut(shortest.front()->suit).size()) -
                   static_cast<std::int64_t>(shortest.size());
    return d > 4 ? highestOf(shortest) : lowestOf(shortest);
}

CardModel* HeartsBotAlgorithm::onTrickSuitNotOwned() {
    if (!_me) return nullptr;
    if (CardModel* top = highestOf(myCards(C_CardSuit::HEART))) return top;
    return _model.selectCard(C_CardSuit::NON_HEARTS, *_me, CardModel::highToLowCmpFn);
}

CardModel* HeartsBotAlgorithm::respondToSuit() {
    CardList mine = myCardsSorted(_trickSuit, CardModel::highToLowCmpFn);
    CardModel* top = mine.empty() ? nullptr : mine.front();
    CardModel* b = getBiggestNonWinningCard(_trickSuit);
    if (_trickPenalty > 0) return b;
    if (_playersAfterMe.empty() || !ownPenaltyCards(_playersAfterMe)) return top;
    if (!ownSuit(_playersAfterMe, _trickSuit, mine)) return b;
    const auto d =
        static_cast<std::int64_t>(cardsOut(_trickSuit).size()) - static_cast<std::int64_t>(mine.size());
    // With two seats behind me, 2 cards of mine and 6 out give 4 and play top; 5 out give 3 and
    // play b.
    if (_playersAfterMe.size() == 2) return d > 3 ? top : b;
    return d > 2 ? top : b;
}
