// Lays text out for labels: hard and soft line breaks, runs of one direction, the font of each run
// (the family's, or the right-to-left fallback face where the family lacks glyphs), and renders the
// result as one white, alpha-covered surface that labels tint.
#pragma once

#include <SDL2/SDL.h>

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
};

struct TextLayout {
    std::vector<TextLine> lines;
    int ascent = 0;   // of the family's font, pixels above the baseline
    int descent = 0;  // pixels below it (positive)
    int lineSkip = 0;
    int width = 0;       // the widest line
    int height = 0;      // lines x line skip (0 without text)
    bool valid = false;  // a font was found
};

struct TextStyle {
    std::string family;
    float size = 12;
    bool bold = false;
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
