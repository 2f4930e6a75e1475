// The texture ids of the flying reward particles.
#pragma once

struct C_Particle {
    static constexpr const char* COIN = "coin";
    static constexpr const char* XP = "xpIcon";
};
