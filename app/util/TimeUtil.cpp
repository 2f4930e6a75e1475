/*
 * Splits seconds into clock fields; the hours don't wrap at 24.
 */
#include "util/TimeUtil.h"

#include <cstdio>

std::string TimeUtil::secsToHMS(std::int32_t seconds) {
    if (seconds < 0) seconds = 0;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return buf;
}
