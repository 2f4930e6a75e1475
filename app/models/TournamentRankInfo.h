// One row of the tournament's standings.
#pragma once

#include <cstdint>
#include <string>

namespace net {
class ServerObject;
}

struct TournamentRankInfo {
    std::int32_t rank = 0;  // the row's place in the standings, from 1
    std::string playerName;
    std::int32_t score = 0;

    // Reads `name` and `score` of one element of the standings; a missing key leaves its default.
    void updateFrom(std::int32_t position, const net::ServerObject& element);
};
