/*
 * Builds the description of what the device offers, from a preset name or a JSON file, with
 * everything left at its default when neither is usable. fromEnvironment() picks the source,
 * loadFile() checks the size and reads the text, and parse() lays the file's settings over an
 * optional preset. The on/off settings go through one table that ties JSON names to members. Bad
 * input is traced and does not throw: a wrong value switches its own setting off, an unusable file
 * gives a default profile.
 */
#include "runtime/DeviceProfile.h"

#include <array>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "runtime/Log.h"

namespace runtime {
namespace {

constexpr std::uintmax_t kMaxProfileBytes = 1 << 20;
// Counted in bytes, so text outside ASCII reaches the limit with fewer characters.
constexpr std::size_t kMaxTextLength = 256;

// Ties a "group.key" pair from the JSON to a bool member, so parse() can set it without a branch
// per setting.
struct Flag {
    const char* group;
    const char* key;
    bool DeviceProfile::*member;
};

// A new switch needs just a row here for parse() to accept it. The array size has to match the
// rows: a larger one would leave entries with null names, which isGroup() and parse() compare
// against.
constexpr std::array<Flag, 12> kFlags{{
    {"billing", "googlePlay", &DeviceProfile::googlePlayBilling},
    {"billing", "appStore", &DeviceProfile::appStore},
    {"facebook", "extension", &DeviceProfile::facebookExtension},
    {"facebook", "supported", &DeviceProfile::facebookSupported},
    {"notifications", "extension", &DeviceProfile::deviceServicesExtension},
    {"notifications", "permitted", &DeviceProfile::notificationsPermitted},
    {"push", "supported", &DeviceProfile::pushSupported},
    {"push", "enabled", &DeviceProfile::pushNotificationsEnabled},
    {"videoAds", "available", &DeviceProfile::videoAds},
    {"videoAds", "throwOnActivate", &DeviceProfile::videoAdsThrowOnActivate},
    {"analytics", "mobile", &DeviceProfile::mobileAnalytics},
    {"analytics", "web", &DeviceProfile::webAnalytics},
}};

bool isGroup(std::string_view name) {
    for (const auto& f : kFlags) {
        if (name == f.group) return true;
    }
    return false;
}

const char* manufacturerFor(std::string_view platform) {
    if (platform == "android") return "Android Linux";
    if (platform == "ios") return "Apple iOS";
    return "Linux Desktop";
}

DeviceProfile phone(std::string platform) {
    DeviceProfile p;
    // Has to come before the move on the next line empties platform; the lines after it read
    // p.platform instead.
    p.manufacturer = manufacturerFor(platform);
    p.platform = std::move(platform);
    p.googlePlayBilling = p.platform == "android";
    p.appStore = p.platform == "ios";
    p.facebookExtension = p.facebookSupported = true;
    p.deviceServicesExtension = p.notificationsPermitted = true;
    p.pushSupported = p.pushNotificationsEnabled = true;
    p.videoAds = true;
    p.mobileAnalytics = p.webAnalytics = true;
    return p;
}

bool validText(const nlohmann::json& v) {
    if (!v.is_string()) return false;
    const auto& s = v.get_ref<const std::string&>();
    if (s.size() > kMaxTextLength) return false;
    // Refuses control characters, line breaks included; bytes above 0x7f pass, so UTF-8 text is
    // accepted.
    for (unsigned char c : s) {
        if (c < 0x20 || c == 0x7f) return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> DeviceProfile::option(std::string_view key) const {
    auto it = options.find(key);
    if (it == options.end()) return std::nullopt;
    return it->second;
}

// Names are case-sensitive. The empty result lets a caller tell an unknown name from "none", which
// is a valid profile at its defaults.
std::optional<DeviceProfile> DeviceProfile::preset(std::string_view name) {
    if (name == "none" || name == "desktop") return DeviceProfile{};
    if (name == "android" || name == "ios") return phone(std::string(name));
    return std::nullopt;
}

// The preset is the base and the other keys change it. {"preset": "android", "push": {"enabled":
// false}} gives the Android phone with pushSupported still true and pushNotificationsEnabled
// false.
DeviceProfile DeviceProfile::parse(std::string_view text, std::string_view source) {
    const std::string where(source);
    // With exceptions turned off, broken JSON comes back as a discarded value, which the next test
    // catches.
    auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        trace(where + ": not a JSON object; every device facility is off");
        return DeviceProfile{};
    }
    // Only traces; each caller puts the setting into its fallback state itself.
    auto bad = [&](const std::string& what, const char* expected) {
        trace(where + ": \"" + what + "\" is not " + expected + "; taken as off");
    };

    DeviceProfile p;
    // Handled ahead of the loop because the JSON object is walked in key order: "billing" comes
    // before "preset", and its flags would be overwritten by the base profile.
    if (auto it = json.find("preset"); it != json.end()) {
        std::optional<DeviceProfile> base = it->is_string() ? preset(it->get<std::string>()) : std::nullopt;
        if (base) {
            p = *base;
        } else {
            bad("preset", "\"none\", \"android\" or \"ios\"");
        }
    }
    bool manufacturerGiven = false;
    for (auto& [key, value] : json.items()) {
        if (key == "preset") continue;
        if (key == "platform") {
            // A value that is not a string becomes "", which matches no platform and lands in the
            // error branch.
            std::string name = value.is_string() ? value.get<std::string>() : "";
            if (name == "desktop" || name == "android" || name == "ios") {
                p.platform = name;
            } else {
                bad("platform", "\"desktop\", \"android\" or \"ios\"");
                // This also replaces a preset's platform: "ios" with an unknown platform becomes
                // "desktop", while the flags set by the preset stay as they are.
                p.platform = "desktop";
            }
        } else if (key == "manufacturer") {
            if (validText(value)) {
                p.manufacturer = value.get<std::string>();
                manufacturerGiven = true;
            } else {
                bad("manufacturer", "a short single-line string");
            }
        } else if (key == "options") {
            if (!value.is_object()) {
                bad("options", "an object");
                continue;
            }
            for (auto& [name, option] : value.items()) {
                if (option.is_string()) {
                    p.options[name] = option.get<std::string>();
                } else if (option.is_number() || option.is_boolean()) {
                    // Kept as JSON text, so true becomes "true" and 1.5 becomes "1.5"; readers of
                    // options get strings throughout.
                    p.options[name] = option.dump();
                } else {
                    trace(where + ": option \"" + name + "\" is not a string, number or boolean; ignored");
                }
            }
        } else if (isGroup(key)) {
            if (!value.is_object()) {
                bad(key, "an object");
                // A group of the wrong type switches off all its flags, even those the preset had
                // on: "push": true clears both pushSupported and pushNotificationsEnabled.
                for (const auto& f : kFlags) {
                    if (key == f.group) p.*f.member = false;
                }
                continue;
            }
            for (auto& [name, flag] : value.items()) {
                const Flag* known = nullptr;
                for (const auto& f : kFlags) {
                    // Both names must match, since "supported" occurs under "facebook" as well as
                    // "push".
                    if (key == f.group && name == f.key) known = &f;
                }
                if (!known) {
                    trace(where + ": unknown setting \"" + key + "." + name + "\"; ignored");
                } else if (flag.is_boolean()) {
                    p.*known->member = flag.get<bool>();
                } else {
                    bad(key + "." + name, "true or false");
                    p.*known->member = false;
                }
            }
        } else {
            trace(where + ": unknown setting \"" + key + "\"; ignored");
        }
    }
    // Done after the loop, when both keys have been seen. A valid manufacturer from the file wins;
    // otherwise a "platform" key derives it anew, so that a preset's text does not stay beside
    // another platform. With neither key the preset's own text is kept.
    if (!manufacturerGiven && json.contains("platform")) p.manufacturer = manufacturerFor(p.platform);
    return p;
}

DeviceProfile DeviceProfile::loadFile(const std::filesystem::path& file) {
    std::error_code ec;
    auto size = std::filesystem::file_size(file, ec);
    if (ec) {
        trace("device profile " + file.string() + ": cannot read it (" + ec.message() +
              "); every device facility is off");
        return DeviceProfile{};
    }
    // Checked before reading, so an oversized file is never loaded into memory.
    if (size > kMaxProfileBytes) {
        trace("device profile " + file.string() + ": larger than 1 MiB; every device facility is off");
        return DeviceProfile{};
    }
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return parse(text.str(), "device profile " + file.string());
}

// The setting comes first, then the environment variable, then device-profile.json in the user
// data folder. An empty value counts as not given and passes the choice on to the next source.
DeviceProfile DeviceProfile::fromEnvironment(const Settings& settings) {
    std::optional<std::string> named = settings.get(Settings::DEVICE_PROFILE);
    if (!named || named->empty()) {
        if (const char* env = std::getenv("KING_DEVICE_PROFILE"); env && *env) named = env;
    }
    if (named && !named->empty()) {
        // Preset names win over files: "android" is the preset even if a file of that name exists,
        // while "./android" is read as a file.
        if (auto p = preset(*named)) return *p;
        return loadFile(*named);
    }
    auto standard = userDataFolder(settings) / "device-profile.json";
    std::error_code ec;
    // Having no standard file is a normal case, so it gives the default profile without a trace.
    if (!std::filesystem::exists(standard, ec)) return DeviceProfile{};
    return loadFile(standard);
}

}  // namespace runtime
