// Which device facilities this device offers: the answers to the app's start-up questions (is
// Google Play billing there, does the Facebook extension report Facebook as supported, ...). On
// a phone they come from the device; on the desktop from a JSON profile file, so that every
// variant of every device service can be run here. The desktop default offers nothing.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/Settings.h"

namespace runtime {

struct DeviceProfile {
    std::string platform = "desktop";  // "desktop", "android" or "ios"
    // The runtime's manufacturer string; the app counts a device as iOS when it contains "iOS".
    std::string manufacturer = "Linux Desktop";

    bool googlePlayBilling = false;
    bool appStore = false;
    bool facebookExtension = false;
    // What the extension answers when asked whether Facebook works (only with the extension).
    bool facebookSupported = false;
    // The device-services extension that schedules local notifications.
    bool deviceServicesExtension = false;
    // Whether the player lets the app post notifications (asked when it registers).
    bool notificationsPermitted = false;
    bool pushSupported = false;
    bool pushNotificationsEnabled = false;
    // The video-advert network's service can be created; for tests its activation can throw.
    bool videoAds = false;
    bool videoAdsThrowOnActivate = false;
    bool mobileAnalytics = false;
    bool webAnalytics = false;

    // Free-form values for the simulated facilities ("billing.outcome": "cancel", ...); the
    // runtime does not read them.
    std::map<std::string, std::string, std::less<>> options;

    bool isIos() const { return manufacturer.find("iOS") != std::string::npos; }
    std::optional<std::string> option(std::string_view key) const;

    // Built-in profiles: "none" (also "desktop"), "android" (Google Play) and "ios" (App Store),
    // the phone ones with every facility on.
    static std::optional<DeviceProfile> preset(std::string_view name);

    // Never throws: a value that is missing is off (or the preset's), a value of the wrong kind is
    // off with one trace, unknown keys are traced; text that is not a JSON object gives "none".
    // `source` names the input in traces.
    static DeviceProfile parse(std::string_view json, std::string_view source = "device profile");
    static DeviceProfile loadFile(const std::filesystem::path& file);

    // This run's profile: the "deviceProfile" setting, else $KING_DEVICE_PROFILE, else
    // device-profile.json in the user's data folder; each may be a file or a preset's name. No
    // profile anywhere gives "none".
    static DeviceProfile fromEnvironment(const Settings& settings = Settings::global());

    bool operator==(const DeviceProfile&) const = default;
};

}  // namespace runtime
