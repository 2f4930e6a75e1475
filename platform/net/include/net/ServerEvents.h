// Events raised on the ServerClient. Each event type has a string constant in ServerEvent and a
// class with typed members; a listener takes the class it needs (on(type, this, &X::onLogin) with
// void onLogin(net::LoginEvent&)).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "di/Event.h"
#include "net/ServerClientConfig.h"
#include "net/ServerObject.h"
#include "net/Types.h"

namespace net {

class ServerEvent : public di::Event {
public:
    static constexpr const char* CONFIG_LOAD_SUCCESS = "configLoadSuccess";
    static constexpr const char* CONFIG_LOAD_FAILURE = "configLoadFailure";
    static constexpr const char* CONNECTION = "connection";
    static constexpr const char* CONNECTION_LOST = "connectionLost";
    static constexpr const char* LOGIN = "login";
    static constexpr const char* LOGIN_ERROR = "loginError";
    static constexpr const char* LOGOUT = "logout";
    static constexpr const char* ROOM_JOIN = "roomJoin";
    static constexpr const char* ROOM_LEFT = "roomLeft";
    static constexpr const char* EXTENSION_RESPONSE = "extensionResponse";
    static constexpr const char* PUBLIC_MESSAGE = "publicMessage";
    static constexpr const char* ADMIN_MESSAGE = "adminMessage";
    static constexpr const char* BUDDY_LIST_INIT = "buddyListInit";
    static constexpr const char* BUDDY_ADD = "buddyAdd";
    static constexpr const char* BUDDY_ONLINE_STATE_UPDATE = "buddyOnlineStateUpdate";

    explicit ServerEvent(std::string type) : di::Event(std::move(type)) {}
};

// CONFIG_LOAD_SUCCESS (config set) or CONFIG_LOAD_FAILURE (message set).
class ConfigEvent : public ServerEvent {
public:
    ConfigEvent(std::string type, ServerClientConfig config, std::string message = {})
        : ServerEvent(std::move(type)), config(std::move(config)), message(std::move(message)) {}
    ServerClientConfig config;
    std::string message;
};

class ConnectionEvent : public ServerEvent {
public:
    ConnectionEvent(bool success, std::string errorMessage = {})
        : ServerEvent(CONNECTION), success(success), errorMessage(std::move(errorMessage)) {}
    bool success;
    std::string errorMessage;
};

class ConnectionLostEvent : public ServerEvent {
public:
    // Reasons: "manual" (disconnect()), "remote" (the server closed), "idle" (no answer to the
    // keep-alive ping), "protocol" (broken framing), "error" (socket error; see detail).
    explicit ConnectionLostEvent(std::string reason, std::string detail = {})
        : ServerEvent(CONNECTION_LOST), reason(std::move(reason)), detail(std::move(detail)) {}
    std::string reason;
    std::string detail;
};

class LoginEvent : public ServerEvent {
public:
    LoginEvent(ServerUser user, ServerObject data, std::string zone)
        : ServerEvent(LOGIN), user(std::move(user)), data(std::move(data)), zone(std::move(zone)) {}
    ServerUser user;
    ServerObject data;
    std::string zone;
};

class LoginErrorEvent : public ServerEvent {
public:
    LoginErrorEvent(std::string errorMessage, std::int32_t errorCode = 0)
        : ServerEvent(LOGIN_ERROR), errorMessage(std::move(errorMessage)), errorCode(errorCode) {}
    std::string errorMessage;
    std::int32_t errorCode;
};

class LogoutEvent : public ServerEvent {
public:
    explicit LogoutEvent(std::string zone) : ServerEvent(LOGOUT), zone(std::move(zone)) {}
    std::string zone;
};

class RoomJoinEvent : public ServerEvent {
public:
    explicit RoomJoinEvent(std::shared_ptr<GameRoom> room) : ServerEvent(ROOM_JOIN), room(std::move(room)) {}
    std::shared_ptr<GameRoom> room;
};

// The server has taken the client out of a room: an answer to its own leave-room request, or the
// room's own doing (a rematch the player cannot pay for).
class RoomLeftEvent : public ServerEvent {
public:
    explicit RoomLeftEvent(std::int32_t roomId) : ServerEvent(ROOM_LEFT), roomId(roomId) {}
    std::int32_t roomId;
};

// Every extension reply and push, zone- or room-level.
class ExtensionResponseEvent : public ServerEvent {
public:
    ExtensionResponseEvent(std::string cmd, ServerObject params, std::optional<std::int32_t> roomId)
        : ServerEvent(EXTENSION_RESPONSE), cmd(std::move(cmd)), params(std::move(params)), roomId(roomId) {}
    std::string cmd;
    ServerObject params;
    std::optional<std::int32_t> roomId;  // set for room-level traffic
};

class PublicMessageEvent : public ServerEvent {
public:
    PublicMessageEvent(ServerUser sender, std::string message, ServerObject params,
                       std::shared_ptr<GameRoom> room)
        : ServerEvent(PUBLIC_MESSAGE),
          sender(std::move(sender)),
          message(std::move(message)),
          params(std::move(params)),
          room(std::move(room)) {}
    ServerUser sender;
    std::string message;
    ServerObject params;             // the sender's parameters (e.g. "sender")
    std::shared_ptr<GameRoom> room;  // null when the room is not one this client joined
};

class AdminMessageEvent : public ServerEvent {
public:
    explicit AdminMessageEvent(std::string message)
        : ServerEvent(ADMIN_MESSAGE), message(std::move(message)) {}
    std::string message;
};

class BuddyListEvent : public ServerEvent {
public:
    explicit BuddyListEvent(std::vector<ServerBuddy> buddies)
        : ServerEvent(BUDDY_LIST_INIT), buddies(std::move(buddies)) {}
    std::vector<ServerBuddy> buddies;
};

// BUDDY_ADD and BUDDY_ONLINE_STATE_UPDATE.
class BuddyEvent : public ServerEvent {
public:
    BuddyEvent(std::string type, ServerBuddy buddy, bool isItMe = false)
        : ServerEvent(std::move(type)), buddy(std::move(buddy)), isItMe(isItMe) {}
    ServerBuddy buddy;
    bool isItMe;
};

}  // namespace net
