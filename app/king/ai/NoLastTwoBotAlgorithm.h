// The bot of the no-last-two-tricks contract: sheds high cards while more than two tricks remain,
// then ducks.
#pragma once

#include <array>
#include <cstdint>

#include "king/ai/BotAlgorithm.h"

class NoLastTwoBotAlgorithm : public BotAlgorithm {
public:
    using BotAlgorithm::BotAlgorithm;

    double evaluateContract() override;
    CardModel* selectTrickLeadCard() override;
    CardModel* onTrickSuitNotOwned() override;
    CardModel* respondToSuit() override;
};
