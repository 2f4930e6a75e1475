// One line per problem on stderr, prefixed with the layer's name.
#pragma once

#include <string>

namespace ui {

void logLine(const std::string& msg);

}  // namespace ui
