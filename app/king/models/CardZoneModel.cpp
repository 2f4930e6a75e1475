/*
 * Keeps a pile's list and its cards' back pointers in step. Both are changed before the event is
 * raised, so listeners see the finished state. Moving a card is a removal from one pile and then
 * an addition to the next; reading a snapshot adds cards the same way and so raises events too.
 */
#include "king/models/CardZoneModel.h"

#include <algorithm>

#include "king/events/CardEvent.h"
#include "king/models/CardModel.h"
#include "king/models/KingModel.h"
#include "net/ServerObject.h"
#include "runtime/Log.h"

void CardZoneModel::fromServerObject(const net::ServerObject& zone) {
    const net::ServerArray* list = zone.tryGetArray("cards");
    if (!list) {
        game_->readInt(zone, "cards");  // notes the missing list
    } else {
        cards.reserve(list->size());
        for (std::size_t i = 0; i < list->size(); ++i) {
            const net::ServerObject* obj = list->tryGetObject(i);
            if (!obj) {
                runtime::trace("KingModel: a zone's card " + std::to_string(i) +
                               " is not an object; skipped");
                continue;
            }
            auto card = std::make_shared<CardModel>(game_);
            card->fromServerObject(*obj);
            add(card);
        }
    }
    // The zone registers after its cards, so an update walks the cards before the zone that holds
    // them.
    objId = game_->readInt(zone, "objId");
    game_->registerObject(*this);
}

void CardZoneModel::add(const std::shared_ptr<CardModel>& card) {
    if (!card) return;
    cards.push_back(card);
    if (owner) card->owner = owner;
    card->zone = this;
    CardEvent e(CardEvent::ADDED_TO_ZONE, card);
    dispatchEvent(e);
}

void CardZoneModel::remove(CardModel& card) {
    auto it = std::find_if(cards.begin(), cards.end(), [&](const auto& c) { return c.get() == &card; });
    if (it == cards.end()) return;
    // The erase may drop the list's last reference; this one keeps the card for the event.
    std::shared_ptr<CardModel> held = *it;
    cards.erase(it);
    // Cleared only while it still points here, so a zone entered meanwhile is kept.
    if (held->zone == this) held->zone = nullptr;
    CardEvent e(CardEvent::REMOVED_FROM_ZONE, held);
    dispatchEvent(e);
}

bool CardZoneModel::contains(const CardModel& card) const {
    return std::any_of(cards.begin(), cards.end(), [&](const auto& c) { return c.get() == &card; });
}
