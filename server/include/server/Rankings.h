// The three rankings of the players as "LOAD_RANKS" answers them: a stretch of positions, or the
// asking player's own row.
#pragma once

#include <optional>
#include <string>

#include "net/ServerObject.h"
#include "server/Storage.h"

namespace server {

// The longest stretch one request gets; a longer one is cut at its start plus this many rows.
inline constexpr int kMaxRankStretch = 50;

std::optional<RankBy> rankByName(const std::string& name);  // "money", "victories", "level"

struct RanksReply {
    std::string error;  // a translation key when the request is refused
    net::ServerObject reply;
};

RanksReply loadRanks(Storage& storage, int accountId, const net::ServerObject& params);

}  // namespace server
