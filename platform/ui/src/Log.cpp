/*
 * Passes the message as an argument to a fixed format, so percent signs print literally.
 */
#include "Log.h"

#include <cstdio>

namespace ui {

void logLine(const std::string& msg) {
    std::fprintf(stderr, "[ui] %s\n", msg.c_str());
}

}  // namespace ui
