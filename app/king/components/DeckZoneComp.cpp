/*
 * Resets what another zone may have left on a card, such as zero alpha or a tilt, before its
 * delayed turn.
 */
#include "king/components/DeckZoneComp.h"

void DeckZoneComp::cardArrived(const CardCompPtr& card) {
    takeOver(card);
    const auto c = centre();
    card->setPosition(c.x, c.y);
    card->setRotation(0);
    card->setAlpha(1);
    card->setVisible(true);
    card->flipToBack();
}

void DeckZoneComp::cardBound(const CardCompPtr& card) {
    card->setAlpha(1);
    card->setVisible(true);
}
