// One row of the score sheet: who declared the game and what each seat scored in it.
#pragma once

#include <array>
#include <cstdint>

namespace net {
class ServerObject;
}

struct GameScoreInfo {
    std::int32_t declarerIndex = 0;
    // By seat index.
    std::array<std::int32_t, 4> playerScores{};

    // A row with other than four scores keeps the first four (missing ones are 0), with a trace.
    void fromServerObj(const net::ServerObject& row);
};
