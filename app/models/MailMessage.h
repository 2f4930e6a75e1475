// One message of the mailbox as the server sent it, with its JSON payload read.
#pragma once

#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace net {
class ServerObject;
}

class MailMessage {
public:
    std::int32_t messageId = 0;
    std::int32_t type = 0;
    // Taken as milliseconds since the epoch; nothing shows it.
    std::chrono::system_clock::time_point timeSent{};
    // Unset when the payload is not a JSON object.
    std::optional<nlohmann::json> data;
    std::optional<std::string> fbName;
    std::optional<std::string> fbId;
    std::string translateId;
    std::vector<std::string> translateParams;

    void initFrom(const net::ServerObject& obj);
    bool isAdminMessage() const { return type < 100; }
    bool friendInvite() const { return type >= 120 && type <= 122; }
    std::string senderName() const;
    std::int32_t senderId() const { return senderId_; }
    // The gift of a gift message, when its payload names one.
    std::optional<std::int32_t> giftId() const;

    // A moment as the device's local date: weekday, month, day and year ("Tue Mar 4 2025").
    static std::string dateText(std::int64_t secondsSinceEpoch);

private:
    std::int32_t senderId_ = 0;
};

// The data of a mail row's answer on the bus ("FRIEND_INVITE_RESPONSE", "DELETE_MESSAGE",
// "CLAIM_GIFT_ITEM"); `accepted` matters to an invitation only.
struct MailAnswer {
    std::int32_t msgId = 0;
    bool accepted = false;
};
