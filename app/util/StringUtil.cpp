#include "util/StringUtil.h"

#include <cstdint>
#include <cstdio>

namespace {
// Bytes of the UTF-8 sequence that starts with `lead` (1 for a stray continuation byte, so that a
// broken name still comes out without splitting more than it has).
std::size_t utf8Length(unsigned char lead) {
    if (lead >= 0xF0 && lead < 0xF8) return 4;
    if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
    if (lead >= 0xC0) return 2;
    return 1;
}
}  // namespace

std::string StringUtil::shortenFbName(const std::string& fbName) {
    const auto blank = fbName.rfind(' ');
    if (blank == std::string::npos) return fbName;
    std::string out = fbName.substr(0, blank + 1);
    if (blank + 1 < fbName.size()) {
        std::size_t n = utf8Length(static_cast<unsigned char>(fbName[blank + 1]));
        out += fbName.substr(blank + 1, n);
    }
    return out + ".";
}

std::string StringUtil::shortenMoney(std::int32_t money) {
    const std::int64_t m = money;
    if (m < 1000) return std::to_string(m);
    if (m < 1000000) return std::to_string((m + 500) / 1000) + "K";
    // Hundredths of a million, halves up, in integers so that 2,345,000 is not a binary near miss.
    const std::int64_t hundredths = (m + 5000) / 10000;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld.%02lldM", static_cast<long long>(hundredths / 100),
                  static_cast<long long>(hundredths % 100));
    return buf;
}

std::string StringUtil::addNumberCommas(std::int32_t value) {
    const std::int64_t v = value;
    const std::string digits = std::to_string(v < 0 ? -v : v);
    std::string out;
    out.reserve(digits.size() + digits.size() / 3 + 1);
    if (v < 0) out += '-';
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}
