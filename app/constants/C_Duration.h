// Times shared by the windows, in seconds.
#pragma once

struct C_Duration {
    static constexpr double WIN_FADEOUT = 0.25;
    static constexpr double WIN_FADEIN = 0.25;
};
