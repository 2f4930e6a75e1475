// Settings of the platform layer on the desktop (where the app folder, the user's data and the
// device profile are): an optional JSON file named by KING_PLATFORM_SETTINGS, under overrides
// that tests set in code. The app itself has no settings here; this is the stand-in runtime's.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace runtime {

class Settings {
  public:
    // Keys the runtime reads.
    static constexpr const char* APP_FOLDER = "appFolder";
    static constexpr const char* DATA_FOLDER = "dataFolder";
    static constexpr const char* DEVICE_PROFILE = "deviceProfile";
    // A PEM file of CA certificates that https requests trust besides the system's.
    static constexpr const char* CA_FILE = "caFile";

    Settings() = default;

    // The process-wide settings, loaded from KING_PLATFORM_SETTINGS on first use.
    static Settings& global();

    // Replaces the file values with those of a JSON object file. Strings are taken as they are,
    // numbers and booleans as their JSON text; anything else is skipped with a trace. A missing
    // or malformed file leaves no file values and returns false (one trace).
    bool loadFile(const std::filesystem::path& file);

    // The override if there is one, else the file's value.
    std::optional<std::string> get(std::string_view key) const;
    std::string get(std::string_view key, std::string_view fallback) const;

    void set(std::string key, std::string value);
    void unset(std::string_view key);
    void clearOverrides();

  private:
    std::map<std::string, std::string, std::less<>> file_;
    std::map<std::string, std::string, std::less<>> overrides_;
};

// The folder where this user's data lives (stores, device profile): the "dataFolder" setting,
// else $XDG_DATA_HOME/king, else ~/.local/share/king. Not created here.
std::filesystem::path userDataFolder(const Settings& settings = Settings::global());

}  // namespace runtime
