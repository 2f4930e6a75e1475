// The codes of the packaged languages.
#pragma once

struct C_Locale {
    static constexpr const char* EN = "en";
    static constexpr const char* TR = "tr";
    static constexpr const char* AR = "ar";
};
