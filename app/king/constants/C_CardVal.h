// The thirteen card values as the server spells them, low to high, and the honours' points.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

struct C_CardVal {
    static constexpr std::string_view _2 = "_2";
    static constexpr std::string_view _3 = "_3";
    static constexpr std::string_view _4 = "_4";
    static constexpr std::string_view _5 = "_5";
    static constexpr std::string_view _6 = "_6";
    static constexpr std::string_view _7 = "_7";
    static constexpr std::string_view _8 = "_8";
    static constexpr std::string_view _9 = "_9";
    static constexpr std::string_view _10 = "_10";
    static constexpr std::string_view _J = "_J";
    static constexpr std::string_view _Q = "_Q";
    static constexpr std::string_view _K = "_K";
    static constexpr std::string_view _A = "_A";

    static constexpr std::array<std::string_view, 13> VALUES = {_2, _3,  _4, _5, _6, _7, _8,
                                                                _9, _10, _J, _Q, _K, _A};

    // Position in VALUES (so "_10" ranks between "_9" and "_J"); -1 for an unknown name, which
    // makes such a card smaller than every real one.
    static constexpr std::int32_t ordinal(std::string_view value) {
        for (std::size_t i = 0; i < VALUES.size(); ++i)
            if (VALUES[i] == value) return static_cast<std::int32_t>(i);
        return -1;
    }

    // High-card points: A 4, K 3, Q 2, J 1, others 0.
    static constexpr std::int32_t hcp(std::string_view value) {
        if (value == _A) return 4;
        if (value == _K) return 3;
        if (value == _Q) return 2;
        if (value == _J) return 1;
        return 0;
    }
};
