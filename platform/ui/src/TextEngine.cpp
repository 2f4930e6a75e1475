/*
 * Turns UTF-8 text into measured lines and then into one surface. layoutText decodes the text,
 * resolves the levels of each paragraph once and picks line ends by measuring trial lines;
 * buildLine makes each line from the paragraph's runs, cut into pieces of one face with their
 * widths. renderText later walks those pieces and advances by the stored widths, so the font
 * pointers in the layout must still be valid then. Direction and script are state of the shared
 * font objects, so they are set again before each measuring and each drawing.
 */
#include "TextEngine.h"

#include <SDL2/SDL_ttf.h>
#include <fribidi.h>

#include <algorithm>

#include "Log.h"

namespace ui {

namespace {

bool isHebrew(char32_t c) {
    return (c >= 0x0590 && c <= 0x05FF) || (c >= 0xFB1D && c <= 0xFB4F);
}

void setDirection(TTF_Font* f, bool rtl, bool hebrew) {
    // Both settings stay on the font until the next call, and one font can serve runs of either
    // direction.
    TTF_SetFontDirection(f, rtl ? TTF_DIRECTION_RTL : TTF_DIRECTION_LTR);
    TTF_SetFontScriptName(f, rtl ? (hebrew ? "Hebr" : "Arab") : "Latn");
}

struct Fonts {
    TTF_Font* main = nullptr;
    TTF_Font* rtl = nullptr;       // may be null
    TTF_Font* fallback = nullptr;  // the default family's face; may be null
};

// Characters that draw nothing of their own: no font needs a glyph for them.
bool drawsNothing(char32_t c) {
    // Covers control characters, plain and no-break spaces, zero-width characters, direction marks
    // and the byte order mark.
    return c < 0x20 || c == ' ' || c == 0xA0 || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2069) || c == 0xFEFF;
}

bool provides(TTF_Font* f, char32_t c) {
    // A null face provides nothing, so callers may ask about the optional faces without a check of
    // their own.
    return f && (drawsNothing(c) || TTF_GlyphIsProvided32(f, c));
}

bool providesAll(TTF_Font* f, const std::vector<char32_t>& cps, std::size_t from, std::size_t to) {
    // Looks at right-to-left characters alone: a digit or Latin letter within the run does not
    // push it to the other face. Unlike provides(), this needs a font that is not null.
    for (std::size_t i = from; i < to; ++i)
        if (isRtl(cps[i]) && !TTF_GlyphIsProvided32(f, cps[i])) return false;
    return true;
}

// The run's font and direction must be set before this. A failed measurement counts as width 0.
int measureRun(TextRun& run, bool hebrew) {
    setDirection(run.font, run.rtl, hebrew);
    int w = 0, h = 0;
    if (!run.text.empty() && TTF_SizeUTF8(run.font, run.text.c_str(), &w, &h) != 0) w = 0;
    return w;
}

bool runIsHebrew(const std::string& text) {
    for (char32_t c : decodeUtf8(text))
        if (isHebrew(c)) return true;
    return false;
}

// The face that draws the word [from, to) of a run whose own face is `own`: that face when it has
// every glyph; otherwise the first of the others that has them all, so a word never mixes faces;
// failing that, `own` (a missing glyph shows as its box).
TTF_Font* faceForWord(const Fonts& fonts, TTF_Font* own, const std::vector<char32_t>& cps, std::size_t from,
                      std::size_t to) {
    auto all = [&](TTF_Font* f) {
        for (std::size_t i = from; i < to; ++i)
            if (!provides(f, cps[i])) return false;
        return true;
    };
    if (all(own)) return own;
    // Goes through the faces in order of preference, passing over the absent ones and the one
    // already tried.
    for (TTF_Font* f : {fonts.main, fonts.rtl, fonts.fallback})
        if (f && f != own && all(f)) return f;
    return own;
}

// One visual line from a logical range: runs of one embedding level, ordered for display. Each
// run keeps its logical text; HarfBuzz shapes and lays it out in the run's direction. A run is
// split where a word needs another face than the run's (a currency sign the Arabic face lacks).
TextLine buildLine(const Fonts& fonts, const BidiParagraph& para, const std::vector<char32_t>& cps,
                   std::size_t from, std::size_t to) {
    TextLine line;
    // An empty range still gives a line, without runs and with width 0; that is how blank lines
    // keep their place in the layout.
    if (from >= to) return line;
    for (const BidiRun& r : para.lineRuns(from, to)) {
        TTF_Font* own = fonts.main;
        // The family's own face is kept for right-to-left text when it has all of the run's
        // letters.
        if (r.rtl() && fonts.rtl && !providesAll(fonts.main, cps, r.begin, r.end)) own = fonts.rtl;
        // Logical pieces of one face each; spaces go with the word before them.
        std::vector<TextRun> pieces;
        std::size_t i = r.begin;
        while (i < r.end) {
            // Each step takes the spaces at i first and then the letters up to the next space: "ab
            // cd" is tested as "ab" and " cd". Spaces at the run's end form a last step of their
            // own.
            std::size_t wordEnd = i;
            while (wordEnd < r.end && cps[wordEnd] == ' ') ++wordEnd;
            while (wordEnd < r.end && cps[wordEnd] != ' ') ++wordEnd;
            TTF_Font* face = faceForWord(fonts, own, cps, i, wordEnd);
            // Neighbouring words of the same face join one piece, so they are shaped and drawn
            // together.
            if (pieces.empty() || pieces.back().font != face) {
                TextRun piece;
                piece.rtl = r.rtl();
                piece.font = face;
                pieces.push_back(std::move(piece));
            }
            for (std::size_t k = i; k < wordEnd; ++k) {
                // Counts something only when faceForWord found no complete face and fell back to
                // the run's own.
                if (!provides(face, cps[k])) ++line.missing;
            }
            pieces.back().text += encodeUtf8(cps, i, wordEnd);
            i = wordEnd;
        }
        // A right-to-left run's pieces stand in reverse order on the line.
        if (r.rtl()) std::reverse(pieces.begin(), pieces.end());
        for (TextRun& run : pieces) {
            run.width = measureRun(run, run.rtl && runIsHebrew(run.text));
            line.width += run.width;
            line.runs.push_back(std::move(run));
        }
    }
    return line;
}

int measure(const Fonts& fonts, const BidiParagraph& para, const std::vector<char32_t>& cps, std::size_t from,
            std::size_t to) {
    // Builds the whole trial line, so the width that decides a break comes from the same shaping
    // and faces as the final line.
    return buildLine(fonts, para, cps, from, to).width;
}

}  // namespace

BidiParagraph::BidiParagraph(const std::vector<char32_t>& cps, std::size_t from, std::size_t to)
    : from_(from) {
    const auto n = static_cast<FriBidiStrIndex>(to > from ? to - from : 0);
    // An empty paragraph keeps no levels and stays left to right; lineRuns then returns no runs.
    if (n == 0) return;
    std::vector<FriBidiChar> text(cps.begin() + static_cast<std::ptrdiff_t>(from),
                                  cps.begin() + static_cast<std::ptrdiff_t>(to));
    std::vector<FriBidiCharType> types(text.size());
    std::vector<FriBidiBracketType> brackets(text.size());
    std::vector<FriBidiLevel> levels(text.size());
    fribidi_get_bidi_types(text.data(), n, types.data());
    fribidi_get_bracket_types(text.data(), n, types.data(), brackets.data());
    // States no direction of its own; FriBidi replaces it with the one it resolved, which is read
    // below.
    FriBidiParType base = FRIBIDI_PAR_ON;
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &base, levels.data()) == 0) {
        // Out of memory inside FriBidi: show the text left to right rather than not at all.
        levels.assign(text.size(), 0);
        base = FRIBIDI_PAR_LTR;
    }
    // Kept as plain integers, so the class declaration needs no FriBidi types.
    types_.assign(types.begin(), types.end());
    levels_.assign(levels.begin(), levels.end());
    baseRtl_ = FRIBIDI_IS_RTL(base);
}

std::vector<BidiRun> BidiParagraph::lineRuns(std::size_t from, std::size_t to) const {
    std::vector<BidiRun> runs;
    // The order of the tests matters: once from is known to be at least from_, the unsigned to -
    // from_ cannot wrap.
    if (to <= from || from < from_ || to - from_ > levels_.size()) return runs;
    // Line-end whitespace goes back to the paragraph's level (rule L1), on a copy: the levels of
    // the paragraph are shared by every line measured.
    std::vector<FriBidiLevel> levels(levels_.begin(), levels_.end());
    std::vector<FriBidiCharType> types(types_.begin(), types_.end());
    const FriBidiParType base = baseRtl_ ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
    // Called for its effect on the levels alone, with no string or index map to reorder. The
    // arrays span the paragraph, and the offset selects the line in them.
    [[maybe_unused]] const FriBidiLevel reordered = fribidi_reorder_line(
        FRIBIDI_FLAGS_DEFAULT, types.data(), static_cast<FriBidiStrIndex>(to - from),
        static_cast<FriBidiStrIndex>(from - from_), base, levels.data(), nullptr, nullptr);
    // 127 lies above the levels in use, so a line without an odd level skips the reversal loop.
    int highest = 0, lowestOdd = 127;
    for (std::size_t i = from; i < to; ++i) {
        const int level = levels[i - from_];
        // Starts a run at each change of level. The runs are still in logical order here.
        if (runs.empty() || runs.back().level != level) runs.push_back({i, i, level});
        runs.back().end = i + 1;
        highest = std::max(highest, level);
        if (level & 1) lowestOdd = std::min(lowestOdd, level);
    }
    // Rule L2 on whole runs: from the highest level down to the lowest odd one, every stretch of
    // runs at that level or above reverses.
    for (int level = highest; level >= lowestOdd; --level) {
        // Example: runs A B C D E with levels 0 1 2 1 0. Level 2 reverses C alone, level 1
        // reverses B C D, and the line reads A D C B E.
        for (std::size_t i = 0; i < runs.size();) {
            if (runs[i].level < level) {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j < runs.size() && runs[j].level >= level) ++j;
            std::reverse(runs.begin() + static_cast<std::ptrdiff_t>(i),
                         runs.begin() + static_cast<std::ptrdiff_t>(j));
            i = j;
        }
    }
    return runs;
}

bool isRtl(char32_t c) {
    // A plain range test, used here to choose faces; the direction of the text comes from
    // BidiParagraph.
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

std::vector<char32_t> decodeUtf8(const std::string& s) {
    std::vector<char32_t> out;
    out.reserve(s.size());
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    std::size_t n = s.size(), i = 0;
    while (i < n) {
        unsigned char c = p[i];
        // The lead byte gives the length of the sequence; 0 marks a byte that cannot start one,
        // such as a stray continuation byte.
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > n) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The shifted mask keeps the lead byte's payload bits. For C3 A9 it is 0x1F: C3 gives 3,
        // and (3 << 6) | 0x29 is U+00E9.
        char32_t cp = len == 1 ? c : c & (0x7F >> len);
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if (!ok || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(0xFFFD);
            // Moves on by one byte, not by the expected length, so a good character after a broken
            // lead survives: C3 41 gives U+FFFD and then "A".
            ++i;
            continue;
        }
        out.push_back(cp);
        i += len;
    }
    return out;
}

std::string encodeUtf8(const std::vector<char32_t>& cps, std::size_t from, std::size_t to) {
    std::string out;
    // Lets the default npos mean the end of the text.
    to = std::min(to, cps.size());
    for (std::size_t i = from; i < to; ++i) {
        char32_t c = cps[i];
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // Example: U+05D0 becomes D7 90, from 0xC0 | 0x17 and 0x80 | 0x10.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

TextLayout layoutText(FontRegistry& registry, const std::string& utf8, const TextStyle& style,
                      float wrapWidth) {
    TextLayout out;
    Fonts fonts;
    FontWeight weight = style.bold ? FontWeight::Bold : FontWeight::Normal;
    fonts.main = registry.font(style.family, style.size, weight);
    // Without the main font the layout stays invalid, and renderText returns null for it.
    if (!fonts.main) return out;
    if (registry.hasFamily(registry.rtlFallbackFamily()))
        fonts.rtl = registry.font(registry.rtlFallbackFamily(), style.size, weight);
    // Left out when the style already uses the default family, since it would be the same face as
    // main.
    if (registry.hasFamily(registry.defaultFamily()) && registry.defaultFamily() != style.family)
        fonts.fallback = registry.font(registry.defaultFamily(), style.size, weight);
    out.valid = true;
    out.ascent = TTF_FontAscent(fonts.main);
    // SDL_ttf reports the descent as a negative number; the layout holds it as a positive one.
    out.descent = -TTF_FontDescent(fonts.main);
    out.lineSkip = std::max(TTF_FontLineSkip(fonts.main), 1);
    // Empty text returns with its font metrics filled in but with no lines and height 0.
    if (utf8.empty()) return out;

    std::vector<char32_t> cps = decodeUtf8(utf8);
    std::size_t para = 0;
    // The comparison admits para == size, so a newline at the end adds a last empty line: "a\n"
    // gives two lines.
    while (para <= cps.size()) {
        std::size_t end = std::find(cps.begin() + para, cps.end(), U'\n') - cps.begin();
        // Made once for the whole paragraph, before wrapping, because the level of a character can
        // depend on text that lands on another line.
        const BidiParagraph bidi(cps, para, end);
        if (wrapWidth <= 0) {
            out.lines.push_back(buildLine(fonts, bidi, cps, para, end));
        } else {
            // Greedy: a line takes words while they fit; a word wider than the line stands alone.
            std::size_t lineStart = para;
            while (true) {
                std::size_t lastFit = lineStart, pos = lineStart;
                while (pos < end) {
                    std::size_t wordEnd = pos;
                    while (wordEnd < end && cps[wordEnd] == ' ') ++wordEnd;
                    while (wordEnd < end && cps[wordEnd] != ' ') ++wordEnd;
                    // The line is measured again from its start, as widths of shaped words need
                    // not add up. The first word is taken without measuring, which guarantees
                    // progress when it is wider than the line.
                    if (lastFit > lineStart && measure(fonts, bidi, cps, lineStart, wordEnd) > wrapWidth)
                        break;
                    lastFit = pos = wordEnd;
                }
                std::size_t lineEnd = lastFit;
                std::size_t trimmed = lineEnd;
                while (trimmed > lineStart && cps[trimmed - 1] == ' ') --trimmed;
                // Spaces around a soft break belong to neither line, while those that open the
                // paragraph stay, as part of its first word.
                out.lines.push_back(buildLine(fonts, bidi, cps, lineStart, trimmed));
                lineStart = lineEnd;
                while (lineStart < end && cps[lineStart] == ' ') ++lineStart;
                // Tested after a line has been added, so an empty paragraph still yields one line.
                if (lineStart >= end) break;
            }
        }
        if (end >= cps.size()) break;
        para = end + 1;
    }
    for (auto& l : out.lines) {
        out.width = std::max(out.width, l.width);
        out.missing += l.missing;
    }
    out.height = static_cast<int>(out.lines.size()) * out.lineSkip;
    return out;
}

// The caller owns the returned surface and frees it. Lines are placed within the widest line's
// width, not the wrap width.
SDL_Surface* renderText(const TextLayout& layout, LineAlign align) {
    if (!layout.valid || layout.width <= 0 || layout.lines.empty()) return nullptr;
    // The last line may reach below the line skip (descenders of a tall fallback face).
    int height = layout.height + std::max(0, layout.ascent + layout.descent - layout.lineSkip);
    // Example: two lines with skip 24, ascent 20 and descent 6 need 48 + 2 = 50 rows.
    SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, layout.width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!dst) {
        logLine(std::string("cannot make a text surface: ") + SDL_GetError());
        return nullptr;
    }
    // White with alpha 0: the merge below compares alphas, so it has to start from zero coverage.
    SDL_FillRect(dst, nullptr, 0x00FFFFFF);
    const SDL_Color white{255, 255, 255, 255};
    for (std::size_t li = 0; li < layout.lines.size(); ++li) {
        const TextLine& line = layout.lines[li];
        int x = align == LineAlign::Left     ? 0
                : align == LineAlign::Center ? (layout.width - line.width) / 2
                                             : layout.width - line.width;
        // Runs of all faces on a line share this baseline, set by the main font's ascent.
        int baseline = static_cast<int>(li) * layout.lineSkip + layout.ascent;
        for (const TextRun& run : line.runs) {
            if (run.text.empty()) continue;
            // The font may have been switched for another run since this one was measured; these
            // must be the settings measureRun used, or the stored width would not fit.
            setDirection(run.font, run.rtl, run.rtl && runIsHebrew(run.text));
            SDL_Surface* glyphs = TTF_RenderUTF8_Blended(run.font, run.text.c_str(), white);
            if (!glyphs) {
                // A run that cannot be drawn still takes up its width, so the runs after it keep
                // their places.
                x += run.width;
                continue;
            }
            // A fixed pixel format puts the alpha in the top eight bits, where the loop below
            // reads it.
            SDL_Surface* src = SDL_ConvertSurfaceFormat(glyphs, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(glyphs);
            if (!src) {
                x += run.width;
                continue;
            }
            // Every pixel is white; coverage is the alpha, and overlapping glyph edges keep the larger.
            int oy = baseline - TTF_FontAscent(run.font);
            SDL_LockSurface(src);
            SDL_LockSurface(dst);
            for (int y = 0; y < src->h; ++y) {
                int dy = oy + y;
                // A face with a larger ascent than the main font can start above the surface:
                // baseline 20 and ascent 23 give oy = -3, and its first three rows are dropped.
                if (dy < 0 || dy >= dst->h) continue;
                auto* s =
                    reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(src->pixels) + y * src->pitch);
                auto* d = reinterpret_cast<Uint32*>(static_cast<Uint8*>(dst->pixels) + dy * dst->pitch);
                for (int sx = 0; sx < src->w; ++sx) {
                    int dx = x + sx;
                    if (dx < 0 || dx >= dst->w) continue;
                    Uint32 a = s[sx] >> 24;
                    if (a > (d[dx] >> 24)) d[dx] = (a << 24) | 0x00FFFFFF;
                }
            }
            SDL_UnlockSurface(dst);
            SDL_UnlockSurface(src);
            SDL_FreeSurface(src);
            // Advances by the measured width, not by the image's, to agree with the line width
            // used for alignment.
            x += run.width;
        }
    }
    return dst;
}

}  // namespace ui
