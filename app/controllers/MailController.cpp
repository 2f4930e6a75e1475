/*
 * Turns mail events from the app into server commands and applies the replies to the mail model,
 * the mail window and the player's reward. Events arrive through the dispatcher and replies
 * through listeners on the game controller, both registered in postConstruct after inject has
 * supplied the services. Two pieces of state link requests to replies: mailAsked_ lets a mail
 * reply open the window, and pendingClaims_ lets a claim reply pay out. Answered, deleted and
 * claimed messages leave the model at once, without waiting for the server.
 */
#include "controllers/MailController.h"

#include "components/AlertWindow.h"
#include "components/MailWindow.h"
#include "constants/C_CommType.h"
#include "controllers/BaseGameController.h"
#include "di/ServiceContainer.h"
#include "events/AppEvent.h"
#include "models/AppModel.h"
#include "models/MailModel.h"
#include "models/ShortPlayer.h"
#include "net/ServerClient.h"
#include "net/ServerObject.h"
#include "runtime/Log.h"

namespace {

// The pointer form of any_cast gives null for data of another type instead of throwing, so
// handlers can ignore such an event. The answer must be held by value as a MailAnswer.
const MailAnswer* answerOf(const di::Event& e) {
    return std::any_cast<MailAnswer>(&e.data);
}

}  // namespace

MailController::~MailController() {
    // The handlers are registered with this as owner, so they must go before the object does.
    if (dispatcher) dispatcher->offAll(this);
}

void MailController::inject(di::Injector& in) {
    BaseController::inject(in);
    in.inject(mailModel);
    in.inject(appModel);
    in.inject(server);
}

void MailController::postConstruct() {
    if (dispatcher) {
        dispatcher->on(AppEvent::SHOW_MAIL_REQ, this, &MailController::onShowMailReq);
        dispatcher->on(AppEvent::SEND_FRIEND_INVITATION, this, &MailController::onSendFriendInvitation);
        dispatcher->on(AppEvent::FRIEND_INVITE_RESPONSE, this, &MailController::onFriendInviteResponse);
        dispatcher->on(AppEvent::DELETE_MESSAGE, this, &MailController::onDeleteMessage);
        dispatcher->on(AppEvent::CLAIM_GIFT_ITEM, this, &MailController::onClaimGiftItem);
    }
    if (gameController) {
        // Services live as long as the app, the game controller's registry too.
        gameController->addServerListener(C_CommType::LOAD_MAIL,
                                          [this](const net::ServerObject& r) { onLoadMail(r); });
        // A permanent entry, not a one-shot one: a second claim sent before the first reply would
        // otherwise share the first one's entry and lose its own coins.
        gameController->addServerListener(C_CommType::CLAIM_GIFT_ITEM,
                                          [this](const net::ServerObject& r) { onClaimReply(r); });
    }
}

void MailController::sendZone(const std::string& command, const net::ServerObject& params) {
    if (server) server->send(net::ExtensionRequest{command, params, nullptr});
}

std::shared_ptr<MailWindow> MailController::makeMailWindow() {
    return std::make_shared<MailWindow>();
}

void MailController::onShowMailReq(di::Event&) {
    // Set before sending, so the reply is known to be one the player asked for.
    mailAsked_ = true;
    sendZone(C_CommType::LOAD_MAIL, net::ServerObject{});
}

void MailController::onLoadMail(const net::ServerObject& reply) {
    // The model takes every reply, asked for or not; only the window depends on mailAsked_.
    if (mailModel) mailModel->initFromObject(reply);
    if (!mailAsked_) return;
    // Cleared before the checks below, so one request opens at most one window and a later unasked
    // reply opens none.
    mailAsked_ = false;
    // An open window follows the model by itself.
    if (mailWindow_ || !gameController) return;
    auto win = makeMailWindow();
    if (!win) return;
    mailWindow_ = win;
    // mailWindow_ marks the window as open. It is released only once the fade-out is complete, and
    // until then another reply makes no second window.
    win->on(
        BaseWindow::FADEOUT_COMPLETE, [this](di::Event&) { mailWindow_.reset(); }, this);
    // A window that was not shown may never fade out, so the reference is dropped here; otherwise
    // no later request could open one.
    if (!gameController->displayWindow(win)) mailWindow_.reset();
}

void MailController::onSendFriendInvitation(di::Event& e) {
    const ShortPlayer* invited = nullptr;
    // The player may come as a shared pointer or by value. A null shared pointer falls through to
    // the second cast, which also gives null. The result points to data held by the event or its
    // owner, so it is used only within this call.
    if (const auto* p = std::any_cast<std::shared_ptr<ShortPlayer>>(&e.data)) invited = p->get();
    if (!invited) invited = std::any_cast<ShortPlayer>(&e.data);
    const auto& me = appModel ? appModel->localPlayer : nullptr;
    // Guests are turned away before the player is checked, so they see the alert even when the
    // event carries no player.
    if (me && me->isGuest) {
        if (gameController) {
            auto alert = std::make_shared<AlertWindow>("T_GuestInviteMessage", true, "T_OK", true, 3);
            alert->setName("guestInviteAlert");
            gameController->displayWindow(alert);
        }
        return;
    }
    if (!invited) {
        runtime::trace("friend invitation: no player to invite");
        return;
    }
    net::ServerObject p;
    p.putInt("userId", invited->userDbId);
    sendZone(C_CommType::SEND_FRIEND_INVITE, p);
}

void MailController::onFriendInviteResponse(di::Event& e) {
    const MailAnswer* a = answerOf(e);
    if (!a) return;
    net::ServerObject p;
    p.putBool("accepted", a->accepted);
    p.putInt("messageId", a->msgId);
    sendZone(C_CommType::FRIEND_INVITE_RESPONSE, p);
    if (mailModel) mailModel->deleteMessageById(a->msgId);
}

void MailController::onDeleteMessage(di::Event& e) {
    const MailAnswer* a = answerOf(e);
    if (!a) return;
    net::ServerObject p;
    p.putInt("messageId", a->msgId);
    sendZone(C_CommType::DELETE_MESSAGE, p);
    if (mailModel) mailModel->deleteMessageById(a->msgId);
}

void MailController::onClaimGiftItem(di::Event& e) {
    const MailAnswer* a = answerOf(e);
    if (!a) return;
    // Counted before the send, so the reply finds its claim however soon it comes.
    ++pendingClaims_;
    if (mailModel) mailModel->deleteMessageById(a->msgId);
    net::ServerObject p;
    p.putInt("messageId", a->msgId);
    sendZone(C_CommType::CLAIM_GIFT_ITEM, p);
}

// Two claims put the count at 2. Replies of 50 and 20 take it to 1 and then 0, each setting
// moneyReward to its own amount before addRewards runs. A reply with no claim pending is ignored.
void MailController::onClaimReply(const net::ServerObject& reply) {
    if (pendingClaims_ == 0) return;
    // Lowered before the appModel check, so the count stays in step with the replies even without
    // a model.
    --pendingClaims_;
    if (!appModel) return;
    appModel->moneyReward = reply.getInt("moneyAdded");
    appModel->addRewards();
}
