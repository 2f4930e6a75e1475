/*
 * Fills one row; an absent name keeps the current one, an absent score becomes 0.
 */
#include "models/TournamentRankInfo.h"

#include "net/ServerObject.h"

void TournamentRankInfo::updateFrom(std::int32_t position, const net::ServerObject& element) {
    rank = position;
    if (const std::string* name = element.tryGetUtfString("name")) playerName = *name;
    score = element.tryGetInt("score").value_or(0);
}
