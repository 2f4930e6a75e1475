/*
 * Keeps the unread flag and the loaded mailbox in step with the server. The login count and the
 * new-mail push set the flag; loading the mailbox clears it. Messages are held twice, in a list
 * for display and in an index by id, and a deletion has to take them out of both.
 */
#include "models/MailModel.h"

#include "constants/C_CommType.h"
#include "controllers/BaseGameController.h"
#include "events/AppEvent.h"
#include "net/ServerObject.h"

MailModel::~MailModel() {
    // The handlers hold a raw pointer to this model, so they must leave the bus before it goes.
    if (dispatcher) dispatcher->offAll(this);
}

void MailModel::postConstruct() {
    // The game controller raises "NEW_MESSAGES" when it has read the login reply's mail count.
    if (dispatcher && gameController)
        dispatcher->on(
            AppEvent::NEW_MESSAGES,
            [this](di::Event&) { applyLoginCount(gameController->loginData.newMessages); }, this);
    if (!gameController) return;
    // Services live as long as the app, the game controller's registry too.
    gameController->addServerListener(C_CommType::MAIL_NOTIF,
                                      [this](const net::ServerObject&) { onMailNotif(); });
}

void MailModel::applyLoginCount(std::optional<std::int32_t> count) {
    if (!count) return;
    initialized = true;
    // Only zero or not zero matters: 3 and 1 both mean that mail waits.
    newMessages = *count != 0;
}

void MailModel::loginInit(const net::ServerObject& loginData) {
    applyLoginCount(loginData.tryGetInt("newMessages"));
    if (dispatcher) {
        AppEvent e(AppEvent::NEW_MESSAGES);
        dispatcher->dispatchEvent(e);
    }
}

void MailModel::initFromObject(const net::ServerObject& params) {
    // A new collection is made, so a holder of the previous one keeps the old messages until it
    // fetches the pointer again.
    messagesList = std::make_shared<ui::ListCollection>();
    index_.clear();
    for (const net::ServerObject& o : params.getArray("messages").objects()) {
        MailMessage m;
        m.initFrom(o);
        // The index takes its copy first, since the next line moves the message into the list.
        index_[m.messageId] = m;
        messagesList->addItem(std::move(m));
    }
    newMessages = false;
    modelUpdated();
}

void MailModel::deleteMessageById(std::int32_t messageId) {
    // An unknown id ends here, without a search of the list or an update event.
    if (!index_.erase(messageId) || !messagesList) return;
    for (int i = 0; i < messagesList->length(); ++i) {
        const auto* m = std::any_cast<MailMessage>(&messagesList->getItemAt(i));
        if (m && m->messageId == messageId) {
            messagesList->removeItemAt(i);
            break;
        }
    }
    modelUpdated();
}

void MailModel::onMailNotif() {
    newMessages = true;
    modelUpdated();
}
