// Named regions of one texture page, read from an XML descriptor (see docs/display.md):
//   <TextureAtlas imagePath="page.png">
//     <SubTexture name="id" x=".." y=".." width=".." height=".." [frameX frameY frameWidth frameHeight]
//     [rotated]/>
// Region values are in the page's pixels. Bad entries are skipped with one log line each.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "display/Texture.h"

namespace pugi {
class xml_document;
}

namespace display {

struct AtlasRegion {
    std::string name;
    Rectangle region;                // page pixels
    std::optional<Rectangle> frame;  // page pixels
    bool rotated = false;
};

class TextureAtlas {
public:
    // Parses a descriptor. Returns false (with a log line) when it is not a TextureAtlas document;
    // `source` names it in log lines. Entries that do not fit `pageWidth` x `pageHeight` (pixels;
    // 0: not checked) are skipped.
    static bool parse(const pugi::xml_document& doc, const std::string& source, std::vector<AtlasRegion>& out,
                      std::string* imagePath = nullptr, int pageWidth = 0, int pageHeight = 0);

    // An atlas over `page`, with the regions of a parsed descriptor.
    TextureAtlas(TexturePtr page, const std::vector<AtlasRegion>& regions);
    // Reads a descriptor file and its page (imagePath, relative to the descriptor). Null on failure.
    static std::shared_ptr<TextureAtlas> fromFile(const std::string& xmlPath, float scale = 1);

    // The region's texture; null when there is no such name.
    TexturePtr getTexture(const std::string& name) const;
    // Regions whose names start with `prefix`, sorted by name.
    std::vector<TexturePtr> getTextures(const std::string& prefix = "") const;
    std::vector<std::string> getNames(const std::string& prefix = "") const;
    // Adds or replaces a region (page pixels).
    void addRegion(const std::string& name, const Rectangle& region,
                   std::optional<Rectangle> frame = std::nullopt, bool rotated = false);
    void removeRegion(const std::string& name);
    const TexturePtr& texture() const { return page_; }
    std::size_t size() const { return regions_.size(); }
    void dispose();

private:
    TexturePtr page_;
    std::map<std::string, TexturePtr> regions_;
};

using TextureAtlasPtr = std::shared_ptr<TextureAtlas>;

}  // namespace display
