// The bot of the no-boys contract: keeps away from the jacks and kings.
#pragma once

#include <array>
#include <cstdint>

#include "king/ai/BotAlgorithm.h"

class NoBoysBotAlgorithm : public BotAlgorithm {
public:
    using BotAlgorithm::BotAlgorithm;

    double evaluateContract() override;
    CardModel* selectTrickLeadCard() override;
    CardModel* onTrickSuitNotOwned() override;
    CardModel* respondToSuit() override;

    static constexpr std::array<std::int32_t, 14> LOW_SUIT = {0, 4, 3, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    static constexpr std::array<std::int32_t, 14> HIGH_SUIT = {0, -8, -6, -4, -2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
};
