// Seconds shown as a clock: hours, minutes and seconds.
#pragma once

#include <cstdint>
#include <string>

class TimeUtil {
public:
    // 3725 -> "01:02:05", 360000 -> "100:00:00"; a negative count shows "00:00:00".
    static std::string secsToHMS(std::int32_t seconds);
};
