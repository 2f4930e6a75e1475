/*
 * Keeps card views in step with one zone of the model. Binding adopts or makes views for the cards
 * already there and only then subscribes to arrivals, departures and the owner's updates. Each
 * event is turned into a view and passed to the hooks of the concrete kind, which usually move the
 * card in and schedule a layout. Layouts are delayed and merged, and a closing flag silences
 * events and layouts once teardown starts.
 */
#include "king/components/CardZoneComp.h"

#include <algorithm>

#include "di/ServiceContainer.h"
#include "king/events/CardEvent.h"
#include "king/events/PlayerEvent.h"
#include "king/models/CardModel.h"
#include "king/models/CardZoneModel.h"
#include "king/models/KingModel.h"
#include "king/models/KingPlayerModel.h"
#include "runtime/Log.h"

CardZoneComp::CardZoneComp(display::Rectangle layoutRect, bool isMine)
    : BaseComponent(display::Rectangle{0, 0, layoutRect.width, layoutRect.height}), _isMine(isMine) {
    // No touches until the owning seat says whose turn it is.
    setTouchable(false);
}

CardZoneComp::~CardZoneComp() = default;

void CardZoneComp::inject(di::Injector& in) {
    BaseComponent::inject(in);
    try {
        if (auto m = in.get<KingModel>()) kingModel = m;
    } catch (const di::ServiceNotFound&) {
        // Outside a room (tests, previews) the owner comes with bindTo.
    }
}

void CardZoneComp::unbind() {
    if (zone_) {
        zone_->off(CardEvent::ADDED_TO_ZONE, this, &CardZoneComp::onAdded);
        zone_->off(CardEvent::REMOVED_FROM_ZONE, this, &CardZoneComp::onRemoved);
    }
    if (owner_) owner_->off(PlayerEvent::UPDATED, this, &CardZoneComp::onOwnerUpdated);
    zone_.reset();
    owner_.reset();
}

void CardZoneComp::bindTo(const std::shared_ptr<CardZoneModel>& zone,
                          std::shared_ptr<KingPlayerModel> owner) {
    // Letting go comes before the null check, so binding to null simply leaves the zone unbound.
    unbind();
    if (!zone) return;
    zone_ = zone;
    if (!owner && zone->owner && kingModel) {
        // The zone knows its owner by plain pointer; the search finds the shared pointer to the
        // same seat. An owner passed in skips it.
        for (const auto& seat : kingModel->players)
            if (seat.get() == zone->owner) owner = seat;
    }
    // An owner passed in for a zone that has none is dropped, so such a zone follows no turn.
    owner_ = zone->owner ? std::move(owner) : nullptr;
    setTouchable(false);

    for (const auto& card : zone_->cards) {
        auto view = viewOf(card);
        if (!view) continue;
        // No conversion of coordinates is needed here, since the view is put at the centre right
        // after.
        if (view->parent() != &cardLayer()) cardLayer().addChild(view);
        const auto c = centre();
        view->setPosition(c.x, c.y);
        view->setRotation(0);
        cardBound(view);
    }
    addMap(zone_, CardEvent::ADDED_TO_ZONE, this, &CardZoneComp::onAdded);
    addMap(zone_, CardEvent::REMOVED_FROM_ZONE, this, &CardZoneComp::onRemoved);
    if (owner_) addMap(owner_, PlayerEvent::UPDATED, this, &CardZoneComp::onOwnerUpdated);
}

CardCompPtr CardZoneComp::viewOf(const std::shared_ptr<CardModel>& card) {
    if (!card) return nullptr;
    auto view = std::dynamic_pointer_cast<CardComp>(card->component.lock());
    // A destroyed view may still be reachable through the model, so it is replaced like a missing
    // one.
    if (view && !view->destroyed()) return view;
    view = std::make_shared<CardComp>();
    // The view joins the tree before create, which needs the layout and assets; bindTo then finds
    // the sides ready.
    cardLayer().addChild(view);
    view->create();
    view->bindTo(card);
    const auto c = centre();
    view->setPosition(c.x, c.y);
    return view;
}

// Cards without a view are skipped, so an index here may differ from the card's index in the zone.
std::vector<CardCompPtr> CardZoneComp::cardViews() const {
    std::vector<CardCompPtr> out;
    if (!zone_) return out;
    for (const auto& card : zone_->cards)
        if (auto v = std::dynamic_pointer_cast<CardComp>(card->component.lock())) out.push_back(v);
    return out;
}

void CardZoneComp::cardBound(const CardCompPtr&) {}

void CardZoneComp::cardLeft(const CardCompPtr&) {
    scheduleLayout();
}

void CardZoneComp::onAdded(CardEvent& e) {
    if (closing_ || !e.card) return;
    auto view = viewOf(e.card);
    if (view) cardArrived(view);
}

void CardZoneComp::onRemoved(CardEvent& e) {
    if (closing_ || !e.card) return;
    auto view = std::dynamic_pointer_cast<CardComp>(e.card->component.lock());
    if (view) cardLeft(view);
}

void CardZoneComp::onOwnerUpdated(PlayerEvent&) {
    setTouchable(owner_ && owner_->isActive);
}

void CardZoneComp::takeOver(const CardCompPtr& card) {
    if (!card) return;
    display::Sprite& layer = cardLayer();
    // Running tweens aim at coordinates of the old parent and would pull the card to a wrong place
    // under the new one.
    tween::killTweensOf(card);
    if (card->parent() == &layer) return;
    display::Point global{card->x(), card->y()};
    if (auto* p = card->parent()) global = p->localToGlobal(global);
    // Removal drops the parent's reference, so a local one keeps the card alive until it is added
    // again.
    CardCompPtr keep = card;
    card->removeFromParent();
    layer.addChild(keep);
    const display::Point local = layer.globalToLocal(global);
    keep->setPosition(local.x, local.y);
}

void CardZoneComp::scheduleLayout() {
    if (closing_) return;
    // Each call restarts the wait, so a burst of arrivals leads to one layout, 0.1 s after the
    // last.
    if (pendingLayout_) pendingLayout_->kill();
    pendingLayout_ = tween::delayedCall(LAYOUT_DELAY,
                                        [this] {
                                            // Cleared first, so that layoutPending is already
                                            // false while arrangeCards runs.
                                            pendingLayout_.reset();
                                            if (!closing_) arrangeCards();
                                        },
                                        {this, "arrangeCards"});
    addTween(pendingLayout_);
}

bool CardZoneComp::layoutPending() const {
    return pendingLayout_ && pendingLayout_->active();
}

void CardZoneComp::layoutNow() {
    if (pendingLayout_) pendingLayout_->kill();
    pendingLayout_.reset();
    if (!closing_) arrangeCards();
}

void CardZoneComp::destroy() {
    if (destroyed()) return;
    // Set before anything is torn down, so events and layouts set off by the teardown are ignored.
    closing_ = true;
    unbind();
    BaseComponent::destroy();
    pendingLayout_.reset();
}
