// The player's in-game mail: whether unread mail waits, and the mailbox once it was loaded.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>

#include "models/BaseModel.h"
#include "models/MailMessage.h"
#include "ui/List.h"

namespace net {
class ServerObject;
}

class MailModel : public BaseModel {
public:
    ~MailModel() override;
    // The new-mail push.
    void postConstruct() override;

    // The login reply: `initialized` and `newMessages` when it says whether mail waits; then
    // "NEW_MESSAGES" on the bus. The game controller reads the count itself and raises the event,
    // which brings the count here through applyLoginCount.
    void loginInit(const net::ServerObject& loginData);
    void applyLoginCount(std::optional<std::int32_t> count);
    // A "LOAD_MAIL" reply: the whole mailbox, anew.
    void initFromObject(const net::ServerObject& params);
    void deleteMessageById(std::int32_t messageId);
    void onMailNotif();

    // Of MailMessage, in the reply's order; none before the first load.
    std::shared_ptr<ui::ListCollection> messagesList;
    bool newMessages = false;
    bool initialized = false;

private:
    std::unordered_map<std::int32_t, MailMessage> index_;
};
