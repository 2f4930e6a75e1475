/*
 * Rates hands for trump and plays to win tricks. With no trumps out, a lead looks for a certain
 * trick, then a long suit to develop, then a safe card; otherwise it draws trumps if it holds
 * enough of them, or develops a side suit. The helpers that rank cards expect lists sorted high to
 * low, so callers sort first.
 */
#include "king/ai/TrumpBotAlgorithm.h"

#include <limits>

#include "king/ai/KingBot.h"
#include "king/constants/C_CardSuit.h"
#include "king/constants/C_CardVal.h"
#include "king/models/KingModel.h"

// As a side effect this stores the best suit in the bot's trumpToSelect; on a tie the earlier suit
// in SUITS stays.
double TrumpBotAlgorithm::evaluateContract() {
    bool found = false;
    std::int32_t best = 0;
    for (std::string_view suit : C_CardSuit::SUITS) {
        CardList mine = myCards(suit);
        std::int32_t v = tableValue(LENGTH_VALUES, mine.size());
        for (const CardModel* c : mine) v += c->hcpValue();
        if (!found || v > best) {
            found = true;
            best = v;
            _bot.trumpToSelect = std::string(suit);
        }
    }
    return 10.0 * best + trumpContractModifier();
}

// 1-based: with the ace out and the king mine the result is 2. With no card of mine it is the
// list's size, so 0 for an empty list.
std::size_t TrumpBotAlgorithm::getRankOfTopCard(const CardList& unplayed) const {
    for (std::size_t i = 0; i < unplayed.size(); ++i)
        if (isMine(*unplayed[i])) return i + 1;
    return unplayed.size();
}

CardModel* TrumpBotAlgorithm::selectLeadValue(const CardList& unplayed, const CardList& mine) const {
    if (!unplayed.empty() && isMine(*unplayed.front())) return unplayed.front();
    // Finds my highest two neighbours in the unplayed order and leads the upper one: with the ace
    // out and K Q mine, the king goes, and the queen is high once the ace has fallen.
    int run = 0;
    for (std::size_t i = 0; i < unplayed.size(); ++i) {
        run = isMine(*unplayed[i]) ? run + 1 : 0;
        if (run == 2) return unplayed[i - 1];
    }
    if (mine.size() > 2)
        for (CardModel* c : mine)
            if (c->isSmallerThanValue(C_CardVal::_10)) return c;
    return mine.empty() ? nullptr : mine.back();
}

CardModel* TrumpBotAlgorithm::findCertainTrick() const {
    for (std::string_view suit : C_CardSuit::SUITS) {
        if (suit == _model.trump) continue;
        CardList mine = myCardsSorted(suit, CardModel::highToLowCmpFn);
        if (mine.empty()) continue;
        CardList out = cardsOut(suit);
        if (out.empty()) return mine.front();
        const CardModel* highestOut = highestOf(out);
        std::size_t above = 0;
        for (const CardModel* c : mine)
            if (highestOut->isSmallerThan(*c)) ++above;
        // Relies on no trumps being out, as its caller ensures. A K against two lower cards pass
        // (2 >= 2) and lead the ace; against three they do not.
        if (above >= out.size()) return mine.front();
    }
    return nullptr;
}

CardModel* TrumpBotAlgorithm::developLongSuit() const {
    CardModel* candidate = nullptr;
    for (std::string_view suit : C_CardSuit::SUITS) {
        if (suit == _model.trump) continue;
        CardList mine = myCardsSorted(suit, CardModel::highToLowCmpFn);
        if (mine.empty()) continue;
        const std::uint32_t holders = _model.opponentsOwningSuit(suit, _me);
        if (holders == 0) continue;  // no finite ratio
        const double ratio = static_cast<double>(cardsOut(suit).size()) / holders;
        CardList all = _model.getUnplayedCards(suit, true, _me);
        sortCards(all, CardModel::highToLowCmpFn);
        if (ratio + 1 < static_cast<double>(mine.size()) && getRankOfTopCard(all) <= 3)
            candidate = selectLeadValue(all, mine);
    }
    return candidate;
}

CardModel* TrumpBotAlgorithm::findSafeCard() const {
    CardModel* candidate = nullptr;
    for (std::string_view suit : C_CardSuit::SUITS) {
        if (suit == _model.trump) continue;
        CardList mine = myCardsSorted(suit, CardModel::highToLowCmpFn);
        if (mine.empty()) continue;
        CardList all = _model.getUnplayedCards(suit, true, _me);
        sortCards(all, CardModel::highToLowCmpFn);
        // Rank 1 offers my top card; rank 2 with three cards offers the lowest and keeps the
        // higher ones. The last matching suit wins.
        const std::size_t rank = getRankOfTopCard(all);
        if (rank == 1)
            candidate = mine.front();
        else if (rank < mine.size())
            candidate = mine.back();
    }
    return candidate;
}

CardModel* TrumpBotAlgorithm::selectTrickLeadCard() {
    if (!_me) return nullptr;
    const std::size_t trumpsOut = cardsOut(_model.trump).size();
    if (trumpsOut == 0) {
        if (CardModel* c = findCertainTrick()) return c;
        if (CardModel* c = developLongSuit()) return c;
        return findSafeCard();
    }
    CardList myTrumps = myCardsSorted(_model.trump, CardModel::highToLowCmpFn);
    const std::uint32_t holders = _model.opponentsOwningSuit(_model.trump, _me);
    // holders > 0 guards the division. 6 trumps out over 3 seats average 2, so drawing them takes
    // at least 4 of mine.
    if (holders > 0 && static_cast<double>(trumpsOut) / holders + 1 < static_cast<double>(myTrumps.size())) {
        CardList all = _model.getUnplayedCards(_model.trump, true, _me);
        sortCards(all, CardModel::highToLowCmpFn);
        return selectLeadValue(all, myTrumps);
    }
    return developLongSuit();
}

CardModel* TrumpBotAlgorithm::onTrickSuitNotOwned() {
    return nullptr;
}

CardModel* TrumpBotAlgorithm::respondToSuit() {
    CardList mine = myCardsSorted(_trickSuit, CardModel::highToLowCmpFn);
    CardList all = _model.getUnplayedCards(_trickSuit, true, _me);
    sortCards(all, CardModel::highToLowCmpFn);
    const bool suitAfter = ownSuit(_playersAfterMe, _trickSuit, mine);
    const bool trumpsAfter = ownSuit(_playersAfterMe, _model.trump, myCards(_model.trump));
    if (_playersAfterMe.empty() || (!suitAfter && !trumpsAfter)) return getSmallestWinningCard(mine);
    // Rank 1 covers only unplayed cards, so the card already winning the trick is compared
    // separately.
    if (!mine.empty() && getRankOfTopCard(all) == 1 && _winningCard &&
        _winningCard->isSmallerThan(*mine.front()))
        return mine.front();
    return getSmallestWinningCard(mine);
}
