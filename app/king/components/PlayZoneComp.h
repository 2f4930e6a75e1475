// The current trick: its cards lie in a container tilted back by 18 degrees (the top edge
// farther away), each in the slot on the side of the seat that played it.
#pragma once

#include "display/Sprite3D.h"
#include "king/components/CardZoneComp.h"

class PlayZoneComp : public CardZoneComp {
public:
    static constexpr double TILT_DEGREES = 18.0;
    static constexpr double FADE_IN = 0.1;
    // Percent of the zone from its centre towards a seat.
    static constexpr double SLOT_DX = 20.0;
    static constexpr double SLOT_DY = 17.0;

    explicit PlayZoneComp(display::Rectangle layoutRect);

    // The slot of a card played from a seat with this direction, in the container's space.
    display::Point slotFor(display::Point seatVector) const;
    // Upright for the bottom and top seats, a quarter turn for the left and right ones.
    static float turnFor(display::Point seatVector);
    const std::shared_ptr<display::Sprite3D>& container() const { return container_; }

protected:
    display::Sprite& cardLayer() override { return *container_; }
    void cardArrived(const CardCompPtr& card) override;
    void cardBound(const CardCompPtr& card) override;
    void arrangeCards() override;

private:
    void moveToSlots(const CardComp* arrived);

    std::shared_ptr<display::Sprite3D> container_;
};
