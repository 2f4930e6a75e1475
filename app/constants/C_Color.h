// The colours that carry a meaning (24-bit RGB). White is every label's default.
#pragma once

#include <cstdint>

struct C_Color {
    static constexpr std::uint32_t YELLOW = 0xFFD820;
    static constexpr std::uint32_t USER_ONLINE = 0x33FF33;
    static constexpr std::uint32_t USER_OFFLINE = 0xFF3333;
    static constexpr std::uint32_t BRONZE = 0xEDB261;
    static constexpr std::uint32_t SILVER = 0xF6F7EC;
    static constexpr std::uint32_t GOLD = 0xE7CE26;
    static constexpr std::uint32_t XP_STAR_LEVEL = 0x1A912B;
    static constexpr std::uint32_t PRIZE_GOLD = 0xFFF841;
};
