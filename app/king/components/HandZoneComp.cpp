/*
 * Fans out the local player's cards and turns drags and double taps into play requests; in another
 * seat's hand the cards gather invisibly at the centre. Arrivals and departures only schedule a
 * layout, which then tweens each card that is out of place. Touch listeners follow membership:
 * they are added when a card enters the player's own hand and removed when it leaves. A play
 * request moves nothing in the model; the card stays where it was dropped until the model removes
 * it or a layout takes it back.
 */
#include "king/components/HandZoneComp.h"

#include <cmath>
#include <numbers>

#include "controllers/LayoutController.h"
#include "display/Events.h"
#include "king/events/CardEvent.h"
#include "king/events/KingEvent.h"
#include "king/models/CardModel.h"
#include "king/models/CardZoneModel.h"

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;
// A card closer than this to its place counts as being there.
constexpr float kAtPlace = 0.5f;
// Layout tweens last 0.2 s plus the height they travel over half the screen's height.
constexpr double kBaseMove = 0.2;
constexpr double kMovePerHalfScreen = 50.0;

}  // namespace

void HandZoneComp::bindTo(const std::shared_ptr<CardZoneModel>& zone,
                          std::shared_ptr<KingPlayerModel> owner) {
    // The old listeners must go before the base binds, because binding calls cardBound, which
    // registers new ones in the same map.
    for (auto& [card, entry] : touchTokens_)
        if (auto c = entry.first.lock()) c->off(display::Event::TOUCH, entry.second);
    touchTokens_.clear();
    // Starting from zero makes the first layout stagger all the cards as new.
    prevCount_ = 0;
    CardZoneComp::bindTo(zone, std::move(owner));
    if (dispatcher) addMap(dispatcher, KingEvent::PLAY_CARD_ERROR, this, &HandZoneComp::onPlayCardError);
    // Cards dealt before the table was built are shown as if they had just arrived.
    if (zone_ && !zone_->cards.empty()) arrangeCards();
}

void HandZoneComp::cardBound(const CardCompPtr& card) {
    if (_isMine) {
        card->flipToFaceInstantly();
        listenToTouches(card);
    } else {
        // Another seat's cards are never shown, not even before the first layout.
        card->setAlpha(0);
        card->setVisible(false);
    }
}

void HandZoneComp::cardArrived(const CardCompPtr& card) {
    // The card keeps its place on the screen, so the layout glides it in from where it was.
    takeOver(card);
    card->playRequested = false;
    if (_isMine) {
        card->flipToFace();
        listenToTouches(card);
    }
    scheduleLayout();
}

void HandZoneComp::cardLeft(const CardCompPtr& card) {
    // Otherwise this hand would go on handling touches on a card that now belongs to another zone.
    stopListening(card.get());
    card->playRequested = false;
    scheduleLayout();
}

void HandZoneComp::listenToTouches(const CardCompPtr& card) {
    // One listener per card: with two, a drag would move the card twice as far as the finger.
    if (touchTokens_.count(card.get())) return;
    CardComp* raw = card.get();
    auto token = card->on(
        display::Event::TOUCH,
        [this, raw](di::Event& e) {
            if (auto* te = dynamic_cast<display::TouchEvent*>(&e)) onCardTouch(*raw, *te);
        },
        this);
    // The map keeps only a weak link to the card, so listening does not prolong its life.
    touchTokens_[raw] = {card, token};
}

void HandZoneComp::stopListening(const CardComp* card) {
    auto it = touchTokens_.find(card);
    if (it == touchTokens_.end()) return;
    if (auto c = it->second.first.lock()) c->off(display::Event::TOUCH, it->second.second);
    touchTokens_.erase(it);
    grabbedBelowLine_.erase(card);
}

void HandZoneComp::onCardTouch(CardComp& card, display::TouchEvent& e) {
    // The model decides whether the card is still in this hand; a view whose card has left is not
    // dragged or played.
    if (closing() || !zone_ || !card.model() || !zone_->contains(*card.model())) return;
    const display::Touch* touch = e.getTouch(card);
    if (!touch) return;
    switch (touch->phase) {
        case display::TouchPhase::BEGAN:
            // The finger takes over from any glide.
            tween::killTweensOf(&card);
            // y grows downwards, so the line lies above the zone's top edge: for a zone 200 high,
            // a PLAY_HEIGHT of 0.5 would put it at -100.
            grabbedBelowLine_[&card] = card.y() >= -PLAY_HEIGHT * zoneHeight();
            break;
        case display::TouchPhase::MOVED: {
            // The movement is measured in the zone's coordinates, the ones the card's position
            // uses.
            const display::Point m = touch->getMovement(*this);
            card.setPosition(card.x() + m.x, card.y() + m.y);
            break;
        }
        case display::TouchPhase::ENDED: {
            // Only a card the finger lifts over the line counts: one still flying in from the deck
            // lies above it without having been played.
            auto grabbed = grabbedBelowLine_.find(&card);
            const bool fromBelow = grabbed != grabbedBelowLine_.end() && grabbed->second;
            if (grabbed != grabbedBelowLine_.end()) grabbedBelowLine_.erase(grabbed);
            const bool high = fromBelow && card.y() < -PLAY_HEIGHT * zoneHeight();
            // A double tap counts wherever the card lies. playRequested stops a second request
            // until a layout, an error or a change of zone clears it.
            if ((high || touch->tapCount >= 2) && !card.playRequested) {
                card.playRequested = true;
                if (dispatcher) {
                    CardEvent req(CardEvent::PLAY_CARD_REQ, card.model());
                    dispatcher->dispatchEvent(req);
                }
            } else if (!card.playRequested) {
                // A card released below the line, or tapped once, glides back to its place.
                layoutNow();
            }
            break;
        }
        default:
            break;
    }
}

void HandZoneComp::onPlayCardError(di::Event&) {
    if (!zone_) return;
    // The event is not asked which card failed, so all are freed for another try.
    for (const auto& v : cardViews()) v->playRequested = false;
    layoutNow();
}

HandZoneComp::Place HandZoneComp::placeFor(int i, int n) const {
    const display::Rectangle box{0, 0, zoneWidth(), zoneHeight()};
    if (!_isMine || !layout) return {box.width / 2, box.height / 2, 0, 0};
    // The distance from the middle of the fan, in cards: five cards give -2 to 2, four give -1.5
    // to 1.5.
    const double d = i - (n - 1) / 2.0;
    const double x = layout->relX(50 + CARD_STEP_X * d, &box);
    // The distance is read as degrees, so a card six places out is shifted by sin 6°, about 0.105,
    // of FAN_ARC.
    const double y = layout->relY(FAN_TOP_Y + FAN_ARC * std::sin(std::abs(d) * kDegree), &box);
    return {static_cast<float>(x), static_cast<float>(y),
            static_cast<float>(d * CARD_TO_CARD_ANGLE * kDegree), 1};
}

void HandZoneComp::arrangeCards() {
    delays_.clear();
    if (!zone_) return;
    const auto views = cardViews();
    const int n = static_cast<int>(views.size());
    // The gap between starts grows with the number of new cards; when the hand has shrunk it is
    // zero and all move together.
    const double stagger = std::max(0.0, (n - prevCount_) * STAGGER_PER_CARD);
    prevCount_ = n;
    const double halfScreen = layout ? layout->relHeight(kMovePerHalfScreen) : 360.0;
    double delay = 0;
    for (int i = 0; i < n; ++i) {
        const CardCompPtr& card = views[static_cast<std::size_t>(i)];
        card->playRequested = false;
        // Drawing order follows the hand's order, so overlapping cards cover each other
        // consistently.
        if (card->parent() == this) setChildIndex(card.get(), i);
        const Place p = placeFor(i, n);
        // A card in place is left alone, unless it still has to show up or vanish there.
        const bool shownRight = (card->visible() && card->alpha() > 0) == (p.alpha > 0);
        if (std::abs(card->x() - p.x) < kAtPlace && std::abs(card->y() - p.y) < kAtPlace && shownRight)
            continue;
        // Only vertical travel lengthens the move: 180 units with a half screen of 360 gives 0.2 +
        // 0.5 = 0.7 s.
        const double dur = kBaseMove + std::abs(card->y() - p.y) / halfScreen;
        addTween(tween::to(card, dur,
                           {{"x", p.x}, {"y", p.y}, {"rotation", p.rotation}, {"autoAlpha", p.alpha}},
                           {.delay = delay}));
        delays_.emplace_back(card.get(), delay);
        // Only cards that really move use up a step, so those already in place leave no gap in the
        // stagger.
        delay += stagger;
    }
}

void HandZoneComp::destroy() {
    if (destroyed()) return;
    for (auto& [card, entry] : touchTokens_)
        if (auto c = entry.first.lock()) c->off(display::Event::TOUCH, entry.second);
    touchTokens_.clear();
    CardZoneComp::destroy();
}

bool HandZoneComp::settling() const {
    // Between an arrival and its layout the cards may have no tweens yet, so the pending layout
    // has to count as well.
    if (layoutPending()) return true;
    for (const auto& card : cardViews())
        // Also a move still waiting for its turn in the stagger.
        if (!tween::tweensOf(card.get()).empty()) return true;
    return false;
}
