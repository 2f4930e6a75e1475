// The types of mail messages; a type below 100 is an administrators' message.
#pragma once

#include <cstdint>

struct C_Message {
    static constexpr std::int32_t TRANSLATED_ADMIN_MESSAGE = 10;
    static constexpr std::int32_t FRIEND_INVITE = 120;
    static constexpr std::int32_t FRIEND_INVITE_ACCEPT = 121;
    static constexpr std::int32_t FRIEND_INVITE_REJECT = 122;
    static constexpr std::int32_t SEND_GIFT = 130;
};
