// Asks the player at the card table to confirm giving up, showing the coins it costs. Confirming
// raises "GIVE_UP_CONFIRMED"; the King controller leaves the room and charges the fee.
#pragma once

#include <cstdint>
#include <memory>

#include "components/BaseWindow.h"

class GiveUpWin : public BaseWindow {
public:
    static constexpr double SIDE_MARGIN = 2;
    static constexpr double HEADER_HEIGHT = 14;
    static constexpr double DIGIT_WIDTH = 2;
    static constexpr double COIN_HEIGHT = 6;

    explicit GiveUpWin(std::int32_t moneyLoss);

    std::int32_t moneyLoss() const { return moneyLoss_; }

protected:
    void draw() override;
    void drawAfterSizing() override;

private:
    void onConfirm();

    std::int32_t moneyLoss_;
};
