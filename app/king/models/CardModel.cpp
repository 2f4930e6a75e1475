/*
 * Fills a card from the server's data and brings a held card in line with a newer copy of itself.
 * Reading goes through the game model, which supplies defaults and registers the card by id, so
 * that an update can later pair it with its newer copy for compareTo. Held cards are changed in
 * place, so pointers to them stay valid across updates.
 */
#include "king/models/CardModel.h"

#include <algorithm>

#include "king/constants/C_CardSuit.h"
#include "king/constants/C_CardVal.h"
#include "king/events/CardEvent.h"
#include "king/models/CardZoneModel.h"
#include "king/models/KingModel.h"
#include "net/ServerObject.h"

void CardModel::fromServerObject(const net::ServerObject& card) {
    setFace(game_->readUtf(card, "suit"), game_->readUtf(card, "value"));
    objId = game_->readInt(card, "objId");
    canBePlayed = game_->readBool(card, "canBePlayed");
    penalty = game_->readInt(card, "penalty");
    game_->registerObject(*this);
}

// The ordinals are cached with the strings; setting suit or value directly would leave comparisons
// on the old face.
void CardModel::setFace(std::string_view newSuit, std::string_view newValue) {
    suit = newSuit;
    value = newValue;
    valueOrdinal = C_CardVal::ordinal(value);
    suitOrdinal = C_CardSuit::ordinal(suit);
}

void CardModel::compareTo(SimpleModel& other) {
    auto* newer = dynamic_cast<CardModel*>(&other);
    if (!newer) return;
    // Before the move, so that a card turned up as it enters the trick shows its face there.
    if (newer->suit != suit || newer->value != value) {
        setFace(newer->suit, newer->value);
        CardEvent e(CardEvent::MODEL_UPDATE, shared_from_this());
        dispatchEvent(e);
    }
    if (newer->zone && (!zone || newer->zone->objId != zone->objId)) {
        // Keeps the card alive between leaving one zone and entering the next.
        std::shared_ptr<CardModel> self = shared_from_this();
        // The newer card's zone belongs to the update's temporary model, so only its id is used;
        // the card enters the held zone with that id.
        auto* target = dynamic_cast<CardZoneModel*>(game_->objectById(newer->zone->objId));
        if (target) {
            if (zone) zone->remove(*this);
            game_->moveCardToZone(self, newer->zone->objId);
        }
    }
    if (newer->canBePlayed != canBePlayed) {
        canBePlayed = newer->canBePlayed;
        CardEvent e(CardEvent::MODEL_UPDATE, shared_from_this());
        dispatchEvent(e);
    }
    penalty = newer->penalty;
}

bool CardModel::isSmallerThanValue(std::string_view v) const {
    return valueOrdinal < C_CardVal::ordinal(v);
}

std::int32_t CardModel::hcpValue() const {
    return C_CardVal::hcp(value);
}

void sortCards(CardList& cards, CardModel::CmpFn cmp) {
    std::stable_sort(cards.begin(), cards.end(),
                     [cmp](const CardModel* a, const CardModel* b) { return cmp(*a, *b) < 0; });
}
