// Debug traces of the platform layers: one line per call, to stderr unless a test or tool swaps
// the sink. There are no levels; a trace is something a developer may want to see.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace runtime {

using TraceSink = std::function<void(std::string_view line)>;

// Writes one line (without a trailing newline; the sink adds what it needs).
void trace(std::string_view line);

// Replaces the sink and returns the previous one; an empty sink restores stderr.
TraceSink setTraceSink(TraceSink sink);

}  // namespace runtime
