// The slot machine: three reels, the spin button and the pay table. One press spins the reels,
// which stop one after another on the server's symbols; a win is celebrated and credited after the
// last stop, then "Lobby" and "Replay" are shown. A replay arms the button again in this screen.
#pragma once

#include <array>
#include <memory>
#include <optional>

#include "minigames/C_Slot.h"
#include "views/BaseView.h"

class Reel;
class SlotSpinButton;

class SlotGameView : public BaseView {
public:
    static constexpr double STOP_AT = 3;

    explicit SlotGameView(std::optional<display::Rectangle> layoutRect = std::nullopt);

    void create() override;
    void resetGame() override;
    void destroy() override;

    const std::array<std::shared_ptr<Reel>, C_Slot::REELS>& reels() const { return reels_; }
    const std::shared_ptr<SlotSpinButton>& spinButton() const { return spinBut_; }
    const std::shared_ptr<display::Image>& logoGlow() const { return glow_; }
    const std::shared_ptr<display::Sprite>& machine() const { return machine_; }
    int reelsSpinning() const { return reelsSpinning_; }

private:
    void drawPayTable(const display::Rectangle& backRect);
    void startSpin();
    void beginStop();
    void onReelStop();

    std::shared_ptr<display::Sprite> machine_;
    std::array<std::shared_ptr<Reel>, C_Slot::REELS> reels_;
    std::shared_ptr<SlotSpinButton> spinBut_;
    std::shared_ptr<display::Image> glow_;
    int reelsSpinning_ = 0;
    bool closing_ = false;
    bool built_ = false;
};
