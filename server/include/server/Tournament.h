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

#include <string>

#include "server/Storage.h"

namespace server {

// The tournament's bookkeeping over storage: sign-ups and their fees, the scores of matches played
// at its tier while it runs, the rewards decided when the results begin, and their one report.
class TournamentBook {
public:
    TournamentBook(Storage& storage, const TournamentSettings& settings)
        : storage_(storage), settings_(settings) {}

    // The time the phases are reckoned at: `wallClock`, or the settings' clock file when set and
    // readable.
    std::int64_t now(std::int64_t wallClock) const;
    // Empty on success, else the error key of the refusal (nothing is changed then).
    std::string signUp(int accountId, std::int64_t now);
    void matchFinished(int accountId, int tier, bool won, std::int64_t now);
    // Decides the rewards of every cycle whose results have begun by now; each cycle once.
    void settleDue(std::int64_t now);
    // Credits the rewards decided for the account and not yet reported, and marks them reported in
    // the same transaction; returns the coins, so the caller reports them exactly once.
    int takeRewards(int accountId);
    std::int64_t prizePool(std::int64_t cycle);

private:
    void settle(std::int64_t cycle);

    Storage& storage_;
    const TournamentSettings& settings_;
    std::int64_t settledThrough_ = -2;  // cycle whose results are known to be decided (with all before it)
};

}  // namespace server
