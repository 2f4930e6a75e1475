/*
 * Writes a message to standard error with a fixed prefix.
 */
#include "Log.h"

#include <cstdio>

namespace display {

void logLine(const std::string& msg) {
    std::fprintf(stderr, "[display] %s\n", msg.c_str());
}

}  // namespace display
