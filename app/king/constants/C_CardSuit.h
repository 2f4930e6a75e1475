// The four suit names as the server spells them, in the order every bot loop visits them.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

struct C_CardSuit {
    static constexpr std::string_view CLUB = "CLUB";
    static constexpr std::string_view DIAMOND = "DIAMOND";
    static constexpr std::string_view HEART = "HEART";
    static constexpr std::string_view SPADE = "SPADE";

    static constexpr std::array<std::string_view, 4> SUITS = {CLUB, DIAMOND, HEART, SPADE};
    static constexpr std::array<std::string_view, 3> NON_HEARTS = {CLUB, DIAMOND, SPADE};

    // Position in SUITS; -1 for a name that is not a suit.
    static constexpr std::int32_t ordinal(std::string_view suit) {
        for (std::size_t i = 0; i < SUITS.size(); ++i)
            if (SUITS[i] == suit) return static_cast<std::int32_t>(i);
        return -1;
    }
};
