/*
 * Turns the packaged assets and the app's source text into plain maps and sets that tests can
 * compare. One side tells what exists: the manifest, the atlases, the loose pictures and the
 * translations. The other side, scanSource, collects the literal ids that code asks for, and
 * knownOrPrefix matches them against the first. The atlas and translation readers report bad files
 * and duplicate ids in the caller's error list instead of throwing, so a short result has to be
 * read together with that list.
 */
#include "AssetTestSupport.h"

#include <SDL_image.h>

#include <fstream>
#include <pugixml.hpp>
#include <regex>

namespace assets_test {

// A line in brackets opens a group and the lines below it belong to it: "[sounds]" followed by
// "click" gives sounds = {click}. Lines before the first heading go under the empty name, and a
// heading without lines leaves no entry. A file that cannot be opened gives an empty map.
std::map<std::string, std::vector<std::string>> readManifest(const fs::path& file) {
    std::map<std::string, std::vector<std::string>> groups;
    std::ifstream in(file);
    std::string line, group;
    while (std::getline(in, line)) {
        // Has to come before the other checks: with the carriage return left on, a blank line
        // would not be empty and a heading would not end in a bracket.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (line.front() == '[' && line.back() == ']') {
            group = line.substr(1, line.size() - 2);
            continue;
        }
        groups[group].push_back(line);
    }
    return groups;
}

std::map<std::string, Region> readAtlases(const fs::path& assetDir, std::vector<std::string>& errors) {
    std::map<std::string, Region> regions;
    for (const char* folder : {"textures", "dynamic"}) {
        const fs::path dir = assetDir / folder;
        if (!fs::is_directory(dir)) continue;
        for (const auto& entry : fs::directory_iterator(dir)) {
            if (entry.path().extension() != ".xml") continue;
            pugi::xml_document doc;
            // A file that does not parse and one with another root element both end up as an empty
            // node, so one check covers the two.
            auto root = doc.load_file(entry.path().c_str()) ? doc.child("TextureAtlas") : pugi::xml_node();
            if (!root) {
                errors.push_back(entry.path().string() + ": not a TextureAtlas");
                continue;
            }
            // Built from the folder and the file name, in the same form as the directory entries,
            // because packagedTextureIds compares the two as text.
            const std::string page = (dir / root.attribute("imagePath").as_string()).string();
            for (auto sub : root.children("SubTexture")) {
                Region r;
                r.atlas = entry.path().string();
                r.page = page;
                // A missing position reads as -1 and a missing size as 0, values that a usable
                // region does not have.
                r.rect = {sub.attribute("x").as_int(-1), sub.attribute("y").as_int(-1),
                          sub.attribute("width").as_int(0), sub.attribute("height").as_int(0)};
                r.frameX = sub.attribute("frameX").as_int(0);
                r.frameY = sub.attribute("frameY").as_int(0);
                // Without frame attributes the frame is as large as the region: a width of 40
                // gives a frame width of 40.
                r.frameW = sub.attribute("frameWidth").as_int(r.rect.w);
                r.frameH = sub.attribute("frameHeight").as_int(r.rect.h);
                const std::string id = sub.attribute("name").as_string();
                // The first region keeps the id. Directory order is unspecified, so which of two
                // atlases wins is not fixed.
                if (!regions.emplace(id, r).second) errors.push_back(id + " is a region of two atlases");
            }
        }
    }
    return regions;
}

std::set<std::string> packagedTextureIds(const fs::path& assetDir) {
    std::vector<std::string> errors;
    std::set<std::string> ids;
    // Atlas pages lie in the same folders as loose pictures. They are remembered here so that a
    // page does not count as a texture of its own.
    std::set<std::string> pages;
    for (const auto& [id, region] : readAtlases(assetDir, errors)) {
        ids.insert(id);
        pages.insert(region.page);
    }
    for (const char* folder : {"textures", "dynamic"}) {
        const fs::path dir = assetDir / folder;
        if (!fs::is_directory(dir)) continue;
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().extension() == ".png" && !pages.count(entry.path().string()))
                ids.insert(entry.path().stem().string());
    }
    // Gift pictures are known by their path: "rose.png" in this folder becomes
    // "Assets/gifts/rose", not "rose".
    const fs::path gifts = assetDir / "Assets" / "gifts";
    if (fs::is_directory(gifts))
        for (const auto& entry : fs::directory_iterator(gifts))
            if (entry.path().extension() == ".png")
                ids.insert("Assets/gifts/" + entry.path().stem().string());
    return ids;
}

std::map<std::string, std::string> readTranslations(const fs::path& file, std::vector<std::string>& errors) {
    std::map<std::string, std::string> table;
    pugi::xml_document doc;
    // Blanks at the ends of a text count, so whitespace-only texts are kept too.
    const auto result = doc.load_file(file.c_str(), pugi::parse_default | pugi::parse_ws_pcdata);
    if (!result) {
        errors.push_back(file.string() + ": " + result.description());
        return table;
    }
    auto root = doc.child("translations");
    // Goes on after the report: an empty node has no children, so the loop does nothing and the
    // table stays empty.
    if (!root) errors.push_back(file.string() + ": the root element is not <translations>");
    for (auto t : root.children("t")) {
        const std::string key = t.attribute("id").as_string();
        // The first text of a duplicate key stays in the table; the later one is just reported.
        if (!table.emplace(key, t.text().get()).second)
            errors.push_back(file.string() + ": duplicate key " + key);
    }
    return table;
}

Lookups scanSource(const std::string& source) {
    Lookups found;
    // Display names of objects (what tests find them by) are not texture ids.
    static const std::regex objectName(R"re(\b(setName|findByName|getChildByName)\s*\(\s*"[^"\\]*"\s*\))re");
    // Done before any search, since a name such as "okBut" ends like a skin and would be taken for
    // a texture.
    const std::string code = std::regex_replace(source, objectName, "");
    // Calls that take a texture or a sound id as their first argument.
    static const std::regex textureCall(
        R"re(\b(getTexture|getImage|getS9Img|setBackground|setTexture)\s*\(\s*"([^"\\]*)")re");
    static const std::regex soundCall(R"re(\b(playSound|playSoundForTime|getSound)\s*\(\s*"([^"\\]*)")re");
    // Skins and pictures passed anywhere else follow the art's naming: ...But, ...Bg, ...Icon.
    static const std::regex skinLiteral(R"re("([a-z][A-Za-z0-9_]*(But|Bg|Icon))")re");
    // The closing quote is part of the pattern, so the whole literal has to look like a key. The
    // part after the underscore may be empty, which lets the prefix "ContractName_" through.
    static const std::regex keyLiteral(R"re("(T_[A-Za-z0-9_]*|ContractName_[0-9]*)")re");
    // Group 1 is the name of the called function and group 2 the id. In the skin pattern group 1
    // is already the whole id, and a literal found by both searches is merged by the set.
    for (std::sregex_iterator it(code.begin(), code.end(), textureCall), end; it != end; ++it)
        found.textures.insert((*it)[2]);
    for (std::sregex_iterator it(code.begin(), code.end(), skinLiteral), end; it != end; ++it)
        found.textures.insert((*it)[1]);
    for (std::sregex_iterator it(code.begin(), code.end(), soundCall), end; it != end; ++it)
        found.sounds.insert((*it)[2]);
    for (std::sregex_iterator it(code.begin(), code.end(), keyLiteral), end; it != end; ++it)
        found.keys.insert((*it)[1]);
    return found;
}

bool knownOrPrefix(const std::string& id, const std::set<std::string>& known) {
    if (known.count(id)) return true;
    // In sorted order the ids that begin with a prefix stand together, starting at the first one
    // not less than it, so looking at one id is enough. For "tier_symbol_" that may be
    // "tier_symbol_0", whose first 12 characters match.
    auto it = known.lower_bound(id);
    return it != known.end() && it->compare(0, id.size(), id) == 0;
}

Surface loadRgba(const fs::path& png) {
    Surface raw(IMG_Load(png.c_str()));
    if (!raw) return nullptr;
    // The conversion makes a new surface whose bytes lie in the order R, G, B, A on every
    // platform, so callers can read pixels without regard to the format of the PNG. The result is
    // null when the conversion fails, just as when loading does.
    return Surface(SDL_ConvertSurfaceFormat(raw.get(), SDL_PIXELFORMAT_RGBA32, 0));
}

}  // namespace assets_test
