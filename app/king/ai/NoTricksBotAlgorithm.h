// The bot of the no-tricks contract: leads its relatively lowest card and ducks under the winning
// card whenever it can.
#pragma once

#include <array>
#include <cstdint>

#include "king/ai/BotAlgorithm.h"

class NoTricksBotAlgorithm : public BotAlgorithm {
public:
    using BotAlgorithm::BotAlgorithm;

    double evaluateContract() override;
    CardModel* selectTrickLeadCard() override;
    CardModel* onTrickSuitNotOwned() override;
    CardModel* respondToSuit() override;
};
