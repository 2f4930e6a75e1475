/*
 * Reads one seat from a server snapshot and later carries the values of a newer reading into a
 * seat already held. Values come through the readers of the owning game, and the finished seat is
 * entered in that game's registry under its object id. An update copies plain values and then
 * raises one event. The suits the bot believes in are local state: neither the reading nor the
 * update touches them, only the inference methods do.
 */
#include "king/models/KingPlayerModel.h"

#include <algorithm>

#include "king/constants/C_CardSuit.h"
#include "king/events/PlayerEvent.h"
#include "king/models/CardZoneModel.h"
#include "king/models/KingModel.h"
#include "models/ShortPlayer.h"
#include "net/ServerObject.h"

// The zones take the parameter rather than game_, which is declared after them and so is not yet
// set when they are made.
KingPlayerModel::KingPlayerModel(KingModel* game)
    : hand(std::make_shared<CardZoneModel>(this, game)),
      trick(std::make_shared<CardZoneModel>(this, game)),
      game_(game) {}

KingPlayerModel::~KingPlayerModel() {
    // A zone kept by a component must not point at a seat that is gone.
    if (hand) hand->owner = nullptr;
    if (trick) trick->owner = nullptr;
}

void KingPlayerModel::fromServerObject(const net::ServerObject& seat) {
    userId = game_->readInt(seat, "userId");
    // Read directly instead of through readUtf, because a missing name is meaningful here: it
    // marks an empty seat and must stay apart from an empty string.
    const std::string* name = seat.tryGetUtfString("username");
    username = name ? std::optional<std::string>(*name) : std::nullopt;
    avatar = game_->readUtf(seat, "avatar");
    hand = std::make_shared<CardZoneModel>(this, game_);
    hand->fromServerObject(game_->readObject(seat, "hand"));
    trick = std::make_shared<CardZoneModel>(this, game_);
    trick->fromServerObject(game_->readObject(seat, "trick"));
    objId = game_->readInt(seat, "objId");
    isActive = game_->readBool(seat, "isActive");
    tricksMade = game_->readInt(seat, "tricksMade");
    isBot = game_->readBool(seat, "isBot");
    calcBotMove = game_->readBool(seat, "calcBotMove");
    isWinner = game_->readBool(seat, "isWinner");
    moneyReward = game_->readInt(seat, "moneyReward");
    xpReward = game_->readInt(seat, "experienceReward");
    trumpGamesRemaining = game_->readInt(seat, "trumpGamesRemaining");
    negativeGamesRemaining = game_->readInt(seat, "negativeGamesRemaining");
    gameScore = game_->readInt(seat, "gameScore");
    totalScore = game_->readInt(seat, "totalScore");
    dbId = game_->readInt(seat, "dbId");
    level = game_->readInt(seat, "level");
    money = game_->readInt(seat, "money");
    // Comes after objId has been read, since the registry files the seat under that id.
    game_->registerObject(*this);
}

// An object that is not a seat is ignored without an event. The hand and trick pointers are left
// as they are, so whatever is bound to those zones keeps them.
void KingPlayerModel::compareTo(SimpleModel& other) {
    auto* newer = dynamic_cast<KingPlayerModel*>(&other);
    if (!newer) return;
    username = newer->username;
    userId = newer->userId;
    avatar = newer->avatar;
    isActive = newer->isActive;
    tricksMade = newer->tricksMade;
    isBot = newer->isBot;
    isWinner = newer->isWinner;
    moneyReward = newer->moneyReward;
    xpReward = newer->xpReward;
    trumpGamesRemaining = newer->trumpGamesRemaining;
    negativeGamesRemaining = newer->negativeGamesRemaining;
    gameScore = newer->gameScore;
    totalScore = newer->totalScore;
    dbId = newer->dbId;
    level = newer->level;
    money = newer->money;
    // Raised only once every value is copied, so a listener never sees a half-updated seat.
    PlayerEvent e(PlayerEvent::UPDATED, this);
    dispatchEvent(e);
}

std::shared_ptr<ShortPlayer> KingPlayerModel::toShortPlayer() const {
    auto p = std::make_shared<ShortPlayer>();
    p->fbName = username;
    p->userDbId = dbId;
    p->fbAvatar = avatar;
    p->money = money;
    p->level = level;
    return p;
}

bool KingPlayerModel::mayOwnSuit(std::string_view suit) const {
    if (!suitsOwned) return C_CardSuit::ordinal(suit) >= 0;
    return std::find(suitsOwned->begin(), suitsOwned->end(), suit) != suitsOwned->end();
}

void KingPlayerModel::removeOwnedSuit(std::string_view suit) {
    // An unset list means all four suits, so it is filled before one is taken out: the first
    // removal leaves three. Removing a suit that is already gone changes nothing.
    if (!suitsOwned) resetInferenceSuits();
    auto it = std::find(suitsOwned->begin(), suitsOwned->end(), suit);
    if (it != suitsOwned->end()) suitsOwned->erase(it);
}

void KingPlayerModel::resetInference() {
    hasPenaltyCards = true;
    resetInferenceSuits();
}

void KingPlayerModel::resetInferenceSuits() {
    // Replaces the earlier list, so suits removed before are possible again.
    suitsOwned.emplace(C_CardSuit::SUITS.begin(), C_CardSuit::SUITS.end());
}
