// Coin and experience arithmetic on 32-bit amounts that come from the server: saturating, so an
// absurd figure pins the amount at a limit instead of wrapping it round.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

struct Money {
    static std::int32_t add(std::int32_t a, std::int64_t b) {
        constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
        constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
        return static_cast<std::int32_t>(std::clamp(static_cast<std::int64_t>(a) + b, lo, hi));
    }
    static std::int32_t sub(std::int32_t a, std::int64_t b) { return add(a, -b); }
};
