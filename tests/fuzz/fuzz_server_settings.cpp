// libFuzzer target: the game server's settings file (JSON over the defaults). Whatever the file
// holds, the settings that come out are usable: bad values fall back to the defaults.
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <string>

#include "server/Settings.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::cerr.setstate(std::ios::failbit);  // one warning line per bad value would drown the run
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto s = server::Settings::fromJsonText(std::string(reinterpret_cast<const char*>(data), size));
    if (s.tierCount() < 1 || s.tickSeconds <= 0 || s.roomTimeScale <= 0) __builtin_trap();
    for (int i = 0; i < s.tierCount(); ++i) {
        if (!s.tier(i)) __builtin_trap();
    }
    return 0;
}
