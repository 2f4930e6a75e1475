/*
 * Passes the player's typed lines to the server and records what the server sends back. An
 * outgoing line changes neither history_ nor latest_; onPublicMessage updates both and then raises
 * an event without data, so listeners read the line through latestMessage() or getLast().
 */
#include "models/ChatModel.h"

#include "controllers/BaseGameController.h"
#include "controllers/LocaleController.h"
#include "di/ServiceContainer.h"
#include "events/AppEvent.h"
#include "models/AppModel.h"
#include "net/ServerClient.h"
#include "net/ServerEvents.h"
#include "util/StringUtil.h"

ChatModel::~ChatModel() {
    if (dispatcher) dispatcher->offAll(this);
    if (server) server->offAll(this);
}

void ChatModel::inject(di::Injector& in) {
    BaseModel::inject(in);
    in.inject(localeController);
    in.inject(appModel);
}

void ChatModel::postConstruct() {
    dispatcher->on(AppEvent::SEND_GAME_CHAT_MSG, this, &ChatModel::onSendMessage);
    server->on(net::ServerEvent::PUBLIC_MESSAGE, this, &ChatModel::onPublicMessage);
}

void ChatModel::onSendMessage(di::Event& e) {
    const std::string* text = e.dataAs<std::string>();
    if (!text || text->empty() || !appModel || !appModel->localPlayer) return;
    net::ServerObject params;
    params.putUtfString("sender", appModel->localPlayer->displayName());
    // Not stored here: the line comes back from the server like every other line of the room.
    server->sendPublicMessage(*text, params, gameController ? gameController->gameRoom() : nullptr);
}

void ChatModel::onPublicMessage(net::PublicMessageEvent& e) {
    // The name that onSendMessage put in the parameters comes first; the event's own sender name
    // serves messages without it.
    const std::string* sender = e.params.tryGetUtfString("sender");
    std::string text = e.message;
    // A line with "T_" anywhere in it goes through the translator as a whole.
    if (text.find("T_") != std::string::npos && localeController)
        text = localeController->getTranslation(text);
    latest_.emplace(sender ? *sender : e.sender.name, std::move(text));
    if (history_.size() >= MAX_HISTORY) history_.erase(history_.begin());
    history_.push_back(*latest_);
    AppEvent ev(AppEvent::CHAT_MSG_RECEIVED);
    dispatchEvent(ev);
}

std::string ChatModel::getLast(int count) const {
    if (count <= 0) return {};
    // With 10 lines and a count of 4 the loop runs from 6 to 9; with 3 lines and a count of 5, n
    // is 3 and it starts at 0.
    const std::size_t n = std::min(history_.size(), static_cast<std::size_t>(count));
    std::string out;
    for (std::size_t i = history_.size() - n; i < history_.size(); ++i) {
        out += StringUtil::shortenFbName(history_[i].sender) + ": " + history_[i].text + "\n";
    }
    return out;
}
