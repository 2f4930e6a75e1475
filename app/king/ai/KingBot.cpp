/*
 * Turns the model's state into a contract or a card by handing the decision to the algorithm
 * stored under the contract's number. Both paths first settle which seat acts, then call
 * commonAnalysis before asking the algorithm anything, since its answers rest on the fields that
 * call refreshes. A rule may find no card; getPlayCard checks the result against the allowed cards
 * and draws a random one if it does not fit.
 */
#include "king/ai/KingBot.h"

#include <algorithm>

#include "king/ai/BotAlgorithm.h"
#include "king/ai/HeartsBotAlgorithm.h"
#include "king/ai/NoBoysBotAlgorithm.h"
#include "king/ai/NoKingBotAlgorithm.h"
#include "king/ai/NoLastTwoBotAlgorithm.h"
#include "king/ai/NoQueensBotAlgorithm.h"
#include "king/ai/NoTricksBotAlgorithm.h"
#include "king/ai/TrumpBotAlgorithm.h"
#include "king/constants/C_King.h"
#include "king/events/KingEvent.h"
#include "king/models/KingModel.h"
#include "runtime/Log.h"

KingBot::KingBot(KingModel& kingModel) : _model(kingModel) {
    _contractAlgorithms[C_King::TRUMP] = std::make_unique<TrumpBotAlgorithm>(_model, *this);
    _contractAlgorithms[C_King::NO_TRICKS] = std::make_unique<NoTricksBotAlgorithm>(_model, *this);
    _contractAlgorithms[C_King::NO_HEARTS] = std::make_unique<HeartsBotAlgorithm>(_model, *this);
    _contractAlgorithms[C_King::NO_BOYS] = std::make_unique<NoBoysBotAlgorithm>(_model, *this);
    _contractAlgorithms[C_King::NO_QUEENS] = std::make_unique<NoQueensBotAlgorithm>(_model, *this);
    _contractAlgorithms[C_King::NO_KING] = std::make_unique<NoKingBotAlgorithm>(_model, *this);
    _contractAlgorithms[C_King::NO_LAST_2] = std::make_unique<NoLastTwoBotAlgorithm>(_model, *this);
    _model.on(KingEvent::MODEL_UPDATE, this, &KingBot::onModelUpdate);
}

KingBot::~KingBot() {
    _model.offAll(this);
}

// Updates can arrive repeatedly while a contract is being chosen; the flag lets only the first one
// reset the inferences, and GAME_RUNNING rearms it for the next selection.
void KingBot::onModelUpdate() {
    if (_model.state == C_King::SELECT_CONTRACT && !_gameInitialized) {
        for (auto& seat : _model.players) seat->resetInference();
        _gameInitialized = true;
    } else if (_model.state == C_King::GAME_RUNNING) {
        _gameInitialized = false;
    }
}

KingPlayerModel* KingBot::getActiveBot() const {
    for (const auto& seat : _model.players)
        if (seat->isBot && seat->isActive) return seat.get();
    return _model.me();
}

bool KingBot::selectContract() {
    KingPlayerModel* seat = getActiveBot();
    if (!seat) return false;
    const std::vector<std::int32_t> none;
    // An absent negativeContracts counts as an empty list, which leaves only trump eligible.
    const std::vector<std::int32_t>& open = _model.negativeContracts ? *_model.negativeContracts : none;
    bool found = false;
    double bestScore = 0;
    for (std::int32_t c : C_King::ALL_CONTRACTS) {
        const bool eligible = c == C_King::TRUMP ? seat->trumpGamesRemaining > 0
                                                 : seat->negativeGamesRemaining > 0 &&
                                                       std::find(open.begin(), open.end(), c) != open.end();
        if (!eligible) continue;
        BotAlgorithm& alg = algorithm(c);
        alg.commonAnalysis();
        const double score = alg.evaluateContract();
        // found lets the first eligible contract in even with a negative score, which would lose
        // to the initial 0. On a tie the earlier one in ALL_CONTRACTS stays. Rating trump also
        // writes trumpToSelect, even if another contract wins afterwards.
        if (!found || score > bestScore) {
            found = true;
            bestScore = score;
            contractToSelect = c;
        }
    }
    return found;
}

CardModel* KingBot::getRuleCard() {
    KingPlayerModel* seat = getActiveBot();
    if (!seat) return nullptr;
    // Has to precede algorithm(), whose at() throws for an index outside the array.
    if (!C_King::isContract(_model.contract)) {
        runtime::trace("KingBot: contract " + std::to_string(_model.contract) + " is unknown; a random card");
        return nullptr;
    }
    BotAlgorithm& alg = algorithm(_model.contract);
    alg.commonAnalysis();
    if (_model.play->cards.empty()) return alg.selectTrickLeadCard();
    if (KingModel::getPlayerHandCards(*seat, _model.play->cards.front()->suit).empty())
        return alg.onTrickSuitNotOwned();
    return alg.respondToSuit();
}

CardModel* KingBot::getPlayCard() {
    KingPlayerModel* seat = getActiveBot();
    if (!seat) return nullptr;
    const CardList allowed = KingModel::getAllowedCards(*seat);
    if (allowed.empty()) return nullptr;
    CardModel* card = getRuleCard();
    // Compares pointers, so a rule must return the very object held in the allowed list, not an
    // equal card.
    if (!card || std::find(allowed.begin(), allowed.end(), card) == allowed.end())
        card = _model.getRandomCard(allowed);
    return card;
}
