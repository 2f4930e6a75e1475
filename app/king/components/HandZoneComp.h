// A seat's hand. The local player's hand fans its cards out face up and is where the player
// plays: a card dragged high enough or tapped twice is asked for with "PLAY_CARD_REQ"; any other
// drop glides back into the fan. Another seat's hand keeps its cards hidden at the seat.
#pragma once

#include <unordered_map>

#include "king/components/CardZoneComp.h"

namespace display {
class TouchEvent;
}

class HandZoneComp : public CardZoneComp {
public:
    // One degree of turn per place away from the middle of the fan.
    static constexpr double CARD_TO_CARD_ANGLE = 1.0;
    // Percent of the zone's width between neighbours, and the fan's arc.
    static constexpr double CARD_STEP_X = 8.0;
    static constexpr double FAN_TOP_Y = 70.0;
    static constexpr double FAN_ARC = 150.0;
    // A card let go with its centre this far (in zone heights) above the zone's top is played.
    static constexpr double PLAY_HEIGHT = 0.6;
    // Seconds per card of the stagger of a layout that gained cards.
    static constexpr double STAGGER_PER_CARD = 1.0 / 150.0;

    using CardZoneComp::CardZoneComp;

    void bindTo(const std::shared_ptr<CardZoneModel>& zone,
                std::shared_ptr<KingPlayerModel> owner = nullptr) override;

    // Where the card at place i of n lies in the layout, in the zone's space, and its turn in
    // radians (exposed so that tests and the table can check the fan).
    struct Place {
        float x, y, rotation, alpha;
    };
    Place placeFor(int i, int n) const;
    // The delay of each tween of the last layout, by card view (cards left alone have none).
    const std::vector<std::pair<const CardComp*, double>>& lastLayoutDelays() const { return delays_; }

    void destroy() override;
    // Cards are still on their way into the fan: a layout is pending or a card still moves.
    bool settling() const;

protected:
    void cardArrived(const CardCompPtr& card) override;
    void cardBound(const CardCompPtr& card) override;
    void cardLeft(const CardCompPtr& card) override;
    void arrangeCards() override;

private:
    void listenToTouches(const CardCompPtr& card);
    void stopListening(const CardComp* card);
    void onCardTouch(CardComp& card, display::TouchEvent& e);
    void onPlayCardError(di::Event& e);

    std::unordered_map<const CardComp*, std::pair<std::weak_ptr<CardComp>, di::ListenerToken>> touchTokens_;
    std::unordered_map<const CardComp*, bool> grabbedBelowLine_;
    std::vector<std::pair<const CardComp*, double>> delays_;
    int prevCount_ = 0;
};
