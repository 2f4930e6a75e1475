// The view of one card zone of the game model (the deck, a hand, the current trick, won tricks):
// it keeps the views of the cards the model puts in it and animates each arrival. The kinds
// differ only in what an arrival does and how they lay their cards out; none decides anything.
#pragma once

#include <memory>
#include <vector>

#include "components/BaseComponent.h"
#include "king/components/CardComp.h"

class CardZoneModel;
class CardModel;
class KingPlayerModel;
class KingModel;
class CardEvent;
class PlayerEvent;

class CardZoneComp : public BaseComponent {
public:
    // The current trick's move time.
    static constexpr double ANIM_DUR = 0.4;
    // A zone lays its cards out this long after a card arrived or left.
    static constexpr double LAYOUT_DELAY = 0.1;

    // Only the size of `layoutRect` counts; the table places the zone. `isMine` marks the local
    // player's hand.
    explicit CardZoneComp(display::Rectangle layoutRect, bool isMine = false);
    ~CardZoneComp() override;

    // Takes the King model when one is a service (to find the seat that owns the zone).
    void inject(di::Injector& in) override;

    // Makes a view for every card the zone holds now, at the zone's centre; then follows the
    // zone's arrivals and departures and, for an owned zone, the seat's turn. `owner` may be
    // given when no King model is a service. Binding again first lets go of the earlier zone.
    virtual void bindTo(const std::shared_ptr<CardZoneModel>& zone,
                        std::shared_ptr<KingPlayerModel> owner = nullptr);

    const std::shared_ptr<CardZoneModel>& zone() const { return zone_; }
    bool isMine() const { return _isMine; }
    float zoneWidth() const { return _layoutRect ? _layoutRect->width : 0; }
    float zoneHeight() const { return _layoutRect ? _layoutRect->height : 0; }
    display::Point centre() const { return {zoneWidth() / 2, zoneHeight() / 2}; }

    // The view of a card, made here when the card has none (which a model that only moves its
    // cards never needs).
    CardCompPtr viewOf(const std::shared_ptr<CardModel>& card);
    // Views of the zone's cards, in the zone's order.
    std::vector<CardCompPtr> cardViews() const;

    // Lays the cards out now (a pending layout is cancelled).
    void layoutNow();
    bool layoutPending() const;

    void destroy() override;

    std::shared_ptr<KingModel> kingModel;

protected:
    // What a kind does with a card that the model moved in, and with its cards at binding.
    virtual void cardArrived(const CardCompPtr& card) = 0;
    virtual void cardBound(const CardCompPtr& card);
    virtual void cardLeft(const CardCompPtr& card);
    virtual void arrangeCards() {}
    // The container the zone keeps its cards in (the current trick's is tilted).
    virtual display::Sprite& cardLayer() { return *this; }

    // Moves the card under this zone's card layer, keeping where it stands on the screen.
    void takeOver(const CardCompPtr& card);
    void scheduleLayout();
    bool closing() const { return closing_; }

    std::shared_ptr<CardZoneModel> zone_;
    std::shared_ptr<KingPlayerModel> owner_;
    bool _isMine;

private:
    void unbind();
    void onAdded(CardEvent& e);
    void onRemoved(CardEvent& e);
    void onOwnerUpdated(PlayerEvent& e);

    tween::TweenPtr pendingLayout_;
    bool closing_ = false;
};

using CardZoneCompPtr = std::shared_ptr<CardZoneComp>;
