#include "TextEngine.h"

#include <SDL2/SDL_ttf.h>

#include <algorithm>

#include "Log.h"

namespace ui {

namespace {

enum class Dir { L, R, N };

bool isHebrew(char32_t c) {
    return (c >= 0x0590 && c <= 0x05FF) || (c >= 0xFB1D && c <= 0xFB4F);
}

bool isNeutral(char32_t c) {
    if (c == ' ' || c == '\t' || c == 0xA0) return true;
    if (c < 0x80)
        return std::string_view("!\"#%&'()*+,-./:;<=>?@[\\]^_`{|}~").find(static_cast<char>(c)) !=
               std::string_view::npos;
    return (c >= 0x2000 && c <= 0x206F) || c == 0x060C || c == 0x061B || c == 0x061F;
}

Dir classify(char32_t c) {
    if (isRtl(c)) return Dir::R;
    return isNeutral(c) ? Dir::N : Dir::L;
}

void setDirection(TTF_Font* f, bool rtl, bool hebrew) {
    TTF_SetFontDirection(f, rtl ? TTF_DIRECTION_RTL : TTF_DIRECTION_LTR);
    TTF_SetFontScriptName(f, rtl ? (hebrew ? "Hebr" : "Arab") : "Latn");
}

struct Fonts {
    TTF_Font* main = nullptr;
    TTF_Font* rtl = nullptr;  // may be null
};

bool providesAll(TTF_Font* f, const std::vector<char32_t>& cps, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i)
        if (classify(cps[i]) == Dir::R && !TTF_GlyphIsProvided32(f, cps[i])) return false;
    return true;
}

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

// One visual line from a logical range: runs of one resolved direction, ordered for display.
TextLine buildLine(const Fonts& fonts, const std::vector<char32_t>& cps, std::size_t from, std::size_t to) {
    TextLine line;
    if (from >= to) return line;
    std::vector<Dir> dirs(to - from);
    Dir base = Dir::N;
    for (std::size_t i = from; i < to; ++i) {
        dirs[i - from] = classify(cps[i]);
        if (base == Dir::N && dirs[i - from] != Dir::N) base = dirs[i - from];
    }
    if (base == Dir::N) base = Dir::L;
    // A neutral between two strong letters of one direction takes it; otherwise the line's.
    std::vector<Dir> resolved = dirs;
    for (std::size_t i = 0; i < dirs.size(); ++i) {
        if (dirs[i] != Dir::N) continue;
        Dir prev = base, next = base;
        for (std::size_t j = i; j-- > 0;)
            if (dirs[j] != Dir::N) {
                prev = dirs[j];
                break;
            }
        for (std::size_t j = i + 1; j < dirs.size(); ++j)
            if (dirs[j] != Dir::N) {
                next = dirs[j];
                break;
            }
        resolved[i] = prev == next ? prev : base;
    }
    std::size_t start = 0;
    for (std::size_t i = 1; i <= resolved.size(); ++i) {
        if (i < resolved.size() && resolved[i] == resolved[start]) continue;
        TextRun run;
        run.rtl = resolved[start] == Dir::R;
        run.text = encodeUtf8(cps, from + start, from + i);
        run.font = fonts.main;
        if (run.rtl && fonts.rtl && !providesAll(fonts.main, cps, from + start, from + i))
            run.font = fonts.rtl;
        run.width = measureRun(run, run.rtl && runIsHebrew(run.text));
        line.width += run.width;
        line.runs.push_back(std::move(run));
        start = i;
    }
    if (base == Dir::R) std::reverse(line.runs.begin(), line.runs.end());
    return line;
}

int measure(const Fonts& fonts, const std::vector<char32_t>& cps, std::size_t from, std::size_t to) {
    return buildLine(fonts, cps, from, to).width;
}

}  // namespace

bool isRtl(char32_t c) {
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

std::vector<char32_t> decodeUtf8(const std::string& s) {
    std::vector<char32_t> out;
    out.reserve(s.size());
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    std::size_t n = s.size(), i = 0;
    while (i < n) {
        unsigned char c = p[i];
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > n) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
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
    to = std::min(to, cps.size());
    for (std::size_t i = from; i < to; ++i) {
        char32_t c = cps[i];
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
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
    if (!fonts.main) return out;
    if (registry.hasFamily(registry.rtlFallbackFamily()))
        fonts.rtl = registry.font(registry.rtlFallbackFamily(), style.size, weight);
    out.valid = true;
    out.ascent = TTF_FontAscent(fonts.main);
    out.descent = -TTF_FontDescent(fonts.main);
    out.lineSkip = std::max(TTF_FontLineSkip(fonts.main), 1);
    if (utf8.empty()) return out;

    std::vector<char32_t> cps = decodeUtf8(utf8);
    std::size_t para = 0;
    while (para <= cps.size()) {
        std::size_t end = std::find(cps.begin() + para, cps.end(), U'\n') - cps.begin();
        if (wrapWidth <= 0) {
            out.lines.push_back(buildLine(fonts, cps, para, end));
        } else {
            // Greedy: a line takes words while they fit; a word wider than the line stands alone.
            std::size_t lineStart = para;
            while (true) {
                std::size_t lastFit = lineStart, pos = lineStart;
                while (pos < end) {
                    std::size_t wordEnd = pos;
                    while (wordEnd < end && cps[wordEnd] == ' ') ++wordEnd;
                    while (wordEnd < end && cps[wordEnd] != ' ') ++wordEnd;
                    if (lastFit > lineStart && measure(fonts, cps, lineStart, wordEnd) > wrapWidth) break;
                    lastFit = pos = wordEnd;
                }
                std::size_t lineEnd = lastFit;
                std::size_t trimmed = lineEnd;
                while (trimmed > lineStart && cps[trimmed - 1] == ' ') --trimmed;
                out.lines.push_back(buildLine(fonts, cps, lineStart, trimmed));
                lineStart = lineEnd;
                while (lineStart < end && cps[lineStart] == ' ') ++lineStart;
                if (lineStart >= end) break;
            }
        }
        if (end >= cps.size()) break;
        para = end + 1;
    }
    for (auto& l : out.lines) out.width = std::max(out.width, l.width);
    out.height = static_cast<int>(out.lines.size()) * out.lineSkip;
    return out;
}

SDL_Surface* renderText(const TextLayout& layout, LineAlign align) {
    if (!layout.valid || layout.width <= 0 || layout.lines.empty()) return nullptr;
    // The last line may reach below the line skip (descenders of a tall fallback face).
    int height = layout.height + std::max(0, layout.ascent + layout.descent - layout.lineSkip);
    SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, layout.width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!dst) {
        logLine(std::string("cannot make a text surface: ") + SDL_GetError());
        return nullptr;
    }
    SDL_FillRect(dst, nullptr, 0x00FFFFFF);
    const SDL_Color white{255, 255, 255, 255};
    for (std::size_t li = 0; li < layout.lines.size(); ++li) {
        const TextLine& line = layout.lines[li];
        int x = align == LineAlign::Left     ? 0
                : align == LineAlign::Center ? (layout.width - line.width) / 2
                                             : layout.width - line.width;
        int baseline = static_cast<int>(li) * layout.lineSkip + layout.ascent;
        for (const TextRun& run : line.runs) {
            if (run.text.empty()) continue;
            setDirection(run.font, run.rtl, run.rtl && runIsHebrew(run.text));
            SDL_Surface* glyphs = TTF_RenderUTF8_Blended(run.font, run.text.c_str(), white);
            if (!glyphs) {
                x += run.width;
                continue;
            }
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
            x += run.width;
        }
    }
    return dst;
}

}  // namespace ui
