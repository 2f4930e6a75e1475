/*
 * Shows the trick on a tilted plane, each card face up in a slot given by its owner's seat vector.
 * A card bound with the zone is put there at once; one that arrives later fades in and glides to
 * its slot while the others are sent to theirs again.
 */
#include "king/components/PlayZoneComp.h"

#include <cmath>
#include <numbers>

#include "controllers/LayoutController.h"
#include "king/models/CardModel.h"
#include "king/models/CardZoneModel.h"
#include "king/models/KingPlayerModel.h"

namespace {

display::Point seatVectorOf(const CardComp& card) {
    // A card without a model or an owner gets (0, 0), which slotFor() turns into the zone's
    // middle.
    const auto& m = card.model();
    return m && m->owner ? m->owner->vector : display::Point{0, 0};
}

}  // namespace

PlayZoneComp::PlayZoneComp(display::Rectangle layoutRect)
    : CardZoneComp(layoutRect, false), container_(std::make_shared<display::Sprite3D>()) {
    const float w = zoneWidth(), h = zoneHeight();
    // Turned about the zone's middle, so the trick stays centred on the table.
    container_->setPivot(w / 2, h / 2);
    container_->setPosition(w / 2, h / 2);
    container_->setRotationX(static_cast<float>(TILT_DEGREES * std::numbers::pi / 180.0));
    addChild(container_);
}

display::Point PlayZoneComp::slotFor(display::Point v) const {
    const display::Rectangle box{0, 0, zoneWidth(), zoneHeight()};
    // The vector is subtracted, so (0, -1) gives x = 50 and y = 50 + SLOT_DY, below the middle.
    const double x = 50 - v.x * SLOT_DX, y = 50 - v.y * SLOT_DY;
    if (!layout) return {box.width * static_cast<float>(x / 100), box.height * static_cast<float>(y / 100)};
    return {static_cast<float>(layout->relX(x, &box)), static_cast<float>(layout->relY(y, &box))};
}

float PlayZoneComp::turnFor(display::Point v) {
    // A mainly sideways vector gives a quarter turn; a tie gives none.
    return std::abs(v.x) > std::abs(v.y) ? std::numbers::pi_v<float> / 2 : 0.0f;
}

void PlayZoneComp::cardBound(const CardCompPtr& card) {
    card->flipToFaceInstantly();
    card->setAlpha(1);
    card->setVisible(true);
    const auto v = seatVectorOf(*card);
    const auto s = slotFor(v);
    card->setPosition(s.x, s.y);
    card->setRotation(turnFor(v));
}

void PlayZoneComp::cardArrived(const CardCompPtr& card) {
    takeOver(card);
    card->flipToFaceInstantly();
    addTween(tween::to(card, FADE_IN, {{"autoAlpha", 1}}));
    moveToSlots(card.get());
}

void PlayZoneComp::arrangeCards() {
    moveToSlots(nullptr);
}

void PlayZoneComp::moveToSlots(const CardComp* arrived) {
    for (const auto& view : cardViews()) {
        // Slots are in the container's space, so a card with another parent is left alone.
        if (view->parent() != container_.get()) continue;
        const auto v = seatVectorOf(*view);
        const auto s = slotFor(v);
        tween::Props props{{"x", s.x}, {"y", s.y}};
        // Only the arriving card is turned. arrangeCards() passes null, which matches no view, so
        // it changes positions only.
        if (view.get() == arrived) props.emplace_back("rotation", turnFor(v));
        addTween(tween::to(view, ANIM_DUR, std::move(props)));
    }
}
