/*
 * Looks up platform settings by key in two layers: overrides set in code come first, then values
 * read from a JSON file. global() fills the file layer once from the file named in the
 * environment, and set() and unset() touch only the overrides. userDataFolder() builds on these
 * lookups to choose where the user's files go.
 */
#include "runtime/Settings.h"

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "runtime/Log.h"

namespace runtime {
namespace {

// A settings file is a handful of lines; anything bigger is not one.
constexpr std::uintmax_t kMaxSettingsBytes = 1 << 20;

}  // namespace

// The environment variable is read at the first call; without it the settings start out empty.
Settings& Settings::global() {
    static Settings settings = [] {
        Settings s;
        if (const char* file = std::getenv("KING_PLATFORM_SETTINGS"); file && *file) s.loadFile(file);
        return s;
    }();
    return settings;
}

bool Settings::loadFile(const std::filesystem::path& file) {
    // Emptied first, so a failed load leaves no values from an earlier file. Overrides are not
    // touched.
    file_.clear();
    std::error_code ec;
    auto size = std::filesystem::file_size(file, ec);
    if (ec) {
        trace("platform settings " + file.string() + ": cannot read (" + ec.message() + "), using defaults");
        return false;
    }
    if (size > kMaxSettingsBytes) {
        trace("platform settings " + file.string() + ": larger than 1 MiB, using defaults");
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    auto json = nlohmann::json::parse(text.str(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        trace("platform settings " + file.string() + ": not a JSON object, using defaults");
        return false;
    }
    for (auto& [key, value] : json.items()) {
        if (value.is_string()) {
            file_[key] = value.get<std::string>();
        } else if (value.is_number() || value.is_boolean()) {
            // Stored as JSON text, so 60 becomes "60" and true becomes "true"; callers convert
            // them back as needed.
            file_[key] = value.dump();
        } else {
            trace("platform settings " + file.string() + ": \"" + key +
                  "\" is not a string, number or boolean; ignored");
        }
    }
    return true;
}

// A key set to an empty string counts as found, which is why callers that need a real value also
// test for empty().
std::optional<std::string> Settings::get(std::string_view key) const {
    if (auto it = overrides_.find(key); it != overrides_.end()) return it->second;
    if (auto it = file_.find(key); it != file_.end()) return it->second;
    return std::nullopt;
}

std::string Settings::get(std::string_view key, std::string_view fallback) const {
    auto v = get(key);
    // The fallback is for a missing key only; a stored empty string is returned as it is.
    return v ? *v : std::string(fallback);
}

void Settings::set(std::string key, std::string value) {
    overrides_[std::move(key)] = std::move(value);
}

void Settings::unset(std::string_view key) {
    // Uncovers the file's value if there is one: with "a" in the file and "b" as override, get()
    // returns "a" again.
    if (auto it = overrides_.find(key); it != overrides_.end()) overrides_.erase(it);
}

void Settings::clearOverrides() {
    overrides_.clear();
}

// Tries the setting, then XDG_DATA_HOME, then HOME. With HOME=/home/u and nothing else set, the
// result is /home/u/.local/share/king. The folder is only named here, not created.
std::filesystem::path userDataFolder(const Settings& settings) {
    if (auto folder = settings.get(Settings::DATA_FOLDER); folder && !folder->empty()) return *folder;
    // XDG says a relative value is invalid and must be ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
        return std::filesystem::path(xdg) / "king";
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        return std::filesystem::path(home) / ".local" / "share" / "king";
    }
    // Static, so the notice is traced once per process however often the folder is asked for.
    static bool told = false;
    if (!told) {
        told = true;
        trace("neither XDG_DATA_HOME nor HOME is set; user data goes to ./king-data");
    }
    // Relative, so it depends on the working directory at the time it is used.
    return std::filesystem::path("king-data");
}

}  // namespace runtime
