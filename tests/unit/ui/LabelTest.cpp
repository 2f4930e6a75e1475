#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "UiTestSupport.h"
#include "display/Stage.h"
#include "ui/Label.h"

namespace {

using ui::Align;
using ui::Label;
using ui::TextFormat;

TextFormat fmt(float size, Align align = Align::Center, std::string font = "MyriadBold") {
    TextFormat f;
    f.font = std::move(font);
    f.size = size;
    f.align = align;
    return f;
}

// Columns of the label's text texture that hold any covered pixel.
std::vector<bool> litColumns(Label& label) {
    label.validate();
    std::vector<bool> cols;
    auto tex = label.textTexture();
    if (!tex) return cols;
    int w = static_cast<int>(tex->sourceRect().w), h = static_cast<int>(tex->sourceRect().h);
    auto px = tex->readPixels();
    cols.assign(w, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (px[(y * w + x) * 4 + 3] > 64) cols[x] = true;
    return cols;
}

class LabelTest : public uitest::UiTest {};

TEST_F(LabelTest, BoxAndVerticalCentringOfANonWrappingLabel) {
    // A factory label of 35 x 20 % with text 4 % on 1280 x 720: 448 x 144, size 28.8.
    Label label("x", fmt(28.8f), 448, 144);
    EXPECT_FLOAT_EQ(label.width(), 448);
    EXPECT_FLOAT_EQ(label.height(), 144);
    EXPECT_FLOAT_EQ(label.baselineShift(), 57.6f);
    label.setFontSize(29);
    EXPECT_FLOAT_EQ(label.baselineShift(), 57.5f);
    // The em box (29 high) is centred: its bottom, where the line stands, is at (144 + 29) / 2.
    TTF_Font* f = ui::FontRegistry::instance().font("MyriadBold", 29);
    ASSERT_NE(f, nullptr);
    float asc = TTF_FontAscent(f), desc = -TTF_FontDescent(f);
    EXPECT_NEAR(label.baselineY() + 29 * desc / (asc + desc), (144 + 29) / 2.0f, 0.01f);
    EXPECT_NEAR(label.textBounds().y, label.baselineY() - asc, 0.01f);
    EXPECT_FALSE(label.touchable());
    // Resizing changes the box, not the scale.
    label.setWidth(200);
    EXPECT_FLOAT_EQ(label.scaleX(), 1);
    EXPECT_FLOAT_EQ(label.boxWidth(), 200);
}

TEST_F(LabelTest, TextIsDrawnOnceUntilTextOrFormatChanges) {
    auto& stage = uitest::window().stage();
    auto label = std::make_shared<Label>("Kazan!", fmt(24), 200, 40);
    stage.addChild(label);
    for (int i = 0; i < 3; ++i) uitest::window().render();
    EXPECT_EQ(label->renderCount(), 1);
    auto first = label->textTexture();

    label->setColor(0xFFD820);  // a tint, not a new drawing
    label->setText("Kazan!");
    label->setSize(220, 40);  // a box change of a label that does not wrap moves the text only
    uitest::window().render();
    EXPECT_EQ(label->renderCount(), 1);
    EXPECT_EQ(label->textTexture(), first);

    label->setText("Kaybetti");
    uitest::window().render();
    EXPECT_EQ(label->renderCount(), 2);
    label->setBold(true);
    uitest::window().render();
    label->setAlign(Align::Left);
    uitest::window().render();
    EXPECT_EQ(label->renderCount(), 4);
    label->removeFromParent(true);
    EXPECT_EQ(label->textTexture(), nullptr);
}

TEST_F(LabelTest, EachAlignmentPlacesTheTextInTheBox) {
    struct Case {
        Align align;
        float expectedX;  // as a fraction of (box width - text width)
    };
    for (Case c : {Case{Align::Left, 0}, Case{Align::Center, 0.5f}, Case{Align::Right, 1}}) {
        Label label("Tamam", fmt(20, c.align), 300, 40);
        float tw = label.textWidth();
        ASSERT_GT(tw, 20);
        ASSERT_LT(tw, 300);
        EXPECT_NEAR(label.textBounds().x, c.expectedX * (300 - tw), 0.5f) << static_cast<int>(c.align);
    }
}

TEST_F(LabelTest, WrapsAtTheBoxWidthOnlyWhenAsked) {
    const std::string text = "Bir iki üç dört beş altı yedi sekiz dokuz on";
    Label label(text, fmt(20, Align::Left), 150, 0);
    EXPECT_EQ(label.numLines(), 1);
    EXPECT_GT(label.textWidth(), 150);

    label.setWordWrap(true);
    EXPECT_GT(label.numLines(), 2);
    EXPECT_LE(label.textWidth(), 150);
    EXPECT_FLOAT_EQ(label.height(), label.textHeight());
    // A wrapping label starts at the top of its box.
    EXPECT_FLOAT_EQ(label.textBounds().y, 0);

    // Hard breaks count without wrapping too, and an empty text draws nothing.
    Label lines("a\n\nb", fmt(20));
    EXPECT_EQ(lines.numLines(), 3);
    Label empty("", fmt(20), 100, 30);
    empty.validate();
    EXPECT_EQ(empty.textTexture(), nullptr);
    EXPECT_FLOAT_EQ(empty.width(), 100);
}

TEST_F(LabelTest, ArabicIsShapedAndRunsRightToLeft) {
    ASSERT_TRUE(ui::FontRegistry::instance().shapingAvailable());
    // Joined (medial) beh is much narrower than four isolated ones.
    const std::string beh = "\u0628";
    Label isolated(beh, fmt(40));
    Label joined(beh + beh + beh + beh, fmt(40));
    ASSERT_GT(isolated.textWidth(), 5);
    EXPECT_LT(joined.textWidth(), 0.8f * 4 * isolated.textWidth());

    // Alef, a space, then a long word: read right to left, the alef stands at the right end, so the
    // gap of the space lies in the right half.
    Label rtl("\u0627 " + beh + beh + beh + beh + beh + beh, fmt(40));
    auto cols = litColumns(rtl);
    ASSERT_FALSE(cols.empty());
    int first = static_cast<int>(std::find(cols.begin(), cols.end(), true) - cols.begin());
    int last = static_cast<int>(cols.rend() - std::find(cols.rbegin(), cols.rend(), true)) - 1;
    int bestStart = -1, bestLen = 0;
    for (int x = first; x <= last;) {
        if (cols[x]) {
            ++x;
            continue;
        }
        int s = x;
        while (x <= last && !cols[x]) ++x;
        if (x - s > bestLen) bestLen = x - s, bestStart = s;
    }
    ASSERT_GT(bestLen, 3);
    EXPECT_GT(bestStart + bestLen / 2, (first + last) / 2);
}

TEST_F(LabelTest, MixedDirectionKeepsLatinRunsLeftToRight) {
    // In "Kral ملك", the Latin word comes first and reads left to right; its width is that of the
    // word on its own.
    Label mixed("Kral \u0645\u0644\u0643", fmt(30, Align::Left));
    Label latin("Kral", fmt(30, Align::Left));
    auto cols = litColumns(mixed);
    auto latinCols = litColumns(latin);
    ASSERT_FALSE(cols.empty());
    ASSERT_FALSE(latinCols.empty());
    for (std::size_t x = 0; x < latinCols.size() && x < cols.size(); ++x)
        EXPECT_EQ(cols[x], latinCols[x]) << x;
}

TEST_F(LabelTest, ASignTheRunsFaceLacksIsDrawnByAFaceThatHasIt) {
    // In an Arabic price the lira sign joins the Arabic run, whose face has no such glyph; a
    // condensed display face lacks it too. Each case reads with no missing-glyph box.
    const struct {
        const char* text;
        const char* font;
    } cases[] = {{"\u0634\u0631\u0627\u0621 : \u20BA29,99", "MyriadBold"},
                 {"\u0634\u0631\u0627\u0621 : \u20BA29,99", "MyriadBoldCond"},
                 {"\u20BA29,99", "AmCap"},
                 {"Sat\u0131n al: \u20BA1.299,99", "MyriadBold"}};
    for (const auto& c : cases) {
        Label price(c.text, fmt(30, Align::Right, c.font));
        EXPECT_EQ(price.missingGlyphs(), 0) << c.text << " in " << c.font;
        EXPECT_GT(price.textWidth(), 0);
    }
    // A character no face has is counted.
    Label unknown("\U0001F99C", fmt(30));
    EXPECT_EQ(unknown.missingGlyphs(), 1);
}

TEST_F(LabelTest, UnknownFamilyFallsBackToTheDefault) {
    Label unknown("Merhaba", fmt(20, Align::Center, "NoSuchFont"));
    Label fallback("Merhaba", fmt(20, Align::Center, ui::FontRegistry::instance().defaultFamily()));
    EXPECT_GT(unknown.textWidth(), 0);
    EXPECT_FLOAT_EQ(unknown.textWidth(), fallback.textWidth());
}

TEST(FontRegistryTest, MappingFilesOfBothFormsAndBadInput) {
    ui::FontRegistry reg;
    const std::string dir = KING_TEST_OUT;
    {
        FILE* f = std::fopen((dir + "/fonts.xml").c_str(), "w");
        std::fputs(
            "<fonts><font family=\"A\" file=\"a.ttf\"/><font family=\"A\" file=\"ab.ttf\" weight=\"bold\"/>"
            "<font family=\"B\"/><font family=\"C\" file=\"c.ttf\" weight=\"heavy\"/></fonts>",
            f);
        std::fclose(f);
    }
    EXPECT_EQ(reg.loadMapping(dir + "/fonts.xml"), 2);
    EXPECT_EQ(reg.fileFor("A", ui::FontWeight::Normal), dir + "/a.ttf");
    EXPECT_EQ(reg.fileFor("A", ui::FontWeight::Bold), dir + "/ab.ttf");
    bool synthetic = true;
    reg.registerFont("D", "/x/d.ttf");
    EXPECT_EQ(reg.fileFor("D", ui::FontWeight::Bold, &synthetic), "/x/d.ttf");
    EXPECT_TRUE(synthetic);
    EXPECT_EQ(reg.loadMapping(dir + "/missing.xml"), 0);
    {
        FILE* f = std::fopen((dir + "/broken.xml").c_str(), "w");
        std::fputs("<fonts><font", f);
        std::fclose(f);
    }
    EXPECT_EQ(reg.loadMapping(dir + "/broken.xml"), 0);
    // A file that does not open gives no font, and asking again does not retry.
    EXPECT_EQ(reg.font("A", 12), nullptr);
    EXPECT_EQ(reg.font("A", 12), nullptr);
    EXPECT_EQ(reg.openFontCount(), 0u);
}

TEST(FontRegistryTest, OneOpenedFontPerFileAndSize) {
    ui::FontRegistry reg;
    ASSERT_GT(reg.loadMapping(KING_FONT_LIST), 0);
    TTF_Font* a = reg.font("MyriadBold", 20);
    EXPECT_NE(a, nullptr);
    EXPECT_EQ(reg.font("MyriadBold", 20.2f), a);
    EXPECT_NE(reg.font("MyriadBold", 21), a);
    EXPECT_EQ(reg.openFontCount(), 2u);
}

}  // namespace
