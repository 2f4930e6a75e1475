/*
 * Provides the build's version as text and as three numbers, parsed from that text on first use
 * and then kept.
 */
#include "runtime/Version.h"

#include <array>
#include <charconv>

#ifndef KING_VERSION
#define KING_VERSION "0.0.0"
#endif

namespace runtime {
namespace {

std::array<int, 3> parts() {
    static const std::array<int, 3> p = [] {
        std::array<int, 3> out{0, 0, 0};
        const std::string& s = Version::string();
        const char* cur = s.data();
        const char* end = s.data() + s.size();
        for (int& part : out) {
            auto [ptr, ec] = std::from_chars(cur, end, part);
            // Parsing ends at the first part that is not a number, leaving the rest 0: "1.4" gives
            // 1, 4, 0 and "2.x.3" gives 2, 0, 0.
            if (ec != std::errc()) {
                part = 0;
                break;
            }
            cur = ptr;
            if (cur == end || *cur != '.') break;
            ++cur;
        }
        return out;
    }();
    return p;
}

}  // namespace

const std::string& Version::string() {
    static const std::string v = KING_VERSION;
    return v;
}

std::array<int, 3> Version::numbers() {
    return parts();
}

}  // namespace runtime
