// The bot of the trump contract: rates the hand and names the trump suit; leads from strength,
// draws trumps when clearly longer in them, and follows with the cheapest card that wins.
#pragma once

#include <array>
#include <cstdint>

#include "king/ai/BotAlgorithm.h"

class TrumpBotAlgorithm : public BotAlgorithm {
public:
    using BotAlgorithm::BotAlgorithm;

    double evaluateContract() override;
    CardModel* selectTrickLeadCard() override;
    CardModel* onTrickSuitNotOwned() override;
    CardModel* respondToSuit() override;

    // Value of holding n cards of a suit (0 to 13).
    static constexpr std::array<std::int32_t, 14> LENGTH_VALUES = {-10, -10, -10, -6, 1,  3,  5,
                                                                   7,   9,   11,  13, 15, 17, 19};

    // Each takes lists sorted high to low; `unplayed` holds the suit's cards in the four hands.
    CardModel* selectLeadValue(const CardList& unplayed, const CardList& mine) const;
    std::size_t getRankOfTopCard(const CardList& unplayed) const;
    CardModel* findCertainTrick() const;
    CardModel* developLongSuit() const;
    CardModel* findSafeCard() const;
};
