/*
 * Handles both directions of a challenge between friends. An outgoing one asks for a tier in a
 * window if the friend is online and sends it to the server; otherwise it goes out through
 * Facebook. An incoming one is kept in kept_ and shown at once in the lobby, or after the next
 * navigation that ends there if the wait has not run out. The bus listeners for the tier and for
 * the answer are added when the question is asked and removed with the first reply.
 */
#include "models/ChallengeModel.h"

#include "components/AlertWindow.h"
#include "components/BaseWindow.h"
#include "components/ChallengeWin.h"
#include "constants/C_Challenge.h"
#include "constants/C_CommType.h"
#include "constants/C_Game.h"
#include "controllers/BaseGameController.h"
#include "controllers/FBController.h"
#include "di/ServiceContainer.h"
#include "events/AppEvent.h"
#include "models/AppModel.h"
#include "models/FriendModel.h"
#include "net/ServerClient.h"
#include "net/ServerEvents.h"
#include "runtime/Log.h"
#include "tween/Manager.h"
#include "util/OptionalService.h"

ChallengeModel::~ChallengeModel() {
    // The timer's callback holds a bare pointer to this model and must not outlive it.
    if (pendingTimer_) pendingTimer_->kill();
    if (dispatcher) dispatcher->offAll(this);
    if (server) server->offAll(this);
    // The game controller was handed the window too, so it may live longer than the model its
    // close handler points to.
    if (outgoingWindow_) outgoingWindow_->offAll(this);
}

void ChallengeModel::inject(di::Injector& in) {
    BaseModel::inject(in);
    in.inject(appModel);
    // Both services may be absent, which is why each use tests for null.
    injectOptional(in, friendModel);
    injectOptional(in, fbController, "fbController");
}

void ChallengeModel::postConstruct() {
    if (dispatcher) {
        dispatcher->on(AppEvent::FRIEND_CHALLENGE, this, &ChallengeModel::onChallengeFriend);
        dispatcher->on(AppEvent::NAVIGATION_COMPLETE, this, &ChallengeModel::onNavigationComplete);
    }
    if (server) server->on(net::ServerEvent::EXTENSION_RESPONSE, this, &ChallengeModel::onExtension);
}

bool ChallengeModel::inLobby() const {
    return gameController && gameController->isInLobby();
}

void ChallengeModel::send(const net::ServerObject& params) {
    if (server) server->send(net::ExtensionRequest{C_CommType::START_CHALLENGE_GAME, params, nullptr});
}

// --- outgoing ---------------------------------------------------------------------------------

void ChallengeModel::onChallengeFriend(di::Event& e) {
    const auto* p = e.dataAs<std::shared_ptr<ShortPlayer>>();
    // The event carries a shared pointer, so the data itself may be absent or the pointer in it
    // empty.
    if (!p || !*p) return;
    challengedFriend_ = *p;
    if (challengedFriend_->buddy && challengedFriend_->buddy->isOnline) {
        if (!appModel || appModel->zoneName != C_Game::BACKGAMMON) return;
        // The window starts from keptTier_, which holds the tier of the last incoming challenge
        // shown.
        outgoingWindow_ = openChallengeWindow(challengedFriend_, keptTier_, false);
        if (dispatcher)
            dispatcher->on(AppEvent::CHALLENGE_TIER_SELECTED, this, &ChallengeModel::onTierSelected);
        if (outgoingWindow_) {
            // Closing without a choice drops the friend and the tier listener, so a later tier
            // event cannot send this challenge.
            outgoingWindow_->on(
                BaseWindow::CLOSE_PRESSED,
                [this](di::Event&) {
                    challengedFriend_.reset();
                    if (dispatcher)
                        dispatcher->off(AppEvent::CHALLENGE_TIER_SELECTED, this,
                                        &ChallengeModel::onTierSelected);
                },
                this);
        }
        return;
    }
    sendFacebookChallenge(*challengedFriend_);
    challengedFriend_.reset();
}

void ChallengeModel::onTierSelected(di::Event& e) {
    // Removed first, so one window yields at most one challenge.
    if (dispatcher) dispatcher->off(AppEvent::CHALLENGE_TIER_SELECTED, this, &ChallengeModel::onTierSelected);
    if (outgoingWindow_) {
        // The close handler would reset challengedFriend_, which is still needed below, so it is
        // detached before close() is called.
        outgoingWindow_->offAll(this);
        outgoingWindow_->close();
        outgoingWindow_.reset();
    }
    const auto* tier = e.dataAs<std::int32_t>();
    auto me = appModel ? appModel->localPlayer : nullptr;
    if (!tier || !challengedFriend_ || !challengedFriend_->buddy || !me || !me->user) return;
    net::ServerObject o;
    o.putUtfString(C_Challenge::ACTION, C_Challenge::SEND);
    o.putInt(C_Challenge::TIER, *tier);
    o.putUtfString(C_Challenge::CHALLENGED_FRIEND, challengedFriend_->buddy->name);
    // The receiver's handleChallenge() looks its friend up by this name.
    o.putUtfString(C_Challenge::CHALLENGER, me->user->name);
    send(o);
}

// --- incoming ---------------------------------------------------------------------------------

void ChallengeModel::onExtension(net::ExtensionResponseEvent& e) {
    if (e.cmd != C_CommType::START_CHALLENGE_GAME) return;
    const std::string* action = e.params.tryGetUtfString(C_Challenge::ACTION);
    if (!action) {
        runtime::trace("challenge: a message without an action is ignored");
        return;
    }
    if (*action == C_Challenge::SEND) {
        auto tier = e.params.tryGetInt(C_Challenge::TIER);
        // Without an AppModel only the presence of a tier can be checked, not its range.
        if (!tier || (appModel && !appModel->isValidTier(*tier))) {
            // Nothing to show it on and nothing sensible to answer.
            runtime::trace("challenge: a challenge at an unknown tier is ignored");
            return;
        }
        // The newest challenge wins. If an earlier one is still waiting for the lobby, this one
        // takes its place but does not restart the timer, so it has only the rest of that wait.
        kept_ = e.params;
        if (!pending_) handleChallenge();
    } else if (*action == C_Challenge::DECLINE) {
        challengedFriend_.reset();
        showDeclined();
    }
}

void ChallengeModel::handleChallenge() {
    if (!kept_) return;
    if (!inLobby()) {
        // The challenge now waits for onNavigationComplete(). When the time is up, pending_ falls
        // back to false and reaching the lobby no longer opens it, although kept_ still holds the
        // message.
        pending_ = true;
        if (pendingTimer_) pendingTimer_->kill();
        pendingTimer_ = tween::delayedCall(MAX_CHALLENGE_WAIT, [this] {
            pending_ = false;
            pendingTimer_.reset();
        });
        return;
    }
    // Shown now: the deferral's timer must not drop a later challenge.
    if (pendingTimer_) {
        pendingTimer_->kill();
        pendingTimer_.reset();
    }
    pending_ = false;
    const std::string* name = kept_->tryGetUtfString(C_Challenge::CHALLENGER);
    // The challenger stays null if the message has no name or there is no friend model, and the
    // window is opened with that null record.
    challenger_ = name && friendModel ? friendModel->getFriendById(*name) : nullptr;
    keptTier_ = kept_->tryGetInt(C_Challenge::TIER).value_or(0);
    // The window is not stored: the player's answer comes back over the bus through the two
    // listeners below.
    openChallengeWindow(challenger_, keptTier_, true);
    if (dispatcher) {
        dispatcher->on(AppEvent::FRIEND_CHALLENGE_ACCEPTED, this, &ChallengeModel::onAccepted);
        dispatcher->on(AppEvent::FRIEND_CHALLENGE_DECLINED, this, &ChallengeModel::onDeclined);
    }
}

void ChallengeModel::onNavigationComplete(di::Event&) {
    if (!inLobby()) return;
    // Arriving in the lobby drops an outgoing challenge before a waiting incoming one is shown.
    challengedFriend_.reset();
    if (pending_) handleChallenge();
}

void ChallengeModel::onAccepted(di::Event&) {
    answer(C_Challenge::ACCEPT);
}

void ChallengeModel::onDeclined(di::Event&) {
    answer(C_Challenge::DECLINE);
}

void ChallengeModel::answer(const char* action) {
    // Both listeners go, whichever answer came, so a challenge is answered once and the next one
    // can register them anew.
    if (dispatcher) {
        dispatcher->off(AppEvent::FRIEND_CHALLENGE_ACCEPTED, this, &ChallengeModel::onAccepted);
        dispatcher->off(AppEvent::FRIEND_CHALLENGE_DECLINED, this, &ChallengeModel::onDeclined);
    }
    if (kept_) {
        // The received message goes back with only its action replaced, so the tier and both names
        // return as they came.
        kept_->putUtfString(C_Challenge::ACTION, action);
        send(*kept_);
    }
    challenger_.reset();
}

// --- windows ----------------------------------------------------------------------------------

std::shared_ptr<BaseWindow> ChallengeModel::openChallengeWindow(
    const std::shared_ptr<ShortPlayer>& friendRecord, std::int32_t tier, bool incoming) {
    // Windows need the loaded assets. Callers must expect null here, as onChallengeFriend() does
    // before it attaches its close handler.
    if (!gameController || !appModel || !appModel->assetsLoaded) return nullptr;
    auto win = std::make_shared<ChallengeWin>(appModel->localPlayer, friendRecord, tier,
                                              AppEvent::CHALLENGE_TIER_SELECTED, incoming);
    gameController->displayWindow(win);
    return win;
}

void ChallengeModel::sendFacebookChallenge(const ShortPlayer& friendRecord) {
    if (fbController) fbController->sendChallenge(friendRecord);
}

void ChallengeModel::showDeclined() {
    // Before the assets are loaded the notice is dropped, not postponed.
    if (!gameController || !appModel || !appModel->assetsLoaded) return;
    gameController->displayWindow(std::make_shared<AlertWindow>("T_ChallengeDeclined"));
}
