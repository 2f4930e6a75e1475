// The bot of the no-queens contract: keeps away from the queens.
#pragma once

#include <array>
#include <cstdint>

#include "king/ai/BotAlgorithm.h"

class NoQueensBotAlgorithm : public BotAlgorithm {
public:
    using BotAlgorithm::BotAlgorithm;

    double evaluateContract() override;
    CardModel* selectTrickLeadCard() override;
    CardModel* onTrickSuitNotOwned() override;
    CardModel* respondToSuit() override;
};
