// The slot machine's numbers of reels and of symbols.
#pragma once

struct C_Slot {
    static constexpr int REELS = 3;
    static constexpr int SYMBOL_TYPES = 10;
};
