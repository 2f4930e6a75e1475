// The packaged application folder: where the baked assets live, read-only. Paths handed in are
// relative to it ("./textures", "server-config.xml"); a path that would leave it is refused.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "runtime/Settings.h"

namespace runtime {

class AppFolder {
  public:
    explicit AppFolder(std::filesystem::path root);

    // The app's folder, found once per process: the "appFolder" setting, else "assets" beside the
    // executable, else the asset folder of the build.
    static const AppFolder& get();
    // The same search, without caching (tests).
    static AppFolder locate(const Settings& settings);

    const std::filesystem::path& root() const { return root_; }

    // The file or folder inside the app folder that `relative` names, or nothing when the path is
    // absolute, climbs out with "..", is empty or holds control characters. "." is the folder.
    std::optional<std::filesystem::path> resolve(std::string_view relative) const;

  private:
    std::filesystem::path root_;
};

}  // namespace runtime
