/*
 * Plays whole matches without any members by jumping the match clock from one due step to the
 * next, while a listener counts tricks and games and each final score is checked to sum to zero.
 */
#include "server/king/Simulate.h"

#include <chrono>

#include "server/king/KingMatch.h"

namespace server::king {

SimulationResult simulateMatches(int matches, std::uint64_t seed) {
    SimulationResult result;
    const auto begin = std::chrono::steady_clock::now();
    KingMatch match(seed);
    match.setListener([&](const Change& c) {
        // A game's last trick is counted through GameComplete or MatchComplete, so each of these
        // adds a trick as well as a game.
        if (c.kind == Change::Kind::TrickSwept || c.kind == Change::Kind::GameComplete ||
            c.kind == Change::Kind::MatchComplete)
            ++result.tricks;
        if (c.kind == Change::Kind::GameComplete || c.kind == Change::Kind::MatchComplete) ++result.games;
    });
    match.start();
    for (int m = 0; m < matches; ++m) {
        if (m > 0) match.rematch();
        // Every step is due within a few seconds; the bound only stops a broken engine looping.
        for (int guard = 0; guard < 100000 && match.phase() != Phase::MatchComplete; ++guard) {
            const auto due = match.nextDue();
            if (!due) break;
            // The extra microsecond puts the clock just past the due time, so rounding cannot
            // leave the step waiting.
            match.advance(*due - match.now() + 1e-6);
        }
        if (match.phase() != Phase::MatchComplete) break;
        ++result.matches;
        int sum = 0;
        for (int s = 0; s < kSeats; ++s) sum += match.totalScore(s);
        if (sum != 0) ++result.nonZeroSumMatches;
    }
    result.rejectedMoves = match.rejectedServerMoves();
    result.simulatedSeconds = match.now();
    result.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    return result;
}

}  // namespace server::king
