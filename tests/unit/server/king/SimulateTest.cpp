/*
 * Plays whole seeded matches through simulateMatches and checks the returned totals: full game
 * counts, no refused moves, no match off zero sum, and equal results for equal seeds.
 */
#include <gtest/gtest.h>

#include "server/king/Simulate.h"

namespace server::king {
namespace {

TEST(Simulate, HundredSeededMatchesWithoutARefusedMove) {
    const SimulationResult r = simulateMatches(100, 12345);
    EXPECT_EQ(r.matches, 100);
    EXPECT_EQ(r.games, 100 * 20);
    EXPECT_EQ(r.rejectedMoves, 0);
    EXPECT_EQ(r.nonZeroSumMatches, 0);
    // The bound of 16000 means more than eight tricks per game on average.
    EXPECT_GT(r.tricks, 100 * 20 * 8);
    EXPECT_GT(r.simulatedSeconds, 0.0);
}

TEST(Simulate, SameSeedSameMatches) {
    const SimulationResult a = simulateMatches(3, 77), b = simulateMatches(3, 77);
    EXPECT_EQ(a.tricks, b.tricks);
    EXPECT_DOUBLE_EQ(a.simulatedSeconds, b.simulatedSeconds);
}

}  // namespace
}  // namespace server::king
