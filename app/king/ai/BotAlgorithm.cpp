/*
 * Gives a card-playing bot its picture of the current trick, plus helpers that choose a card or
 * rate a contract. `commonAnalysis` comes first in a decision: it stores the active player, the
 * winning card, the penalty so far and the seats before and after, and the other methods read that
 * state. Card pickers return raw pointers to cards owned by the model, or null when there is no
 * candidate. The ratings add a small random part to weighted counts of the hand.
 */
#include "king/ai/BotAlgorithm.h"

#include <algorithm>
#include <limits>

#include "king/ai/KingBot.h"
#include "king/constants/C_CardSuit.h"
#include "king/constants/C_CardVal.h"
#include "king/constants/C_King.h"
#include "king/models/KingModel.h"

void BotAlgorithm::commonAnalysis() {
    _me = _bot.getActiveBot();
    _trickPenalty = 0;
    _playersBeforeMe.clear();
    _playersAfterMe.clear();
    _winningCard = nullptr;

    const auto& trick = _model.play->cards;
    if (!trick.empty()) {
        _trickLeadingCard = trick.front();
        _trickSuit = _trickLeadingCard->suit;
    }
    const bool trumpContract = _model.contract == C_King::TRUMP;
    for (const auto& held : trick) {
        CardModel* card = held.get();
        // A card read into the trick by a first snapshot has no owner: nothing to infer from it.
        if (KingPlayerModel* owner = card->owner) {
            // A player who does not follow suit has none of it left. If the card thrown also
            // carries no penalty, he is taken to hold no penalty cards at all, which
            // `ownPenaltyCards` later relies on.
            if (card->suit != _trickSuit) {
                owner->removeOwnedSuit(_trickSuit);
                if (card->penalty == 0) owner->hasPenaltyCards = false;
            }
            _playersBeforeMe.push_back(owner);
        }
        _trickPenalty += card->penalty;
        // The first card leads until it is beaten by a higher card of the winning suit or, in the
        // trump contract, by a trump on a non-trump. A high card of another suit changes nothing.
        if (!_winningCard) {
            _winningCard = card;
        } else if ((trumpContract && card->suit == _model.trump && _winningCard->suit != _model.trump) ||
                   (card->suit == _winningCard->suit && _winningCard->isSmallerThan(*card))) {
            _winningCard = card;
        }
    }

    // Starts at the maximum so that the first hand replaces it. The shortest hand counts: with
    // hands of 5, 5, 4 and 4 cards during a trick, 4 tricks remain after it.
    _tricksRemaining = std::numeric_limits<std::size_t>::max();
    for (const auto& seat : _model.players)
        _tricksRemaining = std::min(_tricksRemaining, seat->hand->cards.size());
    if (_model.players.empty()) _tricksRemaining = 0;

    // Whoever is neither me nor already in the trick still has to play. The list follows the
    // model's seat order, not the order of play.
    for (const auto& seat : _model.players) {
        KingPlayerModel* s = seat.get();
        if (s == _me) continue;
        if (std::find(_playersBeforeMe.begin(), _playersBeforeMe.end(), s) != _playersBeforeMe.end())
            continue;
        _playersAfterMe.push_back(s);
    }
}

std::int32_t BotAlgorithm::contractsRemaining() const {
    return _me ? _me->negativeGamesRemaining + _me->trumpGamesRemaining : 0;
}

double BotAlgorithm::randomFactor() const {
    const double r = _model.random();
    // Keeps the result in [0, 1), so it acts as a tie-break between ratings. A value out of range,
    // or NaN, which fails both comparisons, becomes 0.
    return r >= 0.0 && r < 1.0 ? r : 0.0;
}

bool BotAlgorithm::isMine(const CardModel& card) const {
    return _me && card.zone == _me->hand.get();
}

CardList BotAlgorithm::myCards(std::string_view suit) const {
    return _me ? KingModel::getPlayerHandCards(*_me, suit) : CardList{};
}

CardList BotAlgorithm::myCardsSorted(std::string_view suit, CardModel::CmpFn cmp) const {
    // Sorts a copy of the list, so the order of the hand itself is untouched.
    CardList cards = myCards(suit);
    sortCards(cards, cmp);
    return cards;
}

CardList BotAlgorithm::cardsOut(std::string_view suit) const {
    return _model.getUnplayedCards(suit, false, _me);
}

bool BotAlgorithm::holdsCard(std::string_view value, std::string_view suit) const {
    if (!_me) return false;
    return std::any_of(_me->hand->cards.begin(), _me->hand->cards.end(),
                       [&](const auto& c) { return c->suit == suit && c->value == value; });
}

// The flag means "may still hold": it is lowered by evidence from the tricks in `commonAnalysis`.
// An empty list of seats gives false.
bool BotAlgorithm::ownPenaltyCards(const Seats& seats) {
    return std::any_of(seats.begin(), seats.end(),
                       [](const KingPlayerModel* s) { return s->hasPenaltyCards; });
}

bool BotAlgorithm::cardsContainValues(const CardList& cards, std::span<const std::string_view> values) {
    return std::any_of(cards.begin(), cards.end(), [&](const CardModel* c) {
        return std::find(values.begin(), values.end(), c->value) != values.end();
    });
}

// Reorders the caller's list from high to low. If all the cards carry a penalty it returns the
// highest one, and null only for an empty list.
CardModel* BotAlgorithm::getHighestCardWithoutPenalty(CardList& cards) {
    sortCards(cards, CardModel::highToLowCmpFn);
    for (CardModel* c : cards)
        if (c->penalty == 0) return c;
    return cards.empty() ? nullptr : cards.front();
}

// Expects `myCards` sorted high to low and walks it from the low end. Against a winning 9, the
// hand K, 10, 7 gives the 10. If nothing beats the winner, the lowest card is returned.
CardModel* BotAlgorithm::getSmallestWinningCard(const CardList& myCards) const {
    if (myCards.empty()) return nullptr;
    for (auto it = myCards.rbegin(); it != myCards.rend(); ++it)
        if (_winningCard && _winningCard->isSmallerThan(**it)) return *it;
    return myCards.back();
}

CardModel* BotAlgorithm::getBiggestNonWinningCard(std::string_view suit) const {
    CardList mine = myCardsSorted(suit, CardModel::lowToHighCmpFn);
    if (_winningCard)
        for (auto it = mine.rbegin(); it != mine.rend(); ++it)
            if ((*it)->isSmallerThan(*_winningCard)) return *it;

    // Nothing stays under: my highest penalty-free card among the k lowest still in the hands,
    // k being the seats still to play, since each of them may have to go over it.
    CardList all = _model.getUnplayedCards(suit, true, _me);
    sortCards(all, CardModel::lowToHighCmpFn);
    CardModel* candidate = nullptr;
    // Later hits overwrite earlier ones, so the highest qualifies. With two seats to come and 7,
    // 8, 9, K unplayed, of which 8 and K are mine, only 7 and 8 are examined and the 8 is chosen.
    for (std::size_t i = 0; i < all.size() && i < _playersAfterMe.size(); ++i)
        if (isMine(*all[i]) && all[i]->penalty == 0) candidate = all[i];
    if (candidate) return candidate;
    return getHighestCardWithoutPenalty(mine);
}

// Finds my highest penalty-free card below the lowest penalty card the others hold in the trick
// suit. If J and K are such cards, A, 10, 8 gives the 10. It sorts the caller's list, and returns
// null when no card fits, so callers need a fallback.
CardModel* BotAlgorithm::getSafeCard(CardList& cards) const {
    sortCards(cards, CardModel::highToLowCmpFn);
    if (cards.empty()) return nullptr;
    const CardModel* lowestDanger = nullptr;
    for (CardModel* c : cardsOut(_trickSuit))
        if (c->penalty != 0 && (!lowestDanger || c->isSmallerThan(*lowestDanger))) lowestDanger = c;
    if (!lowestDanger) {
        for (CardModel* c : cards)
            if (c->penalty == 0) return c;
        return cards.front();
    }
    for (CardModel* c : cards)
        if (c->penalty == 0 && c->isSmallerThan(*lowestDanger)) return c;
    return nullptr;
}

bool BotAlgorithm::ownSuit(const Seats& seats, std::string_view suit, const CardList& myCards) const {
    // My cards plus the played ones make up the full suit, so nobody else can hold any. This works
    // only if `myCards` contains all my cards of that suit.
    if (myCards.size() + _model.getPlayedCards(suit).size() == C_CardVal::VALUES.size()) return false;
    return std::any_of(seats.begin(), seats.end(),
                       [&](const KingPlayerModel* s) { return s->mayOwnSuit(suit); });
}

CardModel* BotAlgorithm::getForceTrickCard() const {
    CardModel* candidate = nullptr;
    for (std::string_view suit : C_CardSuit::SUITS) {
        CardList mine = myCardsSorted(suit, CardModel::lowToHighCmpFn);
        if (mine.empty()) continue;
        CardList out = cardsOut(suit);
        // With one card of the suit left outside and my lowest below it, its holder must take the
        // trick when following. Holding 7 and Q against a lone 9 offers the 7. A later suit
        // replaces an earlier find.
        if (out.size() == 1 && mine.front()->isSmallerThan(*out.front())) candidate = mine.front();
    }
    return candidate;
}

CardModel* BotAlgorithm::noBoysNoGirlsResponse() const {
    CardModel* b = getBiggestNonWinningCard(_trickSuit);
    if (_trickPenalty > 0) return b;
    CardList mine = myCardsSorted(_trickSuit, CardModel::highToLowCmpFn);
    if (_playersAfterMe.empty()) return getHighestCardWithoutPenalty(mine);
    // Signed, because the subtraction below can go negative: 1 card out and 3 seats give -2, which
    // would wrap to a huge number if unsigned.
    const auto n = static_cast<std::int64_t>(cardsOut(_trickSuit).size());
    // Ducks when the seats after me may have to discard, or when few cards are left: 5 out and 3
    // seats leave 2, so it ducks, while 6 out leave 3 and it goes on to `getSafeCard`.
    if (!ownSuit(_playersAfterMe, _trickSuit, mine) ||
        n - static_cast<std::int64_t>(_playersAfterMe.size()) < 3)
        return b;
    if (CardModel* safe = getSafeCard(mine)) return safe;
    return getHighestCardWithoutPenalty(mine);
}

CardModel* BotAlgorithm::ratioLead(std::span<const std::string_view> suits,
                                   const std::function<bool(std::string_view)>& eligible) const {
    CardList best;
    double bestRatio = 0;
    for (std::string_view suit : suits) {
        CardList mine = myCards(suit);
        if (mine.empty() || !eligible(suit)) continue;
        const std::size_t out = cardsOut(suit).size();
        // Avoids a division by zero, and skips a suit that no other player could follow.
        if (out == 0) continue;
        const double ratio = static_cast<double>(mine.size()) / static_cast<double>(out);
        if (best.empty() || ratio < bestRatio) {
            best = std::move(mine);
            bestRatio = ratio;
        }
    }
    return highestOf(best);
}

// A single pass that leaves the list's order alone, unlike the sorting pickers. Null for an empty
// list.
CardModel* BotAlgorithm::highestOf(const CardList& cards) {
    CardModel* best = nullptr;
    for (CardModel* c : cards)
        if (!best || best->isSmallerThan(*c)) best = c;
    return best;
}

CardModel* BotAlgorithm::lowestOf(const CardList& cards) {
    CardModel* best = nullptr;
    for (CardModel* c : cards)
        if (!best || c->isSmallerThan(*best)) best = c;
    return best;
}

std::int32_t BotAlgorithm::tableValue(std::span<const std::int32_t> table, std::size_t n) {
    if (table.empty()) return 0;
    // Counts past the end use the last entry: for a table {3, 1, 0}, n = 5 reads the 0.
    return table[std::min(n, table.size() - 1)];
}

double BotAlgorithm::lowCardRating() const {
    std::int32_t n = 0;
    if (_me)
        for (const auto& c : _me->hand->cards)
            if (c->isSmallerThanValue(C_CardVal::_5)) ++n;
    // Each card below 5 is worth 100, so the base turns positive at four of them: 3 give -50 and 4
    // give 50, before the random part and the modifier.
    return -350.0 + 100.0 * n + randomFactor() + negativeContractModifier();
}

double BotAlgorithm::honourRating(std::string_view danger, std::span<const std::int32_t> low,
                                  std::span<const std::int32_t> high) const {
    std::int32_t sum = 0;
    for (std::string_view suit : C_CardSuit::SUITS) {
        CardList mine = myCards(suit);
        if (mine.empty()) {
            sum += 10;
            continue;
        }
        // The card count in the suit is the table index, and the highest card decides the table:
        // `low` if it is under `danger`, else `high`. Entry 0 is not reached, since an empty suit
        // has already added its fixed 10, worth 100 in the final rating.
        sum += highestOf(mine)->isSmallerThanValue(danger) ? tableValue(low, mine.size())
                                                           : tableValue(high, mine.size());
    }
    return 10.0 * sum + negativeContractModifier() + randomFactor();
}
