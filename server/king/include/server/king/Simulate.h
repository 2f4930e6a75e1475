// Whole matches between four server bots, for `king-server --simulate N` and for tests: the rules
// engine and the bot run exactly as in a room, with time advanced as fast as the steps come.
#pragma once

#include <cstdint>

namespace server::king {

struct SimulationResult {
    int matches = 0;
    int games = 0;
    int tricks = 0;
    int rejectedMoves = 0;          // bot proposals the rules refused; 0 unless something is broken
    int nonZeroSumMatches = 0;      // matches whose totals do not add up to 0
    double simulatedSeconds = 0.0;  // table time the matches would take
    double wallSeconds = 0.0;       // time the simulation took
};

// Plays `matches` matches in one room (each after the first as a rematch), seeded by `seed`.
SimulationResult simulateMatches(int matches, std::uint64_t seed);

}  // namespace server::king
