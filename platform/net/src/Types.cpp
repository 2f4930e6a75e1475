/*
 * Converts users, buddies and rooms to keyed ServerObjects and back, with the same key strings in
 * both directions. Optional values are left out when writing, and the readers turn a missing
 * player or room id into -1. Rooms nest their users through the user converters, so a change to
 * the user keys also changes the room form.
 */
#include "net/Types.h"

namespace net {

ServerObject toObject(const ServerUser& user) {
    ServerObject o;
    o.putInt("id", user.id).putUtfString("name", user.name);
    // 0 is a real player id and is written; -1 is left out and read back as -1, but -5 would also
    // return as -1.
    if (user.playerId >= 0) o.putInt("playerId", user.playerId);
    if (!user.variables.empty()) o.putObject("variables", user.variables);
    return o;
}

ServerObject toObject(const ServerBuddy& buddy) {
    ServerObject o;
    o.putUtfString("name", buddy.name).putBool("isOnline", buddy.isOnline);
    if (!buddy.variables.empty()) o.putObject("variables", buddy.variables);
    return o;
}

ServerObject toObject(const GameRoom& room) {
    ServerObject o;
    o.putInt("id", room.id).putUtfString("name", room.name).putUtfString("group", room.groupId);
    o.putInt("maxUsers", room.maxUsers);
    ServerArray users;
    users.reserve(room.users.size());
    for (const auto& u : room.users) users.addObject(toObject(u));
    // Written even for a room with no users, unlike the variables.
    o.putArray("users", std::move(users));
    if (!room.variables.empty()) o.putObject("variables", room.variables);
    return o;
}

ServerUser userFromObject(const ServerObject& obj) {
    ServerUser u;
    u.id = obj.getInt("id");
    u.name = obj.getUtfString("name");
    u.playerId = obj.tryGetInt("playerId").value_or(-1);
    u.variables = obj.getObject("variables");
    return u;
}

ServerBuddy buddyFromObject(const ServerObject& obj) {
    ServerBuddy b;
    b.name = obj.getUtfString("name");
    b.isOnline = obj.getBool("isOnline");
    b.variables = obj.getObject("variables");
    return b;
}

GameRoom roomFromObject(const ServerObject& obj) {
    GameRoom r;
    r.id = obj.tryGetInt("id").value_or(-1);
    r.name = obj.getUtfString("name");
    r.groupId = obj.getUtfString("group");
    r.maxUsers = obj.getInt("maxUsers");
    if (const ServerArray* users = obj.tryGetArray("users")) {
        for (const auto& v : *users) {
            // An element that is not an object is skipped, so three entries with one number among
            // them give two users, in their original order.
            if (const auto* u = v.as<ServerObject>()) r.users.push_back(userFromObject(*u));
        }
    }
    r.variables = obj.getObject("variables");
    return r;
}

}  // namespace net
