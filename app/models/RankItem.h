// One row of a ranking.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace net {
class ServerObject;
}

struct RankItem {
    std::string rankType;  // "money", "victories" or "level"
    std::int32_t rank = 0;
    std::string name;  // the shortened Facebook name, or "Guest" and the user id
    std::int32_t money = 0;
    std::int32_t level = 0;
    std::int32_t victories = 0;
    std::optional<std::string> fbAvatar;

    // Reads one element of a "LOAD_RANKS" reply; missing numbers stay 0.
    void initFromObject(const net::ServerObject& o);
};
