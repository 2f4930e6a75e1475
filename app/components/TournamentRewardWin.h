// The coins the player won in the tournament. They were added when it opened; Claim tells the
// server, and whenever it closes the coins fly to the lobby's counter.
#pragma once

#include <cstdint>

#include "components/BaseWindow.h"

class TournamentRewardWin : public BaseWindow {
public:
    explicit TournamentRewardWin(std::int32_t money);

    void close() override;
    std::int32_t money() const { return money_; }

protected:
    void draw() override;
    void drawAfterSizing() override;

private:
    std::int32_t money_;
};
