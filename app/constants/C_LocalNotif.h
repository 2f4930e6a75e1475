// The local reminders; a name's id is its place in NOTIF_LIST, and its texts are the keys
// "T_NotifTitle_<id>" and "T_NotifText_<id>".
#pragma once

#include <array>
#include <string_view>

struct C_LocalNotif {
    static constexpr const char* GIFT = "GIFT";
    static constexpr const char* FREE_MINI_GAME = "FREE_MINI_GAME";
    static constexpr std::array<std::string_view, 2> NOTIF_LIST = {GIFT, FREE_MINI_GAME};

    static constexpr int getId(std::string_view name) {
        for (std::size_t i = 0; i < NOTIF_LIST.size(); ++i)
            if (NOTIF_LIST[i] == name) return static_cast<int>(i);
        return -1;
    }
};
