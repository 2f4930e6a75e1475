// The zone names of the table-game framework; the zone selects zone-specific texts, items and keys.
#pragma once

struct C_Game {
    static constexpr const char* BACKGAMMON = "Backgammon";
    static constexpr const char* BATAK = "Batak";
    static constexpr const char* OKEY = "Okey";
    static constexpr const char* KING = "King";
};
