// Command line of the atlas packer: "pack" makes one atlas page, "verify" checks the manifest's textures.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "packer.h"

namespace {

// Returns 2 so that main() can return it directly: wrong use gives 2, failed work gives 1.
int usage() {
    std::fprintf(stderr,
                 "usage: atlas-packer pack --out DIR --name NAME --list FILE [--max-size N] [--padding N]\n"
                 "                         [--trim] [--allow-empty ID]...\n"
                 "       atlas-packer verify --assets DIR --manifest FILE\n");
    return 2;
}

// Accepts a whole decimal number from lo to hi and leaves out unchanged otherwise. "12x" fails
// because parsing stops at the x, an empty text because nothing was read. A number too large for
// long comes back as the largest long, which the range check refuses for the limits used here.
bool parseInt(const char* text, int lo, int hi, int& out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < lo || v > hi) return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string command = argv[1];
    atlas::Options options;
    std::string list, assets, manifest;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that needs a value but stands last matches none of the branches and ends in
        // usage().
        const bool hasValue = i + 1 < argc;
        if (arg == "--trim") {
            options.trim = true;
        } else if (arg == "--out" && hasValue) {
            options.outDir = argv[++i];
        } else if (arg == "--name" && hasValue) {
            options.name = argv[++i];
        } else if (arg == "--list" && hasValue) {
            list = argv[++i];
        } else if (arg == "--allow-empty" && hasValue) {
            // May be given several times and collects the ids; for the other options the last one
            // wins.
            options.allowEmpty.emplace_back(argv[++i]);
        } else if (arg == "--assets" && hasValue) {
            assets = argv[++i];
        } else if (arg == "--manifest" && hasValue) {
            manifest = argv[++i];
        } else if (arg == "--max-size" && hasValue) {
            if (!parseInt(argv[++i], 64, 16384, options.maxSize)) return usage();
        } else if (arg == "--padding" && hasValue) {
            if (!parseInt(argv[++i], 0, 16, options.padding)) return usage();
        } else {
            return usage();
        }
    }

    std::string error;
    if (command == "verify") {
        // Checking textures reads no pixels, so this command returns before the image library is
        // started.
        if (assets.empty() || manifest.empty()) return usage();
        if (!atlas::verifyTextures(assets, manifest, error)) {
            std::fprintf(stderr, "error: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    // Any command other than the two known ones ends here as well.
    if (command != "pack" || options.outDir.empty() || options.name.empty() || list.empty()) return usage();

    if ((IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) == 0) {
        std::fprintf(stderr, "error: PNG support is missing: %s\n", IMG_GetError());
        return 1;
    }
    std::vector<atlas::Input> inputs;
    // Packing is skipped when the list cannot be read, so error holds the message of the step that
    // failed.
    const bool ok = atlas::readInputList(list, inputs, error) && atlas::pack(options, inputs, error);
    // Runs on success and failure alike; error is a string of its own and stays valid afterwards.
    IMG_Quit();
    if (!ok) {
        std::fprintf(stderr, "error: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
