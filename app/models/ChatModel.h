// The chat at the table: sends the player's lines as public messages of the joined room and keeps
// every line that comes back, for the chat panel and the speech bubbles. Raises
// "CHAT_MSG_RECEIVED" on itself after each line.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "models/BaseModel.h"

class LocaleController;
class AppModel;
namespace net {
class PublicMessageEvent;
}

struct ChatMessage {
    ChatMessage(std::string sender, std::string text) : sender(std::move(sender)), text(std::move(text)) {}
    std::string sender;
    std::string text;
};

class ChatModel : public BaseModel {
public:
    // The history is kept for the whole run; beyond this many lines the oldest go.
    static constexpr std::size_t MAX_HISTORY = 1000;

    ~ChatModel() override;

    void inject(di::Injector& in) override;
    // Listens for the player's lines on the bus and for the room's lines from the server.
    void postConstruct() override;

    const std::optional<ChatMessage>& latestMessage() const { return latest_; }
    const std::vector<ChatMessage>& history() const { return history_; }
    // The last `count` lines, oldest first, each "Short N.: text" and a line break.
    std::string getLast(int count) const;

    std::shared_ptr<LocaleController> localeController;
    std::shared_ptr<AppModel> appModel;

private:
    void onSendMessage(di::Event& e);
    void onPublicMessage(net::PublicMessageEvent& e);

    std::vector<ChatMessage> history_;
    std::optional<ChatMessage> latest_;
};
