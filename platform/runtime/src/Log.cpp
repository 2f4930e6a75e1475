#include "runtime/Log.h"

#include <cstdio>
#include <mutex>

namespace runtime {
namespace {

// Traces may come from a library's own thread (an audio callback, for example); the lock keeps
// lines whole and the sink swap safe.
std::mutex& sinkMutex() {
    static std::mutex m;
    return m;
}

TraceSink& currentSink() {
    static TraceSink sink;
    return sink;
}

}  // namespace

void trace(std::string_view line) {
    std::lock_guard lock(sinkMutex());
    if (auto& sink = currentSink()) {
        sink(line);
        return;
    }
    std::fprintf(stderr, "[king] %.*s\n", static_cast<int>(line.size()), line.data());
}

TraceSink setTraceSink(TraceSink sink) {
    std::lock_guard lock(sinkMutex());
    TraceSink previous = std::move(currentSink());
    currentSink() = std::move(sink);
    return previous;
}

}  // namespace runtime
