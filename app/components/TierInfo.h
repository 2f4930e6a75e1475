// One stake tier as a card of the tier menu: symbol, prize, entry fee, players online, a Join
// button and, on the tournament's tier, a ribbon. Joining raises the owner's event with the tier.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "components/BaseComponent.h"

class BaseButton;
namespace display {
class Image;
}
namespace ui {
class Button;
class Label;
}  // namespace ui

class TierInfo : public BaseComponent {
public:
    // Alpha of the Join button while the player cannot pay the entry fee.
    static constexpr float LOCKED_JOIN_ALPHA = 0.4f;

    // `layoutRect` is the card's own rectangle (origin at the card's top-left corner). A card built
    // with `enabled` false has no Join button and ignores taps.
    TierInfo(std::int32_t tierId, std::int32_t entryFee, std::int32_t prize, display::Rectangle layoutRect,
             std::string eventType, bool enabled);

    void create() override;

    void setOnlineUsers(std::int32_t num);
    // The money lock: the card takes touches only when `flag` is true; Join dims when it is false.
    void enabled(bool flag);
    // The ribbon shows when `tournamentTier` is this card's tier; anything else removes it.
    void setTournamentData(std::int32_t tournamentTier);
    // Shows the fee and prize of the live tier tables (they change with every login).
    void setAmounts(std::int32_t entryFee, std::int32_t prize);

    std::int32_t tierId() const { return tierId_; }
    std::int32_t entryFee() const { return entryFee_; }
    std::int32_t prize() const { return prize_; }
    bool locked() const { return !touchable(); }

    const std::shared_ptr<BaseButton>& joinButton() const { return joinButton_; }
    const std::shared_ptr<ui::Button>& background() const { return background_; }
    const std::shared_ptr<ui::Label>& onlineLabel() const { return onlineTF_; }
    const std::shared_ptr<ui::Label>& prizeLabel() const { return prizeTF_; }
    const std::shared_ptr<ui::Label>& feeLabel() const { return feeTF_; }
    const std::shared_ptr<display::Image>& ribbon() const { return ribbon_; }

private:
    void onJoin();
    void onBackgroundTap();
    std::shared_ptr<ui::Label> addRowLabel(const std::string& text, double x, double width, double y,
                                           const std::string& align, std::uint32_t color);

    std::int32_t tierId_;
    std::int32_t entryFee_;
    std::int32_t prize_;
    std::string eventType_;
    bool enabled_;

    std::shared_ptr<ui::Button> background_;
    std::shared_ptr<BaseButton> joinButton_;
    std::shared_ptr<ui::Label> prizeTF_, feeTF_, onlineTF_;
    std::shared_ptr<display::Image> ribbon_;
    std::shared_ptr<ui::Label> ribbonTF_;
};
