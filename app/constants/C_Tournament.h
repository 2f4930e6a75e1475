// The tournament's phases as the server numbers them.
#pragma once

#include <cstdint>

struct C_Tournament {
    static constexpr std::int32_t PHASE_UPCOMING = 0;
    static constexpr std::int32_t PHASE_RUNNING = 1;
    static constexpr std::int32_t PHASE_RESULTS = 2;
};
