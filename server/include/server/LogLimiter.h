// Log lines about what clients do: their texts made safe for a line-oriented log, and repeats of
// one warning about one peer counted instead of written again, so no client decides how fast the
// log grows.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace server {

// Control characters, backslashes and bytes that are not UTF-8 text become escapes (\n, \x1b,
// \\), and a value longer than maxBytes is cut with "..." so one field cannot flood a line.
std::string escapeForLog(std::string_view text, std::size_t maxBytes = 80);

// Writes "king-server: LINE" to standard error.
void logLine(const std::string& line);

class LogLimiter {
public:
    using Clock = std::chrono::steady_clock;
    explicit LogLimiter(double intervalSeconds = 10)
        : interval_(
              std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(intervalSeconds))) {}

    // Logs `line` unless a line with this key was logged less than the interval ago; such repeats
    // are counted and the count goes with the next line of the key that is written.
    // Returns whether the line was written.
    bool log(const std::string& key, const std::string& line, Clock::time_point now = Clock::now());
    // Forgets keys quiet for longer than the interval (their suppressed repeats are reported).
    void prune(Clock::time_point now = Clock::now());
    std::size_t keys() const { return entries_.size(); }

private:
    struct Entry {
        Clock::time_point last;
        std::uint64_t suppressed = 0;
        std::string lastLine;
    };
    Clock::duration interval_;
    std::unordered_map<std::string, Entry> entries_;
};

}  // namespace server
