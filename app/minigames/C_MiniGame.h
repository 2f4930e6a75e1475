// The mini-games' type numbers, as the server names the free one in `miniGameType`.
#pragma once

struct C_MiniGame {
    static constexpr int SCRATCH = 1;
    static constexpr int SLOTS = 2;
    static constexpr int WHEEL = 3;
};
