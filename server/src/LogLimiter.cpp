/*
 * Turns untrusted text into a single printable log line and keeps repeated reports from flooding
 * stderr. escapeForLog works on one string and holds no state, while LogLimiter keeps one entry
 * per key with the time of its last written line and a count of those held back since. log()
 * either writes or counts, and prune() later reports counts whose key went quiet and drops the
 * entry, so both depend on being given times from the same clock.
 */
#include "server/LogLimiter.h"

#include <iostream>

#include "net/Codec.h"

namespace server {

namespace {

// Length of the UTF-8 sequence starting at s[i], or 0 when it is not a valid one or one that
// would reorder or break a log line (line and paragraph separators, bidi controls, NEL).
std::size_t utf8Length(std::string_view s, std::size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    // The lead byte alone gives the length: 0xe2 means 3, while a stray continuation byte such as
    // 0x85 gives 0. The bounds test must come before the reads of s[i + 1] and s[i + 2] below.
    const std::size_t n = b >= 0xf0 ? 4 : b >= 0xe0 ? 3 : b >= 0xc0 ? 2 : 0;
    if (n == 0 || i + n > s.size() || !net::isValidUtf8(s.substr(i, n))) return 0;
    const auto b1 = static_cast<unsigned char>(s[i + 1]);
    if (n == 2 && b == 0xc2 && b1 == 0x85) return 0;
    if (n == 3 && b == 0xe2) {
        const auto b2 = static_cast<unsigned char>(s[i + 2]);
        if (b1 == 0x80 && b2 >= 0xa8 && b2 <= 0xae) return 0;  // U+2028 to U+202E
        if (b1 == 0x81 && b2 >= 0xa6 && b2 <= 0xa9) return 0;  // U+2066 to U+2069
    }
    return n;
}

void hexEscape(std::string& out, unsigned char c) {
    static const char* digits = "0123456789abcdef";
    out += "\\x";
    out += digits[c >> 4];
    out += digits[c & 0xf];
}

}  // namespace

// The limit applies to the escaped output and is tested before each character, so a sequence is
// never cut in half but may overshoot by up to three bytes. With maxBytes 4, "ab", a newline and
// "cd" become ab\n...(5 bytes), where the count is the length of the input.
std::string escapeForLog(std::string_view text, std::size_t maxBytes) {
    std::string out;
    out.reserve(std::min(text.size(), maxBytes) + 8);
    std::size_t i = 0;
    while (i < text.size()) {
        if (out.size() >= maxBytes) {
            out += "...(" + std::to_string(text.size()) + " bytes)";
            return out;
        }
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            switch (c) {
                case '\n':
                    out += "\\n";
                    break;
                case '\r':
                    out += "\\r";
                    break;
                case '\t':
                    out += "\\t";
                    break;
                // Doubling the backslash keeps a literal \n typed by a peer distinct from an
                // escaped newline.
                case '\\':
                    out += "\\\\";
                    break;
                default:
                    if (c < 0x20 || c == 0x7f) {
                        hexEscape(out, c);
                    } else {
                        out += static_cast<char>(c);
                    }
            }
            ++i;
            continue;
        }
        if (std::size_t n = utf8Length(text, i)) {
            out.append(text.substr(i, n));
            i += n;
        } else {
            hexEscape(out, c);
            ++i;
        }
    }
    return out;
}

void logLine(const std::string& line) {
    std::cerr << "king-server: " << line << "\n";
}

// The interval runs from the last written line, and held-back lines do not extend it. With an
// interval of 60 s, lines at 0, 10, 20 and 70 s give two outputs, the second saying "repeated 2
// more times".
bool LogLimiter::log(const std::string& key, const std::string& line, Clock::time_point now) {
    auto [it, fresh] = entries_.try_emplace(key);
    Entry& e = it->second;
    if (!fresh && now - e.last < interval_) {
        ++e.suppressed;
        e.lastLine = line;
        return false;
    }
    if (e.suppressed > 0) {
        logLine(line + " (repeated " + std::to_string(e.suppressed) + " more times since the last report)");
    } else {
        logLine(line);
    }
    e.last = now;
    e.suppressed = 0;
    e.lastLine.clear();
    return true;
}

void LogLimiter::prune(Clock::time_point now) {
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (now - it->second.last >= interval_) {
            if (it->second.suppressed > 0) {
                // Without this the tail of a burst would go unreported when its key never occurs
                // again.
                logLine(it->second.lastLine + " (repeated " + std::to_string(it->second.suppressed) +
                        " more times)");
            }
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace server
