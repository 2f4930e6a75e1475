#include "server/Tournament.h"

#include <algorithm>

namespace server {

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
