// The server's users, buddies and rooms as the client sees them, and their ServerObject shapes on
// the wire (docs/protocol.md). Shared by client and server so both read and write the same keys.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "net/ServerObject.h"

namespace net {

struct ServerUser {
    std::int32_t id = 0;
    std::string name;
    // Seat in a room (-1: none or not in a room); sent by the server in room user lists.
    std::int32_t playerId = -1;
    // Extra data the server attaches (user variables); may be empty.
    ServerObject variables;

    bool operator==(const ServerUser&) const = default;
};

struct ServerBuddy {
    std::string name;
    bool isOnline = false;
    ServerObject variables;

    bool operator==(const ServerBuddy&) const = default;
};

struct GameRoom {
    std::int32_t id = -1;
    std::string name;
    std::string groupId;
    std::int32_t maxUsers = 0;
    std::vector<ServerUser> users;
    ServerObject variables;

    bool operator==(const GameRoom&) const = default;
};

// Wire shapes. The readers accept missing keys (defaults above) and skip elements of the wrong
// type, so a sloppy peer yields a partial value, never a crash.
ServerObject toObject(const ServerUser& user);
ServerObject toObject(const ServerBuddy& buddy);
ServerObject toObject(const GameRoom& room);
ServerUser userFromObject(const ServerObject& obj);
ServerBuddy buddyFromObject(const ServerObject& obj);
GameRoom roomFromObject(const ServerObject& obj);

// Keys used inside message params (see MessageKind in Codec.h).
namespace keys {
inline constexpr const char* kUserName = "userName";
inline constexpr const char* kPassword = "password";
inline constexpr const char* kParams = "params";
inline constexpr const char* kUser = "user";
inline constexpr const char* kData = "data";
inline constexpr const char* kMessage = "message";
inline constexpr const char* kCode = "code";
inline constexpr const char* kSender = "sender";
inline constexpr const char* kRoom = "room";
inline constexpr const char* kBuddies = "buddies";
inline constexpr const char* kBuddy = "buddy";
inline constexpr const char* kIsItMe = "isItMe";
inline constexpr const char* kReason = "reason";
}  // namespace keys

}  // namespace net
