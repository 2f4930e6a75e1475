// Readers shared by the asset tests: the manifest, the packaged atlases and the app-code scanner.
#pragma once

#include <SDL.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace assets_test {

namespace fs = std::filesystem;

inline const fs::path kAssetDir = KING_TEST_ASSET_DIR;
inline const fs::path kAssetSrc = KING_TEST_ASSET_SRC;
inline const fs::path kAppDir = KING_TEST_APP_DIR;

// The manifest's groups ("textures", "sounds", "fonts", "translations") to their ids, in file order.
std::map<std::string, std::vector<std::string>> readManifest(const fs::path& file);

struct Region {
    std::string atlas;  // descriptor file
    std::string page;   // page picture path
    SDL_Rect rect{};
    int frameX = 0, frameY = 0, frameW = 0, frameH = 0;
};

// Every atlas region of textures/ and dynamic/ by id; errors collects unreadable descriptors.
std::map<std::string, Region> readAtlases(const fs::path& assetDir, std::vector<std::string>& errors);

// Every texture id the store can find: atlas regions, loose pictures by base name, and packaged
// files by their path without ".png" (the gift pictures).
std::set<std::string> packagedTextureIds(const fs::path& assetDir);

// The keys of one translation file, with their texts; duplicates are reported in errors.
std::map<std::string, std::string> readTranslations(const fs::path& file, std::vector<std::string>& errors);

// What a piece of C++ source looks up by literal id.
struct Lookups {
    std::set<std::string> textures, sounds, keys;
};
Lookups scanSource(const std::string& code);

// True when id is known, or is a prefix that the code completes at run time ("tier_symbol_").
bool knownOrPrefix(const std::string& id, const std::set<std::string>& known);

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// A page loaded as RGBA32, or null.
Surface loadRgba(const fs::path& png);

}  // namespace assets_test
