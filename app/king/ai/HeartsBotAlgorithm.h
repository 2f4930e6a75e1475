// The bot of the no-hearts contract: leads low hearts only when they are safely low, else its
// shortest side suit; throws its highest heart when void; ducks when a heart is in or may come.
#pragma once

#include <array>
#include <cstdint>

#include "king/ai/BotAlgorithm.h"

class HeartsBotAlgorithm : public BotAlgorithm {
public:
    using BotAlgorithm::BotAlgorithm;

    double evaluateContract() override;
    CardModel* selectTrickLeadCard() override;
    CardModel* onTrickSuitNotOwned() override;
    CardModel* respondToSuit() override;
};
