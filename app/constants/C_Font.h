// The embedded font families of the app.
#pragma once

struct C_Font {
    static constexpr const char* MYRIAD_COND = "MyriadCond";
    static constexpr const char* MYRIAD_BOLD_COND = "MyriadBoldCond";
    static constexpr const char* MYRIAD_BOLD = "MyriadBold";
    static constexpr const char* AM_CAP = "AmCap";
};
