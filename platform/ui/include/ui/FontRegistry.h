// Maps the app's font families (and weights) to font files, and keeps each opened SDL_ttf font
// once per (file, pixel size, style). The mapping is read at run time from the packaged font list,
// so the family-to-file table lives in one place. Families without a file fall back to the default
// family; right-to-left text that a family's font cannot draw uses the fallback (Arabic) family.
#pragma once

#include <map>
#include <string>
#include <tuple>
#include <vector>

struct _TTF_Font;
typedef struct _TTF_Font TTF_Font;

namespace ui {

enum class FontWeight { Normal, Bold };

class FontRegistry {
public:
    // The registry the labels use.
    static FontRegistry& instance();

    FontRegistry() = default;
    ~FontRegistry();
    FontRegistry(const FontRegistry&) = delete;
    FontRegistry& operator=(const FontRegistry&) = delete;

    // Reads a mapping file and registers its families; returns how many were registered (0 with a
    // log line when the file is missing or holds nothing usable). Two forms are read:
    //  - XML: <fonts><font family="MyriadBold" file="MyriadBold.ttf" weight="bold"/></fonts>, files
    //    relative to the XML file's folder (what the asset build packages);
    //  - text: "Family[:bold] file1 file2 ...", '#' comments; the first file that exists is used
    //    (the source list of the asset build, handy for tests).
    int loadMapping(const std::string& path);
    void registerFont(const std::string& family, const std::string& file,
                      FontWeight weight = FontWeight::Normal);
    bool hasFamily(const std::string& family) const;

    // The file of a family and weight: the bold entry, else the normal one (drawn with synthetic
    // bold), else the default family's. Empty when nothing is registered.
    std::string fileFor(const std::string& family, FontWeight weight, bool* syntheticBold = nullptr) const;

    // An opened font at a pixel size (clamped to 1..1000), cached; nullptr (one log line per file)
    // when the file cannot be opened.
    TTF_Font* font(const std::string& family, float pixelSize, FontWeight weight = FontWeight::Normal);
    TTF_Font* fontForFile(const std::string& file, int pixelSize, bool bold);

    // The family used when a label names one that is not registered.
    void setDefaultFamily(std::string family) { defaultFamily_ = std::move(family); }
    const std::string& defaultFamily() const { return defaultFamily_; }
    // The family that draws right-to-left runs the requested family has no glyphs for.
    void setRtlFallbackFamily(std::string family) { rtlFamily_ = std::move(family); }
    const std::string& rtlFallbackFamily() const { return rtlFamily_; }

    // True when SDL_ttf shapes with HarfBuzz (it accepts a script name); checked once.
    bool shapingAvailable();

    // Closes every cached font (call before TTF_Quit); the mapping stays.
    void closeFonts();
    // Forgets the mapping too.
    void clear();
    std::size_t openFontCount() const { return fonts_.size(); }

private:
    bool ensureTtf();

    std::map<std::pair<std::string, FontWeight>, std::string> files_;
    std::map<std::tuple<std::string, int, bool>, TTF_Font*> fonts_;
    std::vector<std::string> failedFiles_;
    std::vector<std::string> warnedFamilies_;
    std::string defaultFamily_ = "MyriadBoldCond";
    std::string rtlFamily_ = "Arabic";
    int shaping_ = -1;
};

}  // namespace ui
