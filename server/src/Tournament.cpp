/*
 * Runs a repeating tournament whose state follows from the clock: tournamentPhaseAt turns a time
 * into a cycle number and a phase, and the TournamentBook methods act on the result. Players pay a
 * fee to enter a cycle, score through matches in its middle phase, and share the pool once settle
 * ranks them. settleDue has to run before takeRewards if the rewards of a cycle that has just
 * ended are to be found.
 */
#include "server/Tournament.h"

#include <algorithm>

namespace server {

// phaseEnd is the time left in the phase, not a clock time. With lengths 100, 50 and 30 and
// cycleStart 1000, now = 1290 gives since 290, cycle 1 and into 110, so phase 1 with 150 - 110 =
// 40 left. Lengths below 1 count as 1, which keeps length above zero for the division.
TournamentPhase tournamentPhaseAt(const TournamentSettings& s, std::int64_t now) {
    const std::int64_t up = std::max<std::int64_t>(1, s.upcomingSeconds);
    const std::int64_t run = std::max<std::int64_t>(1, s.runningSeconds);
    const std::int64_t res = std::max<std::int64_t>(1, s.resultsSeconds);
    const std::int64_t length = up + run + res;
    TournamentPhase out;
    if (now < s.cycleStart) {
        out.phase = 0;
        out.phaseEnd = s.cycleStart - now + up;
        return out;
    }
    const std::int64_t since = now - s.cycleStart;
    out.cycle = since / length;
    const std::int64_t into = since % length;
    if (into < up) {
        out.phase = 0;
        out.phaseEnd = up - into;
    } else if (into < up + run) {
        out.phase = 1;
        out.phaseEnd = up + run - into;
    } else {
        out.phase = 2;
        out.phaseEnd = length - into;
    }
    return out;
}

}  // namespace server

#include <fstream>
#include <limits>

#include "server/Accounts.h"

namespace server {

namespace {
int clampCoins(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, 0, std::numeric_limits<int>::max()));
}
}  // namespace

std::int64_t TournamentBook::now(std::int64_t wallClock) const {
    // The file is read again on each call, so editing it moves the tournament clock while the
    // server runs. A file that does not open or hold a number falls back to the wall clock.
    if (settings_.clockFile.empty()) return wallClock;
    std::ifstream in(settings_.clockFile);
    std::int64_t t = 0;
    if (in >> t) return t;
    return wallClock;
}

std::string TournamentBook::signUp(int accountId, std::int64_t now) {
    const TournamentPhase p = tournamentPhaseAt(settings_, now);
    if (p.phase == 2) return "T_TournamentClosed";
    std::string error;
    // The fee and the new entry share one transaction, so neither is stored without the other. The
    // lambda reports a refusal through error; an empty string means the player is signed up.
    storage_.transaction([&] {
        auto acc = storage_.accountById(accountId);
        if (!acc) {
            error = errors::kServerError;
            return;
        }
        if (storage_.tournamentEntry(p.cycle, accountId)) {
            error = "T_AlreadySignedUp";
            return;
        }
        if (acc->spendable() < settings_.fee) {
            error = errors::kInsufficientFunds;
            return;
        }
        acc->money -= settings_.fee;
        storage_.updateAccount(*acc);
        TournamentEntry e;
        e.accountId = accountId;
        storage_.setTournamentEntry(p.cycle, e);
    });
    return error;
}

void TournamentBook::matchFinished(int accountId, int tier, bool won, std::int64_t now) {
    if (tier != settings_.tier) return;
    const TournamentPhase p = tournamentPhaseAt(settings_, now);
    if (p.phase != 1) return;
    storage_.transaction([&] {
        auto e = storage_.tournamentEntry(p.cycle, accountId);
        if (!e) return;
        e->score = clampCoins(std::int64_t{e->score} + (won ? settings_.winScore : settings_.playScore));
        storage_.setTournamentEntry(p.cycle, *e);
    });
}

std::int64_t TournamentBook::prizePool(std::int64_t cycle) {
    return std::int64_t{settings_.prizePool} +
           std::int64_t{settings_.fee} * storage_.tournamentEntrantCount(cycle);
}

void TournamentBook::settle(std::int64_t cycle) {
    storage_.transaction([&] {
        const std::int64_t pool = prizePool(cycle);
        const auto places = static_cast<int>(settings_.payoutPercents.size());
        std::vector<TournamentEntry> best = storage_.tournamentRanking(cycle, places);
        for (std::size_t i = 0; i < best.size(); ++i) {
            // Shares round down: 33 percent of a pool of 1050 is 34650 / 100 = 346. A share of 0
            // is marked claimed at once, since there is nothing to pay out.
            best[i].reward = clampCoins(pool * settings_.payoutPercents[i] / 100);
            best[i].claimed = best[i].reward == 0;
            storage_.setTournamentEntry(cycle, best[i]);
        }
        storage_.markTournamentSettled(cycle);
    });
}

void TournamentBook::settleDue(std::int64_t now) {
    const TournamentPhase p = tournamentPhaseAt(settings_, now);
    // In phase 2 the current cycle has stopped scoring and can be settled; before that, the newest
    // finished cycle is the previous one.
    const std::int64_t last = p.phase == 2 ? p.cycle : p.cycle - 1;
    if (last <= settledThrough_) return;
    for (std::int64_t cycle : storage_.unsettledTournamentCycles(last)) settle(cycle);
    settledThrough_ = last;
}

int TournamentBook::takeRewards(int accountId) {
    std::int64_t total = 0;
    storage_.transaction([&] {
        auto rewards = storage_.unreportedTournamentRewards(accountId);
        if (rewards.empty()) return;
        auto acc = storage_.accountById(accountId);
        if (!acc) return;
        for (auto& [cycle, e] : rewards) {
            total += e.reward;
            // Marked in the same transaction that credits the coins, so a reward is paid once.
            e.claimed = true;
            storage_.setTournamentEntry(cycle, e);
        }
        acc->money = clampCoins(std::int64_t{acc->money} + total);
        storage_.updateAccount(*acc);
    });
    return clampCoins(total);
}

}  // namespace server
