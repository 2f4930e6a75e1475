// Packs rendered pictures into one atlas page and writes the page PNG with its XML descriptor.
#pragma once

#include <string>
#include <vector>

namespace atlas {

struct Input {
    std::string id;      // the texture id the app looks up
    std::string png;     // the rendered picture
    std::string source;  // the file a person edits, named in every error
};

struct Options {
    std::string outDir;
    std::string name;    // page is <name>.png, descriptor <name>.xml
    int maxSize = 4096;  // largest page side
    int padding = 2;     // pixels between regions, filled by edge extrusion against filtering bleed
    bool trim = false;   // cut transparent borders and record the original frame
    std::vector<std::string> allowEmpty;  // ids that are meant to be fully transparent
};

// Returns false with a message naming the offending source when the atlas cannot be made.
bool pack(const Options& options, const std::vector<Input>& inputs, std::string& error);

// Reads "id<TAB>png<TAB>source" lines; blank lines and lines starting with '#' are skipped.
bool readInputList(const std::string& path, std::vector<Input>& inputs, std::string& error);

// Checks that every texture id of the manifest's [textures] group is packaged under assetDir,
// as an atlas region (textures/, dynamic/) or as a file (by base name, or by its path for path ids).
bool verifyTextures(const std::string& assetDir, const std::string& manifest, std::string& error);

}  // namespace atlas
