// A seat's won tricks: each card the seat wins waits in the current trick, turns upright and
// then flies to the seat, fading out on the way.
#pragma once

#include "king/components/CardZoneComp.h"

class TrickZoneComp : public CardZoneComp {
public:
    static constexpr double WAIT = 1.1;
    static constexpr double TURN = 0.4;
    static constexpr double FLIGHT = 0.5;

    using CardZoneComp::CardZoneComp;

protected:
    void cardArrived(const CardCompPtr& card) override;
    void cardBound(const CardCompPtr& card) override;
    void cardLeft(const CardCompPtr&) override {}

private:
    // The card may have moved on (a new deal gathers the cards) while it waited.
    bool stillHere(const CardComp& card) const;
    void fly(const CardCompPtr& card);
};
