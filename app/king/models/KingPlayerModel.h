// One seat of the King table: the player, the seat's hand and won tricks, turn and bot flags,
// scores and rewards, plus what the bot believes about the cards the seat still holds.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "display/Geom.h"
#include "models/SimpleModel.h"

class KingModel;
class CardZoneModel;
class ShortPlayer;
namespace net {
class ServerObject;
}

class KingPlayerModel : public SimpleModel {
public:
    explicit KingPlayerModel(KingModel* game);
    ~KingPlayerModel() override;

    std::int32_t userId = 0;
    // None for an empty seat.
    std::optional<std::string> username;
    std::string avatar;
    std::shared_ptr<CardZoneModel> hand;
    std::shared_ptr<CardZoneModel> trick;
    bool isActive = false;
    std::int32_t tricksMade = 0;
    bool isBot = false;
    bool calcBotMove = false;
    bool isWinner = false;
    std::int32_t moneyReward = 0;
    std::int32_t xpReward = 0;
    std::int32_t trumpGamesRemaining = 0;
    std::int32_t negativeGamesRemaining = 0;
    std::int32_t gameScore = 0;
    std::int32_t totalScore = 0;
    std::int32_t dbId = 0;
    std::int32_t level = 0;
    std::int32_t money = 0;

    // Local: turn expiries left before the local player gives up; never taken from an update.
    std::int32_t timeoutsRemaining = 3;
    // Local: the seat's direction on the screen, set by the table.
    display::Point vector;
    // Local, the bot's inference: suits the seat may still hold (none before the first contract
    // choice of the room, which counts as all four) and whether it may still hold penalty cards.
    std::optional<std::vector<std::string>> suitsOwned;
    bool hasPenaltyCards = true;

    void fromServerObject(const net::ServerObject& seat);
    // The seat difference: the 16 server members, then UPDATED (changed or not).
    void compareTo(SimpleModel& newer) override;
    std::shared_ptr<ShortPlayer> toShortPlayer() const;

    // Whether the bot still believes the seat may hold the suit.
    bool mayOwnSuit(std::string_view suit) const;
    // The seat showed it holds none of the suit.
    void removeOwnedSuit(std::string_view suit);
    // Starts the inference afresh: all four suits, penalty cards possible.
    void resetInference();

private:
    void resetInferenceSuits();

    KingModel* game_;
};
