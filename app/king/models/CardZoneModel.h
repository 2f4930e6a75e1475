// An ordered pile of cards: a seat's hand or won tricks (owned by the seat), the deck or the
// current trick (no owner). Raises ADDED_TO_ZONE and REMOVED_FROM_ZONE on itself.
#pragma once

#include <memory>
#include <vector>

#include "models/SimpleModel.h"

class KingModel;
class CardModel;
class KingPlayerModel;
namespace net {
class ServerObject;
}

class CardZoneModel : public SimpleModel {
public:
    CardZoneModel(KingPlayerModel* owner, KingModel* game) : owner(owner), game_(game) {}

    std::vector<std::shared_ptr<CardModel>> cards;
    KingPlayerModel* owner;

    // Reads and appends every card, then its own id, then registers itself.
    void fromServerObject(const net::ServerObject& zone);
    // Appends the card; an owned zone makes its seat the card's owner.
    void add(const std::shared_ptr<CardModel>& card);
    // Takes the card out (nothing happens when it is not here).
    void remove(CardModel& card);
    bool contains(const CardModel& card) const;

private:
    KingModel* game_;
};
