// The bot driver: picks a contract or a card for the seat the app acts for (a bot seat whose move
// the server delegated, or the local player after the turn timer ran out), with one algorithm per
// contract, and keeps what it infers about the other seats fresh for each game.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "controllers/BaseController.h"

class KingModel;
class KingPlayerModel;
class CardModel;
class BotAlgorithm;

class KingBot : public BaseController {
public:
    // Builds the algorithms and subscribes the per-game reset to the model's MODEL_UPDATE.
    explicit KingBot(KingModel& kingModel);
    ~KingBot() override;

    // Rates every contract the acting seat may still choose. False, with contractToSelect kept,
    // when nothing is eligible.
    bool selectContract();
    // The card to play; a random allowed card when the rules find none the server allows; null
    // when the acting seat has no allowed card at all.
    CardModel* getPlayCard();
    // What the current contract's lead, void or follow rule picks, before any fallback; null
    // when the rule finds nothing.
    CardModel* getRuleCard();
    // The first active bot seat, else the local player's seat (a timed-out turn).
    KingPlayerModel* getActiveBot() const;

    BotAlgorithm& algorithm(std::int32_t contract) {
        return *_contractAlgorithms.at(static_cast<std::size_t>(contract));
    }

    std::int32_t contractToSelect = 0;
    std::optional<std::string> trumpToSelect;

private:
    void onModelUpdate();

    KingModel& _model;
    std::array<std::unique_ptr<BotAlgorithm>, 7> _contractAlgorithms;
    bool _gameInitialized = false;
};
