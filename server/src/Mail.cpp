/*
 * Keeps each account's mailbox in storage and answers the app's mail commands: loading, deleting,
 * friend invitations and gift claims. handle() maps a command to one method; messages the server
 * writes go through store(), which makes room and adds the row, while post() adds a push on top.
 * Gifts are paid through the credit callback, both when the owner claims one and when a full box
 * pushes it out. Steps that belong together share a storage transaction, and these nest: store()
 * can call claimGift() inside its own, and deliverAdminMessages() calls store() inside another.
 */
#include "server/Mail.h"

#include <nlohmann/json.hpp>

#include "net/Codec.h"

namespace server {

namespace {

using nlohmann::json;

// Knows two types, timestamp and string; a parameter of another type passes on its type name
// alone. So {"type":"timestamp","value":1700000000} passes, while 1.5 or a quoted number as the
// value fails. An empty array is valid, and error is written only on failure.
bool validParams(const json& params, std::string& error) {
    if (!params.is_array()) {
        error = "translateParams must be an array";
        return false;
    }
    for (const json& p : params) {
        // On a const json, operator[] with a missing key is undefined, so contains() has to come
        // first here and in the tests below.
        if (!p.is_object() || !p.contains("type") || !p["type"].is_string()) {
            error = "every translateParams element needs a string type";
            return false;
        }
        const std::string type = p["type"].get<std::string>();
        if (type == "timestamp" && !(p.contains("value") && p["value"].is_number_integer())) {
            error = "a timestamp parameter needs whole seconds as its value";
            return false;
        }
        if (type == "string" && !(p.contains("value") && p["value"].is_string())) {
            error = "a string parameter needs a string value";
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<AdminMessageSettings> adminMessageFromJson(const std::string& jsonText, std::string& error) {
    // The last argument turns parse exceptions off: bad text gives a discarded value, tested next.
    const json o = json::parse(jsonText, nullptr, false);
    if (o.is_discarded() || !o.is_object()) {
        error = "an administrators' message must be a JSON object";
        return std::nullopt;
    }
    AdminMessageSettings m;
    if (!o.contains("key") || !o["key"].is_string() || o["key"].get<std::string>().empty()) {
        error = "an administrators' message needs a non-empty key";
        return std::nullopt;
    }
    m.key = o["key"].get<std::string>();
    if (o.contains("type")) {
        // Compared as 64 bits before the narrowing to int, so 4294967297 is refused instead of
        // wrapping to 1.
        if (!o["type"].is_number_integer() || o["type"].get<std::int64_t>() < 0 ||
            o["type"].get<std::int64_t>() >= 100) {
            error = "an administrators' message type is a number from 0 to 99";
            return std::nullopt;
        }
        m.type = o["type"].get<int>();
    }
    if (!o.contains("translateId") || !o["translateId"].is_string()) {
        error = "an administrators' message needs its translateId";
        return std::nullopt;
    }
    // The stored text is rebuilt from two fields, so others in the input are dropped and
    // translateParams is present even when none came: {"key":"k","translateId":"t"} gives
    // {"translateId":"t","translateParams":[]}.
    json payload = json::object();
    payload["translateId"] = o["translateId"];
    if (o.contains("translateParams")) {
        if (!validParams(o["translateParams"], error)) return std::nullopt;
        payload["translateParams"] = o["translateParams"];
    } else {
        payload["translateParams"] = json::array();
    }
    m.data = payload.dump();
    return m;
}

Mail::Mail(Storage& storage, const Settings& settings, Deeds& deeds, Push push, Credit credit, Clock clock)
    : storage_(storage),
      settings_(settings),
      deeds_(deeds),
      push_(std::move(push)),
      credit_(std::move(credit)),
      clock_(std::move(clock)) {}

// The push follows the return of store(), so the row exists when the app reacts. MAIL_NOTIF
// carries an empty object; the text itself travels in the LOAD_MAIL reply.
int Mail::post(int accountId, int type, int senderId, const std::string& data) {
    const int id = store(accountId, type, senderId, data);
    if (push_) push_(accountId, "MAIL_NOTIF", net::ServerObject{});
    return id;
}

// With a limit of 50 and 53 messages stored, the loop runs for n = 53, 52, 51 and 50, leaves 49,
// and the new message makes 50. The count is read once, so each round must remove one row.
int Mail::store(int accountId, int type, int senderId, const std::string& data) {
    int id = 0;
    storage_.transaction([&] {
        // The oldest go, so the box stays open to friends however many messages a flood sends;
        // a gift among them is paid as if claimed, so its owner loses nothing it was given.
        for (int n = storage_.mailCount(accountId); n >= settings_.mailboxMaxMessages; --n) {
            const auto oldest = storage_.oldestMail(accountId);
            // With a limit of 0 or less the condition still holds for an empty box; the missing
            // row ends the loop.
            if (!oldest) break;
            if (oldest->type == mail::kGift)
                claimGift(accountId, oldest->id);
            else
                storage_.deleteMail(accountId, oldest->id);
        }
        id = storage_.addMail(accountId, type, senderId, clock_ ? clock_() : 0, data);
    });
    return id;
}

// The sent mark and the message share a transaction, so neither is kept without the other, and a
// key already marked is skipped. Sender 0 stands for no account, and store() rather than post()
// means no push.
void Mail::deliverAdminMessages(int accountId) {
    for (const AdminMessageSettings& m : settings_.adminMessages) {
        storage_.transaction([&] {
            if (!storage_.markAdminMessageSent(accountId, m.key)) return;
            store(accountId, m.type, 0, m.data);
        });
    }
}

net::ServerObject Mail::loadMail(int accountId) {
    // The reply must fit one frame: the messages that would pass it wait, oldest first, until
    // the box has room (the command, the key and the counts take less than the margin).
    constexpr std::size_t kMargin = 256;
    // Guards the unsigned subtraction: a frame limit of 256 or less gives a budget of 0, not a
    // huge number. A limit of 65536 leaves 65280 bytes.
    const std::size_t budget = settings_.maxFrameBytes > kMargin ? settings_.maxFrameBytes - kMargin : 0;
    std::size_t bytes = 0;
    std::vector<std::uint8_t> scratch;
    net::ServerArray messages;
    for (const MailRow& r : storage_.mailOf(accountId)) {
        net::ServerObject o;
        o.putInt("messageId", r.id);
        o.putInt("type", r.type);
        // Whole seconds since the epoch: the app shows no sending time, and a 32-bit int holds them.
        o.putInt("timeSent", static_cast<std::int32_t>(r.timeSent));
        if (r.senderId > 0) {
            // A sender whose account is gone only loses the name fields; senderId is sent either
            // way.
            if (auto sender = storage_.accountById(r.senderId)) {
                if (!sender->fbName.empty()) o.putUtfString("fbName", sender->fbName);
                if (!sender->fbId.empty()) o.putUtfString("fbId", sender->fbId);
            }
        }
        o.putInt("senderId", r.senderId);
        o.putUtfString("data", r.data);
        scratch.clear();
        net::encodeObject(o, scratch);
        // Stops instead of skipping, so a small later message cannot overtake a larger one that
        // has to wait.
        if (bytes + scratch.size() + 1 > budget) break;
        bytes += scratch.size() + 1;  // and its tag
        messages.addObject(std::move(o));
    }
    storage_.markMailRead(accountId);
    net::ServerObject reply;
    reply.putArray("messages", std::move(messages));
    return reply;
}

// Gives 0 for unreadable data, a missing or non-integer giftId, an id not in the catalogue, or a
// negative price. If an id is listed twice, the first entry counts.
int Mail::giftValue(const MailRow& row) const {
    const json data = json::parse(row.data, nullptr, false);
    if (!data.is_object() || !data.contains("giftId") || !data["giftId"].is_number_integer()) return 0;
    const auto giftId = data["giftId"].get<std::int64_t>();
    // The amount is the catalogue's, never one the payload carries.
    for (const GiftPrice& g : settings_.giftPrices) {
        if (g.id == giftId) return std::max(0, g.price);
    }
    return 0;
}

// Returns the money credited, which is 0 when the message is missing or no gift, when its value is
// 0, or when the credit callback is unset or declines. The row is read before the deletion because
// giftValue() needs its data afterwards.
int Mail::claimGift(int accountId, int messageId) {
    int paid = 0;
    storage_.transaction([&] {
        const auto row = storage_.mailMessage(accountId, messageId);
        if (!row || row->type != mail::kGift) return;
        // The message goes with its claim, in one transaction: a second claim finds nothing.
        if (!storage_.deleteMail(accountId, messageId)) return;
        const int value = giftValue(*row);
        if (value > 0 && credit_ && credit_(accountId, value)) paid = value;
    });
    return paid;
}

// Refusals are silent, and the cheap tests run before storage is asked. If 7 invites 9, the
// mailbox of 9 is searched for an invitation from 7; one that 9 sent to 7 lies in the other box
// and does not count.
void Mail::invite(int accountId, bool guest, int invitedId) {
    if (guest || invitedId == accountId || invitedId <= 0) return;
    if (!storage_.accountById(invitedId)) return;
    for (int f : storage_.friendIdsOf(accountId)) {
        if (f == invitedId) return;
    }
    // One open invitation per pair is enough.
    for (const MailRow& r : storage_.mailOf(invitedId)) {
        if (r.type == mail::kFriendInvite && r.senderId == accountId) return;
    }
    post(invitedId, mail::kFriendInvite, accountId, "{}");
}

// The invitation is deleted before it takes effect, so a repeated answer finds no row and changes
// nothing. If the inviter's account is gone, the answer ends with that deletion.
void Mail::answerInvite(int accountId, int messageId, bool accepted) {
    const auto row = storage_.mailMessage(accountId, messageId);
    if (!row || row->type != mail::kFriendInvite) return;
    if (!storage_.deleteMail(accountId, messageId)) return;
    const int inviter = row->senderId;
    if (inviter <= 0 || !storage_.accountById(inviter)) return;
    if (accepted) {
        storage_.addFriendship(accountId, inviter);
        // The deeds receive the total number of friends, not a step of one, so both lists are
        // counted after the friendship is stored.
        deeds_.reach(accountId, DeedKind::Friends,
                     static_cast<std::int64_t>(storage_.friendIdsOf(accountId).size()));
        deeds_.reach(inviter, DeedKind::Friends,
                     static_cast<std::int64_t>(storage_.friendIdsOf(inviter).size()));
    }
    post(inviter, accepted ? mail::kFriendInviteAccept : mail::kFriendInviteReject, accountId, "{}");
    if (accepted && befriended_) befriended_(accountId, inviter);
}

// The result says whether the command is one of these, not whether it succeeded: a known command
// with missing parameters still returns true. The guest flag matters for invitations alone.
bool Mail::handle(int accountId, bool guest, const std::string& command, const net::ServerObject& params) {
    if (command == "LOAD_MAIL") {
        if (push_) push_(accountId, command, loadMail(accountId));
        return true;
    }
    if (command == "DELETE_MESSAGE") {
        if (auto id = params.tryGetInt("messageId")) storage_.deleteMail(accountId, *id);
        return true;
    }
    if (command == "SEND_FRIEND_INVITE") {
        if (auto id = params.tryGetInt("userId")) invite(accountId, guest, *id);
        return true;
    }
    if (command == "FRIEND_INVITE_RESPONSE") {
        auto id = params.tryGetInt("messageId");
        auto accepted = params.tryGetBool("accepted");
        if (id && accepted) answerInvite(accountId, *id, *accepted);
        return true;
    }
    if (command == "CLAIM_GIFT_ITEM") {
        // Always answered, so that every claim of the app gets its own reply.
        const auto id = params.tryGetInt("messageId");
        net::ServerObject o;
        o.putInt("moneyAdded", id ? claimGift(accountId, *id) : 0);
        if (push_) push_(accountId, command, std::move(o));
        return true;
    }
    return false;
}

}  // namespace server
