// The order of the runs of a line of mixed Arabic, digits, Latin and punctuation: what the Unicode
// bidirectional algorithm gives, and that the label's layout keeps it.
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "TextEngine.h"
#include "UiTestSupport.h"

namespace {

// A run as it stands on screen: its logical text and whether it reads right to left.
using ShownRun = std::pair<std::string, bool>;
constexpr bool R = true, L = false;

struct BidiCase {
    const char* name;
    std::string text;
    bool baseRtl;
    std::vector<ShownRun> visual;  // left to right
};

void PrintTo(const BidiCase& c, std::ostream* os) {
    *os << c.name;
}

const std::string kWon = "\u0631\u0628\u062D\u062A";  // "won"
const std::string kKing = "\u0645\u0644\u0643";       // "king"

const std::vector<BidiCase> kCases = {
    {"ArabicWithTrailingMark", kWon + "!", R, {{kWon + "!", R}}},
    {"AmountAlone", "1,000$", L, {{"1,000$", L}}},
    {"AmountLeadingArabic", "1,000$ " + kWon, R, {{" " + kWon, R}, {"1,000$", L}}},
    // After Arabic letters the digits are Arabic numbers, which take no terminator: the "$"
    // goes with the "!" to the left of the amount.
    {"AmountInsideArabicWithMark", kWon + " 1,000$!", R, {{"$!", R}, {"1,000", L}, {kWon + " ", R}}},
    {"LatinThenArabic", "Kral " + kKing, L, {{"Kral ", L}, {kKing, R}}},
    {"ArabicThenLatinWithMark", kKing + " Kral!", R, {{"!", R}, {"Kral", L}, {kKing + " ", R}}},
    {"NumberBetweenArabicWords",
     kWon + " 500 " + kKing + "!",
     R,
     {{" " + kKing + "!", R}, {"500", L}, {kWon + " ", R}}},
    {"ArabicInBracketsOfLatin", "abc (" + kKing + ") def", L, {{"abc (", L}, {kKing, R}, {") def", L}}},
    {"BracketedArabic", "(" + kKing + ")", R, {{"(" + kKing + ")", R}}},
    {"NoStrongLetter", "!?", L, {{"!?", L}}},
};

class BidiOrder : public uitest::UiTest, public ::testing::WithParamInterface<BidiCase> {};

TEST_P(BidiOrder, RunsStandInTheOrderOfTheUnicodeAlgorithm) {
    const BidiCase& c = GetParam();
    const auto cps = ui::decodeUtf8(c.text);
    const ui::BidiParagraph para(cps, 0, cps.size());
    EXPECT_EQ(para.rtl(), c.baseRtl);
    std::vector<ShownRun> runs;
    for (const ui::BidiRun& r : para.lineRuns(0, cps.size()))
        runs.emplace_back(ui::encodeUtf8(cps, r.begin, r.end), r.rtl());
    EXPECT_EQ(runs, c.visual);

    // The label's layout draws the runs in that order.
    const ui::TextLayout layout = ui::layoutText(ui::FontRegistry::instance(), c.text, {"MyriadBold", 24}, 0);
    ASSERT_TRUE(layout.valid);
    ASSERT_EQ(layout.lines.size(), 1u);
    std::vector<ShownRun> drawn;
    for (const ui::TextRun& r : layout.lines[0].runs) drawn.emplace_back(r.text, r.rtl);
    EXPECT_EQ(drawn, c.visual);
}

INSTANTIATE_TEST_SUITE_P(Mixed, BidiOrder, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BidiParagraph, AWrappedLineKeepsTheParagraphsDirection) {
    // The second line of an Arabic paragraph starts with a Latin word: it still reads right to
    // left as a whole, so the Latin word stands at the right end of its line.
    const auto cps = ui::decodeUtf8(kKing + " Kral " + kWon);
    const ui::BidiParagraph para(cps, 0, cps.size());
    const std::size_t second = 4;  // after the first word and its space
    std::vector<ShownRun> runs;
    for (const ui::BidiRun& r : para.lineRuns(second, cps.size()))
        runs.emplace_back(ui::encodeUtf8(cps, r.begin, r.end), r.rtl());
    EXPECT_EQ(runs, (std::vector<ShownRun>{{" " + kWon, R}, {"Kral", L}}));
}

// Lit columns of a rendered line (alpha above a quarter).
std::vector<bool> litColumns(SDL_Surface* s) {
    std::vector<bool> cols(static_cast<std::size_t>(s->w), false);
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y) {
        const auto* row =
            reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x)
            if ((row[x] >> 24) > 64) cols[static_cast<std::size_t>(x)] = true;
    }
    SDL_UnlockSurface(s);
    return cols;
}

class ArabicLabels : public uitest::UiTest {};

// A few Arabic labels as the tier card and the result window show them, on one picture to look
// at (arabic_labels.png); the trailing "!" of an Arabic text is drawn at its left end.
TEST_F(ArabicLabels, TrailingMarksAndAmountsStandWhereUnicodeSaysInAPicture) {
    const std::vector<std::string> texts = {"\u0631\u0633\u0645 \u0627\u0644\u062F\u062E\u0648\u0644: 1,000$",
                                            kWon + "!", kWon + " 1,000$!", "1,000$ " + kWon,
                                            kKing + " Kral!"};
    const ui::TextStyle style{"MyriadBold", 28};
    std::vector<SDL_Surface*> lines;
    int width = 0, height = 0;
    for (const std::string& t : texts) {
        SDL_Surface* s =
            ui::renderText(ui::layoutText(ui::FontRegistry::instance(), t, style, 0), ui::LineAlign::Left);
        ASSERT_NE(s, nullptr) << t;
        width = std::max(width, s->w);
        height += s->h + 8;
        lines.push_back(s);
    }
    SDL_Surface* sheet =
        SDL_CreateRGBSurfaceWithFormat(0, width + 16, height + 8, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(sheet, nullptr);
    SDL_FillRect(sheet, nullptr, 0xFF1E5A32);  // the tier card's green
    int y = 8;
    for (SDL_Surface* s : lines) {
        SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_BLEND);
        SDL_Rect at{8, y, s->w, s->h};
        SDL_BlitSurface(s, nullptr, sheet, &at);
        y += s->h + 8;
    }
    EXPECT_EQ(IMG_SavePNG(sheet, (std::string(KING_TEST_OUT) + "/arabic_labels.png").c_str()), 0);
    SDL_FreeSurface(sheet);

    // The "!" alone and the first columns of "won!": the same glyph at the same place.
    SDL_Surface* mark =
        ui::renderText(ui::layoutText(ui::FontRegistry::instance(), "!", style, 0), ui::LineAlign::Left);
    ASSERT_NE(mark, nullptr);
    const auto markCols = litColumns(mark);
    const auto wonCols = litColumns(lines[1]);
    ASSERT_GT(wonCols.size(), markCols.size());
    for (std::size_t x = 0; x < markCols.size(); ++x) EXPECT_EQ(wonCols[x], markCols[x]) << x;
    SDL_FreeSurface(mark);
    for (SDL_Surface* s : lines) SDL_FreeSurface(s);
}

}  // namespace
