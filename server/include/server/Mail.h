// The mailboxes: administrators' messages from the settings, friend invitations and their
// answers, and gift messages (written by "SEND_GIFT"). Every message belongs to one account, and
// only that account lists, answers, deletes or claims it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "net/ServerObject.h"
#include "server/Deeds.h"
#include "server/Settings.h"
#include "server/Storage.h"

namespace server {

// Message types as the app knows them; below 100 is an administrators' message.
namespace mail {
inline constexpr int kTranslatedAdminMessage = 10;
inline constexpr int kFriendInvite = 120;
inline constexpr int kFriendInviteAccept = 121;
inline constexpr int kFriendInviteReject = 122;
inline constexpr int kGift = 130;
}  // namespace mail

// One administrators' message from a JSON object {"key", "type"?, "translateId",
// "translateParams"?}; empty with `error` set when it cannot be one.
std::optional<AdminMessageSettings> adminMessageFromJson(const std::string& jsonText, std::string& error);

class Mail {
public:
    using Push = Deeds::Push;
    using Credit = Deeds::Credit;
    // The account's session is there (a push reaches it now).
    using Online = std::function<bool(int accountId)>;
    using Clock = std::function<std::int64_t()>;

    Mail(Storage& storage, const Settings& settings, Deeds& deeds, Push push, Credit credit, Clock clock);

    // Puts the administrators' messages the account has not had yet into its box.
    void deliverAdminMessages(int accountId);

    // "LOAD_MAIL", "DELETE_MESSAGE", "SEND_FRIEND_INVITE", "FRIEND_INVITE_RESPONSE" and
    // "CLAIM_GIFT_ITEM"; false for other commands. `guest` is the asking account's state.
    bool handle(int accountId, bool guest, const std::string& command, const net::ServerObject& params);

    // A new message in a box; the owner, when logged in, is told with "MAIL_NOTIF".
    int post(int accountId, int type, int senderId, const std::string& data);
    // The same without the push (inside a caller's transaction). A box holds at most
    // `mailboxMaxMessages`: a new message pushes out the oldest, and an unclaimed gift among
    // them is paid to the owner as it goes.
    int store(int accountId, int type, int senderId, const std::string& data);

    // The coins a gift message of the account pays, credited once; 0 for an unknown, foreign or
    // claimed message.
    int claimGift(int accountId, int messageId);

    // Told of every friendship an accepted invitation makes, after it is stored.
    using Befriended = std::function<void(int accountId, int friendId)>;
    void onFriendship(Befriended befriended) { befriended_ = std::move(befriended); }

private:
    net::ServerObject loadMail(int accountId);
    void answerInvite(int accountId, int messageId, bool accepted);
    void invite(int accountId, bool guest, int invitedId);
    int giftValue(const MailRow& row) const;

    Storage& storage_;
    const Settings& settings_;
    Deeds& deeds_;
    Push push_;
    Credit credit_;
    Clock clock_;
    Befriended befriended_;
};

}  // namespace server
