/*
 * Reads one score row into exactly four seat scores, whatever the length of the server's list.
 */
#include "king/models/GameScoreInfo.h"

#include <string>

#include "net/ServerObject.h"
#include "runtime/Log.h"

void GameScoreInfo::fromServerObj(const net::ServerObject& row) {
    declarerIndex = row.getInt("declarerIndex");
    const std::vector<std::int32_t>& scores = row.getIntArray("playerScores");
    if (scores.size() != playerScores.size())
        runtime::trace("KingModel: a score row has " + std::to_string(scores.size()) + " scores, not 4");
    // Cleared first so that a reused row keeps nothing old: a list of 10, 20 gives 10, 20, 0, 0.
    playerScores.fill(0);
    for (std::size_t i = 0; i < scores.size() && i < playerScores.size(); ++i) playerScores[i] = scores[i];
}
