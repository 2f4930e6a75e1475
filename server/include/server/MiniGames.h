// Outcomes of the three mini-games, drawn on the server from the settings' tables. The arrays are
// exactly what the client animates, so they always agree with the reward.
#pragma once

#include <vector>

#include "server/Random.h"
#include "server/Settings.h"

namespace server {

enum class MiniGame { Scratch = 1, Slot = 2, Wheel = 3 };

struct MiniGameOutcome {
    MiniGame game = MiniGame::Scratch;
    int reward = 0;
    // Scratch card: 9 symbol ids row by row (0 to 7), the indexes of the winning cards (three of
    // one symbol, or none), the pay table (prize per symbol id).
    std::vector<int> scratchSymbols;
    std::vector<int> scratchWinSymIndexes;
    std::vector<int> scratchPrizes;
    // Slot machine: the final symbol of each of the 3 reels (0 to 9) and the pay table; three of a
    // symbol pay its prize.
    std::vector<int> slotSymbols;
    std::vector<int> slotPrizes;
    // Lucky wheel: the symbol id of each of the 24 sectors, the coins per symbol id and the sector
    // the wheel stops on.
    std::vector<int> wheelSectors;
    std::vector<int> sectorRewards;
    int finalSector = 0;
};

MiniGameOutcome drawScratch(const ScratchSettings& s, Random& rng);
MiniGameOutcome drawSlot(const SlotSettings& s, Random& rng);
MiniGameOutcome drawWheel(const WheelSettings& s, Random& rng);
MiniGameOutcome drawMiniGame(MiniGame game, const Settings& s, Random& rng);

}  // namespace server
