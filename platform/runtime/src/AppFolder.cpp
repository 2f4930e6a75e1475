/*
 * Finds the folder of packaged assets and turns relative asset names into paths inside it. The
 * search takes the configured setting first, then an "assets" folder beside the executable, then
 * the compile-time default. get() searches once and keeps the result, and resolve() builds paths
 * from text alone without asking the disk, so a path it returns may not exist.
 */
#include "runtime/AppFolder.h"

#include <unistd.h>

#include <system_error>

#include "runtime/Log.h"

#ifndef KING_ASSET_DIR
#define KING_ASSET_DIR "assets"
#endif

namespace runtime {
namespace {

// An empty path means the link could not be read; locate() then skips the folder beside the
// executable.
std::filesystem::path executableFolder() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return exe.parent_path();
}

}  // namespace

AppFolder::AppFolder(std::filesystem::path root) : root_(std::move(root).lexically_normal()) {}

// The settings are read at the first call, so a later change of APP_FOLDER does not move this
// folder.
const AppFolder& AppFolder::get() {
    static const AppFolder folder = locate(Settings::global());
    return folder;
}

AppFolder AppFolder::locate(const Settings& settings) {
    std::error_code ec;
    if (auto configured = settings.get(Settings::APP_FOLDER); configured && !configured->empty()) {
        if (!std::filesystem::is_directory(*configured, ec)) {
            trace("app folder " + *configured +
                  " (from the platform settings) is not a folder; using it anyway");
        }
        return AppFolder(std::filesystem::absolute(*configured, ec));
    }
    if (auto exeDir = executableFolder(); !exeDir.empty()) {
        auto beside = exeDir / "assets";
        if (std::filesystem::is_directory(beside, ec)) return AppFolder(beside);
    }
    return AppFolder(KING_ASSET_DIR);
}

std::optional<std::filesystem::path> AppFolder::resolve(std::string_view relative) const {
    if (relative.empty()) return std::nullopt;
    // Taken as unsigned, so that UTF-8 bytes above 0x7f do not turn negative and fail the 0x20
    // test.
    for (unsigned char c : relative) {
        if (c < 0x20 || c == 0x7f) return std::nullopt;
    }
    std::filesystem::path rel(relative);
    if (rel.is_absolute() || rel.has_root_name() || rel.has_root_directory()) return std::nullopt;
    // Any ".." is refused, even one that would come back in ("a/../b"): packaged paths never need it,
    // and it keeps the rule simple to check.
    for (const auto& part : rel) {
        if (part == "..") return std::nullopt;
    }
    // With the root /app/assets, "img/./a.png" gives /app/assets/img/a.png.
    auto result = (root_ / rel).lexically_normal();
    // "./" and "." name the folder itself; normalisation leaves a trailing separator there.
    if (!result.has_filename() && result.has_parent_path()) result = result.parent_path();
    return result;
}

}  // namespace runtime
