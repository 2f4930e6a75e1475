// Lays text out for labels: hard and soft line breaks, runs of one direction in the order of the
// Unicode bidirectional algorithm (FriBidi), the font of each run
// (the family's, or the right-to-left fallback face where the family lacks glyphs), and renders the
// result as one white, alpha-covered surface that labels tint.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ui/FontRegistry.h"

namespace ui {

struct TextRun {
    std::string text;
    TTF_Font* font = nullptr;
    bool rtl = false;
    int width = 0;
};

struct TextLine {
    std::vector<TextRun> runs;  // in visual order, left to right
    int width = 0;
    int missing = 0;  // characters that no face of the line's runs has a glyph for
};

struct TextLayout {
    std::vector<TextLine> lines;
    int ascent = 0;   // of the family's font, pixels above the baseline
    int descent = 0;  // pixels below it (positive)
    int lineSkip = 0;
    int width = 0;       // the widest line
    int height = 0;      // lines x line skip (0 without text)
    bool valid = false;  // a font was found
    int missing = 0;     // characters drawn as the missing-glyph box
};

struct TextStyle {
    std::string family;
    float size = 12;
    bool bold = false;
};

// A stretch of one embedding level: code points [begin, end) of the text.
struct BidiRun {
    std::size_t begin = 0;
    std::size_t end = 0;
    int level = 0;
    bool rtl() const { return (level & 1) != 0; }
    bool operator==(const BidiRun&) const = default;
};

// The embedding levels of one paragraph (code points [from, to) of `cps`), its base direction
// taken from its first strong character (left to right when it has none).
class BidiParagraph {
public:
    BidiParagraph(const std::vector<char32_t>& cps, std::size_t from, std::size_t to);
    bool rtl() const { return baseRtl_; }
    // The runs of the line [from, to) inside the paragraph, in visual order from left to right.
    std::vector<BidiRun> lineRuns(std::size_t from, std::size_t to) const;

private:
    std::size_t from_ = 0;
    std::vector<std::uint32_t> types_;
    std::vector<std::int8_t> levels_;
    bool baseRtl_ = false;
};

// wrapWidth <= 0: no soft breaks.
TextLayout layoutText(FontRegistry& fonts, const std::string& utf8, const TextStyle& style, float wrapWidth);

enum class LineAlign { Left, Center, Right };

// Null when there is nothing to draw. Lines are aligned within the layout's width.
SDL_Surface* renderText(const TextLayout& layout, LineAlign align);

// UTF-8 helpers (malformed bytes decode as U+FFFD, one byte each).
std::vector<char32_t> decodeUtf8(const std::string& s);
std::string encodeUtf8(const std::vector<char32_t>& cps, std::size_t from = 0,
                       std::size_t to = std::string::npos);
bool isRtl(char32_t c);

}  // namespace ui
