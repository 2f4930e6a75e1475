// The deck: cards the server gathers back lie at its centre, upright, and turn to their backs.
#pragma once

#include "king/components/CardZoneComp.h"

class DeckZoneComp : public CardZoneComp {
public:
    using CardZoneComp::CardZoneComp;

protected:
    void cardArrived(const CardCompPtr& card) override;
    void cardBound(const CardCompPtr& card) override;
    void cardLeft(const CardCompPtr&) override {}
};
