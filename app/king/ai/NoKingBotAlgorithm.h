// The bot of the no-king-of-hearts contract: keeps the king of hearts out of its own tricks.
#pragma once

#include <array>
#include <cstdint>

#include "king/ai/BotAlgorithm.h"

class NoKingBotAlgorithm : public BotAlgorithm {
public:
    using BotAlgorithm::BotAlgorithm;

    double evaluateContract() override;
    CardModel* selectTrickLeadCard() override;
    CardModel* onTrickSuitNotOwned() override;
    CardModel* respondToSuit() override;

    // By my number of hearts, when I hold the king of hearts.
    static constexpr std::array<std::int32_t, 14> KING_TABLE = {0, -10, -10, -3, 1, 3, 5,
                                                                0, 0,   0,   0,  0, 0, 0};
};
