// Asks the player to confirm a paid mini-game: the price with a coin, OK and close. OK raises
// "MINI_GAME_CONFIRM" on the window once it has started closing; closing it otherwise declines.
#pragma once

#include <cstdint>
#include <memory>

#include "components/BaseWindow.h"

class MiniGameConfirmWin : public BaseWindow {
public:
    explicit MiniGameConfirmWin(std::int32_t miniGamePrice);

    std::int32_t price() const { return price_; }
    const std::shared_ptr<BaseButton>& okButton() const { return okButton_; }

protected:
    void draw() override;
    void drawAfterSizing() override;

private:
    std::int32_t price_;
    std::shared_ptr<BaseButton> okButton_;
};
