// Base of the seven contract algorithms: the analysis of the current trick that runs before every
// decision, and the rules several contracts share. "My" cards are the acting seat's; a card is
// out when it lies in one of the other three hands.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "king/models/CardModel.h"

class KingModel;
class KingBot;
class KingPlayerModel;

class BotAlgorithm {
public:
    using Seats = std::vector<KingPlayerModel*>;

    BotAlgorithm(KingModel& model, KingBot& bot) : _model(model), _bot(bot) {}
    virtual ~BotAlgorithm() = default;

    // Who acts, who has played and who is still to play, the led suit, the winning card and the
    // trick's penalty; infers voids and penalty-free hands from discards.
    void commonAnalysis();
    // Sorts `cards` high to low. While another hand still holds a penalty card of the led suit:
    // my highest penalty-free card below all of them, or null; otherwise my highest penalty-free
    // card, or my highest card when all carry penalties.
    CardModel* getSafeCard(CardList& cards) const;

    virtual double evaluateContract() { return 0; }
    virtual CardModel* selectTrickLeadCard() { return nullptr; }
    virtual CardModel* onTrickSuitNotOwned() { return nullptr; }
    virtual CardModel* respondToSuit() { return nullptr; }

    // Read by tests and the benchmark.
    KingPlayerModel* me() const { return _me; }
    std::int32_t trickPenalty() const { return _trickPenalty; }
    const Seats& playersBeforeMe() const { return _playersBeforeMe; }
    const Seats& playersAfterMe() const { return _playersAfterMe; }
    std::size_t tricksRemaining() const { return _tricksRemaining; }
    CardModel* trickLeadingCard() const { return _trickLeadingCard.get(); }
    const std::string& trickSuit() const { return _trickSuit; }
    CardModel* winningCard() const { return _winningCard; }

    static bool ownPenaltyCards(const Seats& seats);
    static bool cardsContainValues(const CardList& cards, std::span<const std::string_view> values);
    // Sorts `cards` high to low; the first penalty-free card, else the first; null when empty.
    static CardModel* getHighestCardWithoutPenalty(CardList& cards);

protected:
    std::int32_t contractsRemaining() const;
    double negativeContractModifier() const { return 10.0 * contractsRemaining(); }
    double trumpContractModifier() const { return -10.0 * contractsRemaining(); }

    CardModel* getSmallestWinningCard(const CardList& myCards) const;
    CardModel* getBiggestNonWinningCard(std::string_view suit) const;
    bool ownSuit(const Seats& seats, std::string_view suit, const CardList& myCards) const;
    CardModel* getForceTrickCard() const;
    CardModel* noBoysNoGirlsResponse() const;
    double randomFactor() const;

    // Helpers over my hand.
    CardList myCards(std::string_view suit) const;
    CardList myCardsSorted(std::string_view suit, CardModel::CmpFn cmp) const;
    CardList cardsOut(std::string_view suit) const;
    bool holdsCard(std::string_view value, std::string_view suit) const;
    bool isMine(const CardModel& card) const;
    // The shared early lead of no boys, no queens and no king: among the suits that pass, the
    // one with the fewest of my cards per card out (strictly fewer replaces; no card out never
    // counts); my highest card of it.
    CardModel* ratioLead(std::span<const std::string_view> suits,
                         const std::function<bool(std::string_view)>& eligible) const;
    // A rating table's value for n cards; counts beyond the table take its last entry.
    static std::int32_t tableValue(std::span<const std::int32_t> table, std::size_t n);
    // No tricks, no hearts, no last two: -350 + 100 per card below "_5", the modifier and a fraction.
    double lowCardRating() const;
    // No boys, no queens: per suit, 10 when void, else the low table when my top card is below
    // `danger`, else the high table; times 10, with the modifier and a fraction.
    double honourRating(std::string_view danger, std::span<const std::int32_t> low,
                        std::span<const std::int32_t> high) const;
    // The highest or lowest card of a list (the first of equal ones); null when empty.
    static CardModel* highestOf(const CardList& cards);
    static CardModel* lowestOf(const CardList& cards);

    KingModel& _model;
    KingBot& _bot;
    KingPlayerModel* _me = nullptr;
    std::int32_t _trickPenalty = 0;
    Seats _playersBeforeMe;
    Seats _playersAfterMe;
    std::size_t _tricksRemaining = 0;
    // Held, since it outlives the trick (and, after a new first snapshot, the model's cards).
    std::shared_ptr<CardModel> _trickLeadingCard;
    std::string _trickSuit;
    CardModel* _winningCard = nullptr;
};
