/*
 * Runs the tournament on the client: it asks for the state, signs the player up, pays entry fees
 * and rewards on the local record and reloads when a phase ends. Requests go out through reload
 * and onSignUpRequest, each raising a flag that says which answer is awaited; onReply matches
 * answers to these flags and passes them to update, which replaces the state and tells the bus.
 * The reply listener is shared by both requests and stays on only while one of them is open.
 */
#include "models/TournamentModel.h"

#include "components/TournamentRewardWin.h"
#include "components/TournamentWin.h"
#include "constants/C_CommType.h"
#include "controllers/AnalyticsController.h"
#include "controllers/BaseGameController.h"
#include "controllers/TimerController.h"
#include "di/ServiceContainer.h"
#include "events/AppEvent.h"
#include "events/TimeEvent.h"
#include "models/AppModel.h"
#include "models/Countdown.h"
#include "models/ShortPlayer.h"
#include "net/ServerClient.h"
#include "net/ServerEvents.h"
#include "net/ServerObject.h"
#include "runtime/Log.h"
#include "util/Money.h"

TournamentModel::TournamentModel() : phaseCountdown(std::make_shared<Countdown>(0)) {}

TournamentModel::~TournamentModel() {
    // Both senders hold handlers that point to this object, so it has to leave them before it is
    // destroyed.
    if (dispatcher) dispatcher->offAll(this);
    if (server) server->offAll(this);
}

void TournamentModel::inject(di::Injector& in) {
    BaseGameModel::inject(in);
    // Without a timer the phase is not counted down; without analytics nothing is logged.
    try {
        // The timer and the analytics are optional: a missing service is caught and left null, and
        // later uses check for it.
        in.inject(timer);
    } catch (const di::ServiceNotFound&) {
        timer.reset();
    }
    try {
        in.inject(analytics, "analytics");
    } catch (const di::ServiceNotFound&) {
        analytics.reset();
    }
}

void TournamentModel::postConstruct() {
    phaseCountdown = std::make_shared<Countdown>(0);
    // The timer gets the same countdown object that update sets later, so the pointer must not be
    // replaced after this.
    if (timer) timer->registerCountdown(phaseCountdown);
    if (!dispatcher) return;
    dispatcher->on(AppEvent::LOAD_TOURNAMENT, this, &TournamentModel::onLoadTournament);
    dispatcher->on(AppEvent::SIGN_UP_TOURNAMENT_REQ, this, &TournamentModel::onSignUpRequest);
    dispatcher->on(AppEvent::CLAIM_TOURNAMENT_REWARD, this, &TournamentModel::onClaimReward);
    // A reward that came with the login can be shown only in the lobby and with a local player.
    // Either may come about last, so the check runs after navigation and after a user update.
    dispatcher->on(AppEvent::NAVIGATION_COMPLETE, this, &TournamentModel::checkMissedReward);
    dispatcher->on(AppEvent::USER_UPDATED, this, &TournamentModel::checkMissedReward);
}

void TournamentModel::update(const net::ServerObject& obj) {
    const net::ServerObject* t = obj.tryGetObject("tournament");
    if (!t) {
        runtime::trace("tournament: a reply without its tournament object; nothing changed");
        return;
    }
    // Tier and phase keep their old values when the reply leaves them out; the fields further down
    // fall back to 0, false or an empty list.
    tier = t->tryGetInt("tier").value_or(tier);
    phase = t->tryGetInt("phase").value_or(phase);
    // 0 completes the countdown at once, so the next tick reloads; a negative count never ticks.
    phaseCountdown->setSecondsRemaining64(t->tryGetLong("phaseEnd").value_or(0));
    signedUp = t->tryGetBool("signedUp").value_or(false);
    fee = t->tryGetInt("fee").value_or(0);
    rankings.clear();
    if (const net::ServerArray* rows = t->tryGetArray("rankings")) {
        for (std::size_t i = 0; i < rows->size(); ++i) {
            const net::ServerObject* row = rows->tryGetObject(i);
            if (!row) continue;
            TournamentRankInfo info;
            // The place is the position in the array, counted from 1. A skipped element keeps its
            // number: if the second of three is no object, the places are 1 and 3.
            info.updateFrom(static_cast<std::int32_t>(i + 1), *row);
            rankings.push_back(std::move(info));
        }
    }
    pendingReward_ = t->tryGetInt("reward").value_or(0);
    prizePool = t->tryGetInt("prizePool").value_or(0);
    // Sent once the new state is complete, so listeners can read it, but before a reward is added
    // to the player's money.
    if (dispatcher) {
        AppEvent updated(AppEvent::TOURNAMENT_UPDATED);
        dispatcher->dispatchEvent(updated);
    }
    if (pendingReward_ > 0) {
        const std::int32_t reward = pendingReward_;
        // Cleared before the reward is paid, so the same amount isn't left pending.
        pendingReward_ = 0;
        showReward(reward);
    }
    // The tick is followed only after a first reply has set the countdown, and the flag keeps
    // later updates from subscribing again.
    if (!checkSubscribed_ && dispatcher) {
        checkSubscribed_ = true;
        dispatcher->on(TimeEvent::TICK, this, &TournamentModel::onTick);
    }
}

bool TournamentModel::playerHasEntryFee() const {
    // Money equal to the fee is enough; without a local player the answer is false.
    return appModel && appModel->localPlayer && fee <= appModel->localPlayer->money;
}

void TournamentModel::showReward(std::int32_t money) {
    // The local balance is raised at once, while the claim goes to the server separately through
    // onClaimReward.
    if (appModel && appModel->localPlayer)
        appModel->localPlayer->money = Money::add(appModel->localPlayer->money, money);
    if (gameController) gameController->displayWindow(std::make_shared<TournamentRewardWin>(money));
}

void TournamentModel::listen() {
    // Several requests may be open at a time, but one listener serves them all.
    if (listening_ || !server) return;
    listening_ = true;
    server->on(net::ServerEvent::EXTENSION_RESPONSE, this, &TournamentModel::onReply);
}

void TournamentModel::reload(std::function<void()> then) {
    // The callbacks pile up until an answer comes. When reload is called twice before that, the
    // first answer serves both callers and a second one is ignored.
    if (then) infoWaiters_.push_back(std::move(then));
    awaitingInfo_ = true;
    listen();
    if (server) server->send(net::ExtensionRequest{C_CommType::LOAD_TOURNAMENT_INFO, {}, nullptr});
}

void TournamentModel::onReply(net::ExtensionResponseEvent& e) {
    if (e.cmd == C_CommType::LOAD_TOURNAMENT_INFO && awaitingInfo_) {
        awaitingInfo_ = false;
        // The callbacks are moved out before they run, because one of them may call reload and add
        // to the list. Such a call also raises awaitingInfo_ again, which keeps the listener on at
        // the end of this method.
        auto waiters = std::move(infoWaiters_);
        infoWaiters_.clear();
        // The state is updated before the callbacks run, so they see the new tournament.
        update(e.params);
        for (auto& w : waiters) w();
    } else if (e.cmd == C_CommType::SIGN_UP_TOURNAMENT && awaitingSignUp_) {
        awaitingSignUp_ = false;
        if (analytics) analytics->logEvent("tournament", {{"action", "signUp"}});
        const net::ServerObject* t = e.params.tryGetObject("tournament");
        // The fee is paid when the reply makes the player an entrant, not for a reply that finds
        // the player signed up already.
        const bool nowSignedUp = t && t->tryGetBool("signedUp").value_or(false);
        // Must come before update, which overwrites signedUp and fee: the comparison needs the
        // state before the reply, and the fee taken is the one known until then.
        if (nowSignedUp && !signedUp && appModel && appModel->localPlayer)
            appModel->localPlayer->money = Money::sub(appModel->localPlayer->money, fee);
        // Sent after the fee is taken, so listeners read the reduced balance. This model's own
        // checkMissedReward listens to it too.
        if (dispatcher) {
            AppEvent user(AppEvent::USER_UPDATED);
            dispatcher->dispatchEvent(user);
        }
        update(e.params);
    } else {
        // Answers to other commands, or ones nobody waits for, leave the listener as it is.
        return;
    }
    if (!awaitingInfo_ && !awaitingSignUp_ && server) {
        listening_ = false;
        server->off(net::ServerEvent::EXTENSION_RESPONSE, this, &TournamentModel::onReply);
    }
}

void TournamentModel::onTick() {
    // When the phase time has run out, the next phase is fetched from the server and not worked
    // out here.
    if (phaseCountdown && phaseCountdown->isComplete()) reload();
}

void TournamentModel::onLoadTournament() {
    // The window opens before the answer is there; the update event tells when fresh data has
    // come.
    if (gameController) gameController->displayWindow(std::make_shared<TournamentWin>());
    reload();
}

void TournamentModel::onSignUpRequest() {
    // The flag is raised before sending, since onReply drops a sign-up answer that isn't awaited.
    awaitingSignUp_ = true;
    listen();
    if (server) server->send(net::ExtensionRequest{C_CommType::SIGN_UP_TOURNAMENT, {}, nullptr});
}

void TournamentModel::onClaimReward() {
    if (analytics) analytics->logEvent("tournament", {{"action", "getReward"}});
    // No answer is awaited and the balance isn't touched here, as showReward has already added the
    // money.
    if (server) server->send(net::ExtensionRequest{C_CommType::CLAIM_TOURNAMENT_REWARD, {}, nullptr});
}

void TournamentModel::checkMissedReward() {
    if (!gameController || !gameController->isInLobby() || !appModel || !appModel->localPlayer) return;
    auto& player = *appModel->localPlayer;
    if (player.tournamentReward <= 0) return;
    const std::int32_t reward = player.tournamentReward;
    // Set to 0 before paying: both events that lead here can follow each other, and the second
    // must find nothing left to pay.
    player.tournamentReward = 0;
    showReward(reward);
}
