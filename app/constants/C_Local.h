// Keys of the local store. "Per user" keys are passed with isUserCookie set.
#pragma once

struct C_Local {
    // Device-wide.
    static constexpr const char* DEVICE_ID = "deviceId";
    static constexpr const char* LANGUAGE = "LANGUAGE";
    static constexpr const char* SND_VALS_INITIALIZED = "sndValsInitialized";
    static constexpr const char* SND_VOL = "sndVol";
    static constexpr const char* MUSIC_VOL = "musicVol";
    static constexpr const char* SHOW_FB_PROMPT = "SHOW_FB_PROMPT";
    static constexpr const char* SHOP_SHOWN = "SHOP_SHOWN";
    static constexpr const char* CAMPAIGN_SIGNATURE = "CAMPAIGN_SIGNATURE";
    // Per user; ITEM_SELECTION is followed by an item's App Store product id.
    static constexpr const char* ITEM_SELECTION = "ITEM_SELECTION";
    static constexpr const char* LAST_AD_TS = "LAST_AD_TS";
    static constexpr const char* CHAT_TOOLTIP = "CHAT_TOOLTIP";
};
