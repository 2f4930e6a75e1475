// The keys and actions of "START_CHALLENGE_GAME".
#pragma once

// Groups plain strings in two sets: the first five name the message's fields, and the last three
// are values for the "action" field.
struct C_Challenge {
    static constexpr const char* ACTION = "action";
    static constexpr const char* TIER = "tier";
    static constexpr const char* CHALLENGER = "challenger";
    static constexpr const char* CHALLENGED_FRIEND = "challengedFriend";
    static constexpr const char* ROOM_PASS = "roomPass";
    static constexpr const char* SEND = "send";
    static constexpr const char* ACCEPT = "accept";
    static constexpr const char* DECLINE = "decline";
};
