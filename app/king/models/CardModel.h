// One card of the match: suit, value, whether the server lets it be played now, its penalty in the
// current game, and where it lies. Suit and value are empty while the card lies where this app may
// not see it (another seat's hand, the deck); each snapshot says the face anew, since the card an
// id stands for changes with every deal.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "models/SimpleModel.h"

class KingModel;
class CardZoneModel;
class KingPlayerModel;
namespace net {
class ServerObject;
}

class CardModel : public SimpleModel, public std::enable_shared_from_this<CardModel> {
public:
    // Comparators return <0 when a sorts before b; equal values have no defined order.
    using CmpFn = int (*)(const CardModel& a, const CardModel& b);

    explicit CardModel(KingModel* game) : game_(game) {}

    std::string suit;
    std::string value;
    // Position of `value` in C_CardVal::VALUES, -1 for an unknown value.
    std::int32_t valueOrdinal = -1;
    // Position of `suit` in C_CardSuit::SUITS, -1 for an unknown suit; kept for quick suit tests.
    std::int32_t suitOrdinal = -1;
    bool canBePlayed = false;
    std::int32_t penalty = 0;
    // The zone that holds the card; set by CardZoneModel::add.
    CardZoneModel* zone = nullptr;
    // The seat of the last owned zone the card entered: a card in the current trick keeps the
    // seat that played it.
    KingPlayerModel* owner = nullptr;

    void fromServerObject(const net::ServerObject& card);
    // The card difference: face and playability (each with an event), zone move, penalty.
    void compareTo(SimpleModel& newer) override;

    bool isSmallerThan(const CardModel& other) const { return valueOrdinal < other.valueOrdinal; }
    bool isSmallerThanValue(std::string_view value) const;
    std::int32_t hcpValue() const;
    bool isSuit(std::string_view s) const { return suit == s; }
    bool faceKnown() const { return valueOrdinal >= 0 && suitOrdinal >= 0; }
    void setFace(std::string_view newSuit, std::string_view newValue);

    static int highToLowCmpFn(const CardModel& a, const CardModel& b) {
        return b.valueOrdinal - a.valueOrdinal;
    }
    static int lowToHighCmpFn(const CardModel& a, const CardModel& b) {
        return a.valueOrdinal - b.valueOrdinal;
    }
    static bool hasPenaltyFilter(const CardModel& card) { return card.penalty != 0; }

private:
    KingModel* game_;
};

using CardList = std::vector<CardModel*>;

// Sorts in place with a three-way comparator; stable, so equal values keep their list order.
void sortCards(CardList& cards, CardModel::CmpFn cmp);
