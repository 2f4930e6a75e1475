// Player names and money amounts formatted for tight places on screen.
#pragma once

#include <cstdint>
#include <string>

class StringUtil {
public:
    // "Ali Veli Can" -> "Ali Veli C."; a name without a blank is returned as it is. Characters are
    // UTF-8 code points, so a Turkish or Arabic initial is kept whole.
    static std::string shortenFbName(const std::string& fbName);
    // 999 -> "999", 1500 -> "2K", 2345678 -> "2.35M".
    static std::string shortenMoney(std::int32_t money);
    // 1234567 -> "1,234,567"; -123456 -> "-123,456".
    static std::string addNumberCommas(std::int32_t value);
};
