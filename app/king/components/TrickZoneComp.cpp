/*
 * Takes a won card through a chain of timed steps: wait, turn upright, move to this zone, fly to
 * its centre while fading. Each step checks again that the card still belongs here, so one that
 * has moved on drops out. The callbacks hold the card weakly and do not keep it alive.
 */
#include "king/components/TrickZoneComp.h"

#include "king/models/CardModel.h"
#include "king/models/CardZoneModel.h"

bool TrickZoneComp::stillHere(const CardComp& card) const {
    return !closing() && zone_ && card.model() && card.model()->zone == zone_.get() && !card.destroyed();
}

void TrickZoneComp::cardBound(const CardCompPtr& card) {
    // A bound card is hidden at once, with no wait or flight.
    card->setAlpha(0);
    card->setVisible(false);
}

void TrickZoneComp::cardArrived(const CardCompPtr& card) {
    std::weak_ptr<CardComp> weak = card;
    addTween(tween::delayedCall(WAIT,
                                [this, weak] {
                                    auto c = weak.lock();
                                    if (!c || !stillHere(*c)) return;
                                    addTween(
                                        tween::to(c, TURN, {{"rotation", 0}}, {.onComplete = [this, weak] {
                                                      if (auto c2 = weak.lock()) fly(c2);
                                                  }}));
                                },
                                {this, "trickWait"}));
}

void TrickZoneComp::fly(const CardCompPtr& card) {
    // Once the table has left the screen nothing more is shown.
    if (!stillHere(*card) || !stage()) return;
    takeOver(card);
    const auto c = centre();
    addTween(tween::to(card, FLIGHT, {{"x", c.x}, {"y", c.y}, {"autoAlpha", 0}}));
}
