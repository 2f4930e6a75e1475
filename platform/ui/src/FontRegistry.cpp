/*
 * Finds and opens fonts for the text code. loadMapping or registerFont first fills files_, a table
 * from family and weight to a font file; font then picks a file through fileFor and its fallbacks,
 * and fontForFile opens it with SDL_ttf or returns the one already open. The registry owns the
 * opened fonts: callers must not close them, and pointers they hold are dead after closeFonts or
 * clear.
 */
#include "ui/FontRegistry.h"

#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <sstream>

#include "Log.h"

namespace ui {

namespace fs = std::filesystem;

namespace {

// Relative names count from the mapping's own directory, not the working directory: base
// "assets/fonts" with "../a.ttf" gives "assets/a.ttf". The path is tidied as text, without looking
// at the disk.
std::string resolve(const fs::path& base, const std::string& file) {
    fs::path p(file);
    if (p.is_relative()) p = base / p;
    return p.lexically_normal().string();
}

// Cuts a weight suffix off the family in place: "Title:bold" leaves "Title" and Bold. Without a
// colon the weight is Normal. False means an unknown suffix, and by then the family has already
// been cut.
bool splitWeight(std::string& family, FontWeight& weight) {
    weight = FontWeight::Normal;
    auto colon = family.find(':');
    if (colon == std::string::npos) return true;
    std::string w = family.substr(colon + 1);
    family.resize(colon);
    if (w == "bold") {
        weight = FontWeight::Bold;
        return true;
    }
    return w == "normal";
}

}  // namespace

FontRegistry& FontRegistry::instance() {
    static FontRegistry registry;
    return registry;
}

FontRegistry::~FontRegistry() {
    closeFonts();
}

bool FontRegistry::ensureTtf() {
    if (TTF_WasInit()) return true;
    if (TTF_Init() != 0) {
        logLine(std::string("SDL_ttf cannot start: ") + TTF_GetError());
        return false;
    }
    return true;
}

// Reads XML when the extension is ".xml" and plain lines otherwise, and returns how many entries
// were registered. Bad entries are logged and skipped, so one mistake does not lose the rest. XML
// files are registered without checking that they exist; a missing one shows up when it is opened.
int FontRegistry::loadMapping(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        logLine("font mapping " + path + " is missing; labels use whatever fonts are registered");
        return 0;
    }
    const fs::path base = fs::path(path).parent_path();
    int count = 0;
    if (fs::path(path).extension() == ".xml") {
        pugi::xml_document doc;
        auto res = doc.load_file(path.c_str());
        if (!res) {
            logLine("font mapping " + path + " is not valid XML (" + res.description() + ")");
            return 0;
        }
        for (auto node : doc.child("fonts").children("font")) {
            std::string family = node.attribute("family").as_string();
            std::string file = node.attribute("file").as_string();
            std::string weight = node.attribute("weight").as_string("normal");
            if (family.empty() || file.empty() || (weight != "normal" && weight != "bold")) {
                logLine("font mapping " + path +
                        ": skipping an entry without family, file or a known weight");
                continue;
            }
            registerFont(family, resolve(base, file),
                         weight == "bold" ? FontWeight::Bold : FontWeight::Normal);
            ++count;
        }
    } else {
        std::ifstream in(path);
        std::string line;
        int lineNo = 0;
        while (std::getline(in, line)) {
            ++lineNo;
            auto hash = line.find('#');
            if (hash != std::string::npos) line.resize(hash);
            std::istringstream words(line);
            std::string family;
            if (!(words >> family)) continue;
            FontWeight weight;
            if (!splitWeight(family, weight) || family.empty()) {
                logLine("font mapping " + path + ":" + std::to_string(lineNo) +
                        ": unknown weight, line skipped");
                continue;
            }
            // The first candidate that exists wins: for "Title:bold a.ttf b.ttf" with a.ttf
            // absent, b.ttf is registered. Words are split at white space, so a file name in this
            // format cannot contain any.
            std::string candidate, chosen;
            while (words >> candidate) {
                std::string full = resolve(base, candidate);
                if (fs::is_regular_file(full, ec)) {
                    chosen = full;
                    break;
                }
            }
            if (chosen.empty()) {
                logLine("font mapping " + path + ":" + std::to_string(lineNo) + ": no file of " + family +
                        " exists");
                continue;
            }
            registerFont(family, chosen, weight);
            ++count;
        }
    }
    if (count == 0) logLine("font mapping " + path + " registers no font");
    return count;
}

// A repeated family and weight replaces the earlier file. Opened fonts are keyed by file, so the
// next lookup goes to the new one.
void FontRegistry::registerFont(const std::string& family, const std::string& file, FontWeight weight) {
    files_[{family, weight}] = file;
}

bool FontRegistry::hasFamily(const std::string& family) const {
    return files_.count({family, FontWeight::Normal}) || files_.count({family, FontWeight::Bold});
}

// Tries the exact weight, then the family's other weight, then the same two steps for the default
// family, and last the first entry of files_. The result is empty only when nothing is registered.
// If bold is asked for and just the normal file exists, that file is returned with syntheticBold
// set, telling font to have the bold style applied.
std::string FontRegistry::fileFor(const std::string& family, FontWeight weight, bool* syntheticBold) const {
    if (syntheticBold) *syntheticBold = false;
    auto look = [&](const std::string& fam) -> std::string {
        if (auto it = files_.find({fam, weight}); it != files_.end()) return it->second;
        if (weight == FontWeight::Bold) {
            if (auto it = files_.find({fam, FontWeight::Normal}); it != files_.end()) {
                if (syntheticBold) *syntheticBold = true;
                return it->second;
            }
        } else if (auto it = files_.find({fam, FontWeight::Bold}); it != files_.end()) {
            return it->second;
        }
        return {};
    };
    std::string f = look(family);
    if (f.empty() && family != defaultFamily_) f = look(defaultFamily_);
    if (f.empty() && !files_.empty()) f = files_.begin()->second;
    return f;
}

TTF_Font* FontRegistry::font(const std::string& family, float pixelSize, FontWeight weight) {
    if (!hasFamily(family) &&
        std::find(warnedFamilies_.begin(), warnedFamilies_.end(), family) == warnedFamilies_.end()) {
        warnedFamilies_.push_back(family);
        logLine("font family \"" + family + "\" is not registered; using \"" + defaultFamily_ + "\"");
    }
    bool synthetic = false;
    std::string file = fileFor(family, weight, &synthetic);
    if (file.empty()) return nullptr;
    // Clamped while still a float, so the cast to int stays in range: 15.6 becomes 16, and a size
    // that is not finite becomes 1.
    float px = std::isfinite(pixelSize) ? std::round(pixelSize) : 1.0f;
    return fontForFile(file, static_cast<int>(std::clamp(px, 1.0f, 1000.0f)), synthetic);
}

TTF_Font* FontRegistry::fontForFile(const std::string& file, int pixelSize, bool bold) {
    pixelSize = std::clamp(pixelSize, 1, 1000);
    // Bold is part of the key because the style is set on the font object; a shared one would turn
    // normal text bold.
    auto key = std::make_tuple(file, pixelSize, bold);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    // A file that failed once is not tried again at any size until closeFonts, which avoids
    // opening and logging it for every label.
    if (std::find(failedFiles_.begin(), failedFiles_.end(), file) != failedFiles_.end()) return nullptr;
    if (!ensureTtf()) return nullptr;
    // At SDL_ttf's default 72 dpi a point is a pixel, so the size is the em height in pixels.
    TTF_Font* f = TTF_OpenFont(file.c_str(), pixelSize);
    if (!f) {
        failedFiles_.push_back(file);
        logLine("cannot open font " + file + ": " + TTF_GetError());
        return nullptr;
    }
    // Unhinted, so text keeps the outline proportions it has at any size.
    TTF_SetFontHinting(f, TTF_HINTING_NONE);
    if (bold) TTF_SetFontStyle(f, TTF_STYLE_BOLD);
    fonts_[key] = f;
    return f;
}

// shaping_ is -1 while untested, then 0 or 1. The test sets an Arabic script on the first font
// that opens, which fails without HarfBuzz, and then sets Latin because that font stays in the
// shared cache.
bool FontRegistry::shapingAvailable() {
    if (shaping_ >= 0) return shaping_ == 1;
    shaping_ = 0;
    for (auto& [key, file] : files_) {
        TTF_Font* f = fontForFile(file, 12, false);
        if (!f) continue;
        shaping_ = TTF_SetFontScriptName(f, "Arab") == 0 ? 1 : 0;
        TTF_SetFontScriptName(f, "Latn");
        if (!shaping_) logLine("SDL_ttf is built without HarfBuzz: Arabic text is not shaped");
        break;
    }
    return shaping_ == 1;
}

void FontRegistry::closeFonts() {
    // Fonts may be closed only while SDL_ttf is running. It may already have been shut down when
    // the static registry is destroyed at exit.
    if (TTF_WasInit())
        for (auto& [key, f] : fonts_) TTF_CloseFont(f);
    fonts_.clear();
    failedFiles_.clear();
    shaping_ = -1;
}

void FontRegistry::clear() {
    closeFonts();
    files_.clear();
    warnedFamilies_.clear();
}

}  // namespace ui
