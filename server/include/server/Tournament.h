// The tournament cycle: upcoming, running and results phases repeating from a fixed start, so
// every server instance with the same settings agrees on the phase without stored state.
#pragma once

#include <cstdint>

#include "server/Settings.h"

namespace server {

struct TournamentPhase {
    std::int64_t cycle = 0;     // number of the cycle since cycleStart (0 before it)
    int phase = 0;              // 0 upcoming, 1 running, 2 results
    std::int64_t phaseEnd = 0;  // seconds from now until the phase ends; always at least 1
};

TournamentPhase tournamentPhaseAt(const TournamentSettings& s, std::int64_t now);

}  // namespace server
