/*
 * Tests the chance games and the tournament clock through their plain functions, with no server
 * running. The games take their settings and a seeded Random, so a given seed repeats the same
 * draw; the tests first check that what is shown matches what is paid, then that outcomes come at
 * the configured rates. The tournament tests pass in the time and check the phase worked out from
 * it, and how a clock file can replace that time.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <numeric>
#include <vector>

#include "server/MiniGames.h"
#include "server/Storage.h"
#include "server/Tournament.h"

namespace {

using namespace server;

// Over many seeds, what the client is shown always agrees with what is paid.
TEST(MiniGamesTest, ScratchCardsShowExactlyTheWinningTriple) {
    Settings s = Settings::defaults();
    int wins = 0;
    // The seeds are fixed, so a failure names a seed that brings the same card back.
    for (std::uint64_t seed = 1; seed <= 400; ++seed) {
        Random rng(seed);
        auto o = drawScratch(s.scratch, rng);
        ASSERT_EQ(o.scratchSymbols.size(), 9u);
        ASSERT_EQ(o.scratchPrizes.size(), 8u);
        // Each of the nine fields holds a symbol from 0 to 7, which is also its position in the
        // list of eight prizes.
        std::map<int, int> counts;
        for (int sym : o.scratchSymbols) {
            ASSERT_GE(sym, 0);
            ASSERT_LT(sym, 8);
            ++counts[sym];
        }
        if (o.scratchWinSymIndexes.empty()) {
            EXPECT_EQ(o.reward, 0);
            // A card that pays nothing must not show three of a symbol, since the player would
            // take it for a win.
            for (auto [sym, n] : counts) {
                EXPECT_LT(n, 3) << "seed " << seed;
            }
            continue;
        }
        ++wins;
        ASSERT_EQ(o.scratchWinSymIndexes.size(), 3u);
        int winner = o.scratchSymbols[static_cast<std::size_t>(o.scratchWinSymIndexes[0])];
        for (int i : o.scratchWinSymIndexes) EXPECT_EQ(o.scratchSymbols[static_cast<std::size_t>(i)], winner);
        // Exactly three: a fourth would leave it unclear which fields to mark as the winning ones.
        EXPECT_EQ(counts[winner], 3);
        for (auto [sym, n] : counts) {
            if (sym != winner) {
                EXPECT_LT(n, 3) << "seed " << seed;
            }
        }
        EXPECT_EQ(o.reward, o.scratchPrizes[static_cast<std::size_t>(winner)]);
    }
    // Wins and losses must both occur, or one of the branches above would go untested.
    EXPECT_GT(wins, 0);
    EXPECT_LT(wins, 400);
}

TEST(MiniGamesTest, SlotsPayOnlyThreeOfASymbol) {
    Settings s = Settings::defaults();
    for (std::uint64_t seed = 1; seed <= 400; ++seed) {
        Random rng(seed);
        auto o = drawSlot(s.slot, rng);
        ASSERT_EQ(o.slotSymbols.size(), 3u);
        ASSERT_EQ(o.slotPrizes.size(), 10u);
        for (int sym : o.slotSymbols) {
            ASSERT_GE(sym, 0);
            ASSERT_LT(sym, 10);
        }
        // Two equal symbols pay nothing. For three, the shared symbol is the position in the prize
        // list.
        bool triple = o.slotSymbols[0] == o.slotSymbols[1] && o.slotSymbols[1] == o.slotSymbols[2];
        EXPECT_EQ(o.reward, triple ? o.slotPrizes[static_cast<std::size_t>(o.slotSymbols[0])] : 0);
    }
}

TEST(MiniGamesTest, TheWheelPaysTheRewardOfTheSymbolItStopsOn) {
    Settings s = Settings::defaults();
    std::map<int, int> sectors;
    for (std::uint64_t seed = 1; seed <= 400; ++seed) {
        Random rng(seed);
        auto o = drawWheel(s.wheel, rng);
        ASSERT_EQ(o.wheelSectors.size(), 24u);
        ASSERT_GE(o.finalSector, 0);
        ASSERT_LT(o.finalSector, 24);
        // The lookup takes two steps: the sector gives a symbol, and the symbol gives the reward,
        // so several of the 24 sectors can pay the same.
        int symbol = o.wheelSectors[static_cast<std::size_t>(o.finalSector)];
        EXPECT_EQ(o.reward, o.sectorRewards[static_cast<std::size_t>(symbol)]);
        ++sectors[o.finalSector];
    }
    // Guards against a wheel that agrees with its payout but keeps stopping in the same few
    // places.
    EXPECT_GT(sectors.size(), 10u);
}

TEST(MiniGamesTest, AZeroChanceNeverPays) {
    Settings s = Settings::defaults();
    s.scratch.winChance = 0;
    s.slot.winChance = 0;
    // The wheel has no win chance to switch off, so all the weight goes to the symbol that pays
    // nothing; a weight of 0 must never be drawn.
    s.wheel.weights = {1, 0, 0, 0, 0, 0, 0, 0};  // symbol 0 pays 0
    for (std::uint64_t seed = 1; seed <= 100; ++seed) {
        Random rng(seed);
        EXPECT_EQ(drawScratch(s.scratch, rng).reward, 0);
        EXPECT_EQ(drawSlot(s.slot, rng).reward, 0);
        EXPECT_EQ(drawWheel(s.wheel, rng).reward, 0);
    }
}

// Over many draws each game's outcomes come as often as its settings say: the share of winning
// plays, and among the wins each symbol by its weight (the wheel: each symbol by its weight).
TEST(MiniGamesTest, OutcomesComeAsOftenAsTheSettingsSay) {
    const Settings s = Settings::defaults();
    constexpr int kDraws = 40'000;
    // Puts the three games in one form so that the same loop can count them. The wheel gets a win
    // chance of 1 because each spin ends on a symbol, even one that pays 0.
    struct Game {
        const char* name;
        double winChance;
        std::vector<int> weights;
        // The symbol that paid, or -1 for a play without a win.
        std::function<int(Random&)> draw;
    };
    const std::vector<Game> games{
        {"scratch", s.scratch.winChance, s.scratch.weights,
         [&s](Random& r) {
             auto o = drawScratch(s.scratch, r);
             return o.scratchWinSymIndexes.empty()
                        ? -1
                        : o.scratchSymbols[static_cast<std::size_t>(o.scratchWinSymIndexes[0])];
         }},
        {"slot", s.slot.winChance, s.slot.weights,
         [&s](Random& r) {
             auto o = drawSlot(s.slot, r);
             return o.reward > 0 ? o.slotSymbols[0] : -1;
         }},
        {"wheel", 1.0, s.wheel.weights,
         [&s](Random& r) {
             auto o = drawWheel(s.wheel, r);
             return o.wheelSectors[static_cast<std::size_t>(o.finalSector)];
         }},
    };
    for (const Game& g : games) {
        SCOPED_TRACE(g.name);
        // Each game starts from the same seed, so its draws do not depend on the games before it
        // in the list.
        Random rng(7);
        std::vector<int> counts(g.weights.size(), 0);
        int wins = 0;
        for (int i = 0; i < kDraws; ++i) {
            const int sym = g.draw(rng);
            if (sym < 0) continue;
            ASSERT_LT(static_cast<std::size_t>(sym), counts.size());
            ++wins;
            ++counts[static_cast<std::size_t>(sym)];
        }
        // Four standard deviations: a fair draw fails this about once in 15,000 runs.
        auto near = [](int seen, double p, int n) {
            // For p = 0.25 and n = 40,000 the mean is 10,000 and the deviation about 86.6, which
            // allows a distance of about 347. The extra 1 leaves room for rounding when the
            // deviation is 0, as with the wheel's chance of 1.
            const double mean = p * n, sd = std::sqrt(n * p * (1 - p));
            return std::abs(seen - mean) <= 4 * sd + 1;
        };
        EXPECT_TRUE(near(wins, g.winChance, kDraws)) << wins;
        // Weights are relative, so each is divided by their sum. The symbols are measured against
        // the number of wins, not against all draws.
        const double total = std::accumulate(g.weights.begin(), g.weights.end(), 0.0);
        for (std::size_t sym = 0; sym < counts.size(); ++sym)
            EXPECT_TRUE(near(counts[sym], g.weights[sym] / total, wins))
                << "symbol " << sym << ": " << counts[sym];
    }
}

TEST(TournamentTest, PhasesRepeatFromTheCycleStart) {
    // One cycle lasts 10 + 20 + 5 = 35 seconds.
    TournamentSettings t;
    t.cycleStart = 1000;
    t.upcomingSeconds = 10;
    t.runningSeconds = 20;
    t.resultsSeconds = 5;
    // The end is the number of seconds left, not a point in time. At 990, before the first cycle,
    // the upcoming phase already applies with 10 + 10 = 20 seconds to go. The last row is 7 whole
    // cycles plus 12 seconds: 2 seconds into the running phase, so 18 remain.
    struct Case {
        std::int64_t now;
        std::int64_t cycle;
        int phase;
        std::int64_t end;
    } cases[] = {{990, 0, 0, 20}, {1000, 0, 0, 10}, {1009, 0, 0, 1},  {1010, 0, 1, 20},
                 {1029, 0, 1, 1}, {1030, 0, 2, 5},  {1035, 1, 0, 10}, {1000 + 35 * 7 + 12, 7, 1, 18}};
    for (const auto& c : cases) {
        auto p = tournamentPhaseAt(t, c.now);
        EXPECT_EQ(p.cycle, c.cycle) << c.now;
        EXPECT_EQ(p.phase, c.phase) << c.now;
        EXPECT_EQ(p.phaseEnd, c.end) << c.now;
    }
}

// A test steps the phases through the clock file; a file that is missing or holds no number leaves
// the wall clock in charge rather than some time made up from it.
TEST(TournamentTest, TheClockFileOverridesTheWallClockOnlyWhenItHoldsANumber) {
    // The process id in the name keeps test runs at the same time from sharing the file.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("king-tournament-clock-" + std::to_string(::getpid()));
    Storage storage(":memory:");
    TournamentSettings t;
    TournamentBook wallOnly(storage, t);
    EXPECT_EQ(wallOnly.now(5000), 5000);

    t.clockFile = file.string();
    // One book serves all the rows while the file changes beneath it, so the file has to be read
    // at each call of now.
    TournamentBook book(storage, t);
    const struct {
        const char* content;  // nullptr: no file
        std::int64_t now;
    } cases[] = {{nullptr, 5000}, {"1234\n", 1234}, {"  77", 77}, {"", 5000}, {"soon", 5000}};
    for (const auto& c : cases) {
        std::error_code ec;
        // Removed before each row so that nothing is left over from the last one. The error code
        // form does not throw.
        std::filesystem::remove(file, ec);
        // The stream is a temporary that closes at the end of the statement, so the text is in the
        // file before now reads it.
        if (c.content) std::ofstream(file) << c.content;
        EXPECT_EQ(book.now(5000), c.now) << (c.content ? c.content : "no file");
    }
    std::error_code ec;
    std::filesystem::remove(file, ec);
}

}  // namespace
