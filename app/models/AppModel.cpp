/*
 * Takes server replies apart into the shared state that views and controllers read. A mini-game's
 * price leaves the balance as soon as its reply arrives, while the win waits in moneyReward until
 * MONEY_GAINED on the bus runs addRewards(), so a view can finish its animation first. Gifts skip
 * that wait and are added directly. Methods that change the balance do nothing without a local
 * player.
 */
#include "models/AppModel.h"

#include "controllers/TimerController.h"
#include "di/ServiceContainer.h"
#include "events/AppEvent.h"
#include "net/ServerEvents.h"
#include "net/ServerObject.h"
#include "runtime/Log.h"
#include "util/Money.h"

AppModel* AppModel::instance_ = nullptr;

AppModel::AppModel(std::string zoneName, std::string gameUrl)
    : zoneName(std::move(zoneName)), gameUrl(std::move(gameUrl)) {
    instance_ = this;
}

AppModel::~AppModel() {
    if (dispatcher) dispatcher->offAll(this);
    // Destroying an older model must not clear the pointer to a newer one.
    if (instance_ == this) instance_ = nullptr;
}

AppModel* AppModel::getInstance() {
    return instance_;
}

void AppModel::inject(di::Injector& in) {
    BaseModel::inject(in);
    in.inject(timerController);
}

void AppModel::postConstruct() {
    // Needs the dispatcher, so inject() has to run first.
    dispatcher->on(AppEvent::MONEY_GAINED, this, &AppModel::addRewards);
}

void AppModel::userUpdated() {
    if (!dispatcher) return;
    AppEvent e(AppEvent::USER_UPDATED);
    dispatcher->dispatchEvent(e);
}

void AppModel::setLocalPlayer(const net::LoginEvent& login) {
    setLocalPlayer(login.user, login.data);
}

void AppModel::setLocalPlayer(const net::ServerUser& user, const net::ServerObject& reply) {
    // The old countdowns must be unregistered while localPlayer still leads to them; once it is
    // replaced, they can no longer be reached from here.
    if (localPlayer && timerController) {
        timerController->unregisterCountdown(localPlayer->giftCountdown);
        timerController->unregisterCountdown(localPlayer->minigameCountdown);
    }
    auto player = std::make_shared<ShortPlayer>();
    if (timerController) {
        timerController->registerCountdown(player->giftCountdown);
        timerController->registerCountdown(player->minigameCountdown);
    }
    localPlayer = player;
    player->fromObj(user, &reply);
}

void AppModel::setGift(const net::ServerObject& reply) {
    if (!localPlayer) return;
    std::int32_t gift = reply.getInt("gift");
    if (gift <= 0) return;
    localPlayer->money = Money::add(localPlayer->money, gift);
    // Listeners already see the new balance, but still the old gift countdown, which is set after
    // the event.
    if (dispatcher) {
        AppEvent e(AppEvent::GIFT_RECEIVED);
        dispatcher->dispatchEvent(e);
    }
    localPlayer->giftCountdown->setSecondsRemaining64(reply.getLong("nextMoneyGift"));
}

void AppModel::addRewards() {
    if (!localPlayer) return;
    localPlayer->money = Money::add(localPlayer->money, moneyReward);
    localPlayer->experience = Money::add(localPlayer->experience, xpReward);
    // Clearing both amounts makes a repeated MONEY_GAINED add nothing. USER_UPDATED follows last,
    // so its listeners read the final values.
    moneyReward = 0;
    xpReward = 0;
    userUpdated();
}

bool AppModel::isValidTier(std::int32_t tier) const {
    // The sign is tested before the casts, since a negative tier would turn into a huge index.
    // With three tiers, 0 to 2 pass.
    return tier >= 0 && static_cast<std::size_t>(tier) < ENTRY_FEES.size() &&
           static_cast<std::size_t>(tier) < PRIZES.size();
}

bool AppModel::playerHasTierFee() const {
    if (!localPlayer || !isValidTier(tierSelected)) return false;
    return localPlayer->money >= ENTRY_FEES[static_cast<std::size_t>(tierSelected)];
}

void AppModel::subtractFees() {
    if (!localPlayer || !isValidTier(tierSelected)) return;
    // The balance is not compared with the fee here; playerHasTierFee() answers that question.
    localPlayer->money = Money::sub(localPlayer->money, ENTRY_FEES[static_cast<std::size_t>(tierSelected)]);
}

void AppModel::setMiniGameCommon(const net::ServerObject& reply) {
    if (!localPlayer) return;
    // With 1000 coins, a price of 100 and a win of 300, USER_UPDATED announces 900 now and
    // addRewards() makes it 1200 later. The reward is stored after the event and replaces the
    // previous one rather than adding to it.
    localPlayer->money = Money::sub(localPlayer->money, reply.getInt("price"));
    userUpdated();
    moneyReward = reply.getInt("moneyReward");
    localPlayer->minigameCountdown->setSecondsRemaining64(reply.getLong("miniGameCooldown"));
    localPlayer->miniGameType = reply.getInt("miniGameType");
}

void AppModel::setScratchGame(const net::ServerObject& reply) {
    setMiniGameCommon(reply);
    scratchPrizes = reply.getIntArray("scratchPrizes");
    scratchSymbols = reply.getIntArray("scratchSymbols");
    scratchWinSymIndexes = reply.getIntArray("scratchWinSymIndexes");
}

void AppModel::setSlotGame(const net::ServerObject& reply) {
    setMiniGameCommon(reply);
    slotSymbols = reply.getIntArray("slotSymbols");
    slotPrizes = reply.getIntArray("slotPrizes");
}

void AppModel::setWheelGame(const net::ServerObject& reply) {
    setMiniGameCommon(reply);
    sectorRewards = reply.getIntArray("sectorRewards");
    wheelSectors = reply.getIntArray("wheelSectors");
    finalSector = reply.getInt("finalSector");
}

void AppModel::setRewards(const net::ServerObject& loginReply) {
    const auto* fees = loginReply.tryGetIntArray("tierFees");
    const auto* prizes = loginReply.tryGetIntArray("tierRewards");
    // Four fees with three prizes change neither table. The mini-game price below is taken in
    // either case.
    if (fees && prizes && fees->size() == prizes->size()) {
        ENTRY_FEES = *fees;
        PRIZES = *prizes;
    } else {
        runtime::trace("login reply: tierFees and tierRewards missing or of different lengths; tiers kept");
    }
    MINIGAME_PRICE = loginReply.getInt("miniGamePrice");
}

bool AppModel::playerHasMinigameFee() const {
    return localPlayer && localPlayer->money >= MINIGAME_PRICE;
}

bool AppModel::isMe(const ShortPlayer& player) const {
    if (!localPlayer) return false;
    // Equal user ids settle it at once. If a user record is absent or the ids differ, the database
    // ids decide.
    if (player.user && localPlayer->user && player.user->id == localPlayer->user->id) return true;
    return player.userDbId == localPlayer->userDbId;
}
