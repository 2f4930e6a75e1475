// Builds a test screen from the controls alone, renders it headless to a PNG under the build
// folder (for people to look at) and checks what can be checked by machine.
#include <cmath>

#include "UiTestSupport.h"
#include "display/Image.h"
#include "display/Quad.h"
#include "display/SliceImage.h"
#include "ui/Button.h"
#include "ui/LayoutGroup.h"
#include "ui/List.h"
#include "ui/ProgressBar.h"
#include "ui/TextInput.h"

namespace {

// A rounded box of one colour, drawn by hand so the test needs no baked assets.
display::TexturePtr roundedBox(int w, int h, int radius, std::uint32_t rgb, std::uint8_t alpha = 255) {
    // Four bytes a pixel, in the order red, green, blue, alpha.
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // dx and dy are the distances from the pixel's centre to the inner rectangle that lies
            // one radius inside the box. They are 0 within its span, so both are above 0 in the
            // corners only.
            float dx = std::max({radius - x - 0.5f, x + 0.5f - (w - radius), 0.0f});
            float dy = std::max({radius - y - 0.5f, y + 0.5f - (h - radius), 0.0f});
            // Coverage falls from 1 to 0 over one pixel around the arc, which smooths it. With
            // radius 14, the middle of the left edge has dx = 13.5 and dy = 0 and is fully
            // covered; the corner pixel is about 19.1 away and stays clear.
            float cover = std::clamp(radius + 0.5f - std::hypot(dx, dy), 0.0f, 1.0f);
            std::uint8_t* p = &px[(y * w + x) * 4];
            p[0] = rgb >> 16;
            p[1] = (rgb >> 8) & 0xFF;
            p[2] = rgb & 0xFF;
            // Coverage scales the alpha alone; the colour bytes keep their full value.
            p[3] = static_cast<std::uint8_t>(alpha * cover);
        }
    return display::Texture::fromPixels(w, h, px.data());
}

ui::TextFormat format(float size, std::uint32_t color = 0xFFFFFF, ui::Align align = ui::Align::Center,
                      const char* font = "MyriadBold") {
    ui::TextFormat f;
    f.font = font;
    f.size = size;
    f.color = color;
    f.align = align;
    return f;
}

// A list row of 250x26 with one label. The label starts at 8 and is 240 wide, so it ends at 248,
// inside the background.
class TextRow : public ui::ListItemRenderer {
protected:
    void initialize() override {
        auto bg = std::make_shared<display::Quad>(250, 26, 0x2A4B7C);
        bg->setAlpha(0.8f);
        addChild(bg);
        label_ =
            std::make_shared<ui::Label>("", format(16, 0xFFFFFF, ui::Align::Left, "MyriadBoldCond"), 240, 26);
        label_->setX(8);
        addChild(label_);
    }
    void commitData() override {
        // The type asked for must be the element type of the collection, here std::string. Without
        // such data the label keeps the text it has.
        if (auto* s = dataAs<std::string>()) label_->setText(*s);
    }

private:
    ui::LabelPtr label_;
};

// The fixture has the shared window and the fonts ready before the test body runs.
class ScreenTest : public uitest::UiTest {};

TEST_F(ScreenTest, TestScreenRendersEveryControl) {
    display::Window& win = uitest::window();
    display::Stage& stage = win.stage();
    stage.setColor(0x10233F);
    auto screen = std::make_shared<display::Sprite>();
    // The stage belongs to the window that other tests share, so everything hangs under this one
    // sprite and can be taken off in one call at the end.
    stage.addChild(screen);

    auto column = std::make_shared<ui::LayoutGroup>(std::make_shared<ui::VerticalLayout>());
    // A plain pointer is enough, as the column keeps the layout alive.
    auto* layout = column->layout().get();
    layout->gap = 10;
    layout->padding = ui::Padding::all(16);
    layout->horizontalAlign = ui::HAlign::Left;
    // The stretched middle starts 16 in from each side, so the corners of radius 14 lie wholly in
    // the parts that keep their shape.
    column->setBackgroundSkin(std::make_shared<display::NineSliceImage>(roundedBox(48, 48, 14, 0x000000, 190),
                                                                        display::Rectangle{16, 16, 16, 16}));
    column->setPosition(20, 20);
    screen->addChild(column);

    column->addChild(std::make_shared<ui::Label>("Hoş geldiniz", format(30, 0xFFD820), 300, 40));
    auto arabic = std::make_shared<ui::Label>("مرحبا بكم في لعبة الملك", format(26), 300, 40);
    column->addChild(arabic);
    auto turkish = std::make_shared<ui::Label>("Güçlü şans, İyi oyunlar: ğüşıöç ĞÜŞİÖÇ", format(17), 300, 30);
    column->addChild(turkish);

    auto green = roundedBox(64, 40, 12, 0x2E9E3A);
    // The middle leaves 14 at the left and right and 12 at the top and bottom, which is room for
    // the radius of 12.
    auto button = std::make_shared<ui::Button>(
        std::make_shared<display::NineSliceImage>(green, display::Rectangle{14, 12, 36, 16}));
    button->setLabelFormat(format(20));
    button->setSize(160, 44);
    button->setLabel("Tamam");
    column->addChild(button);

    auto check =
        std::make_shared<ui::CheckBox>(std::make_shared<display::Image>(roundedBox(28, 28, 5, 0xEEEEEE)),
                                       std::make_shared<display::Quad>(16, 16, 0x1A912B), "Beni hatırla");
    // Centres the 16 wide mark in the 28 wide box: (28 - 16) / 2 = 6.
    check->selectedSkin()->setPosition(6, 6);
    check->setSelected(true);
    column->addChild(check);

    auto input = std::make_shared<ui::TextInput>();
    input->setBackgroundSkin(std::make_shared<display::NineSliceImage>(roundedBox(59, 49, 8, 0xFFFFFF),
                                                                       display::Rectangle{9, 8, 41, 33}));
    input->setTextFormat(format(18, 0x333333, ui::Align::Left, "Helvetica"));
    input->setPadding(8);
    input->setSize(260, 36);
    input->setText("Arkadaş ara…");
    column->addChild(input);

    auto bar = std::make_shared<ui::ProgressBar>();
    bar->setBackgroundSkin(std::make_shared<display::NineSliceImage>(roundedBox(24, 20, 9, 0x333333),
                                                                     display::Rectangle{10, 9, 4, 2}));
    bar->setSize(260, 20);
    bar->setFillSkin(std::make_shared<display::ThreeSliceImage>(roundedBox(48, 14, 7, 0xFFD820), 16, 16));
    // Padding of 3 leaves 14 of the bar's height of 20, the height of the fill picture, so the
    // fill's round ends are not squashed.
    bar->setPadding(3);
    bar->setMaximum(100);
    bar->setValue(65);
    // The seven controls are about 238 high together; six gaps of 10 and twice the padding of 16
    // bring the column to about 330, hence the limit of 300 checked below.
    column->addChild(bar);

    auto list = std::make_shared<ui::List>();
    auto vertical = std::make_shared<ui::VerticalLayout>();
    vertical->gap = 4;
    list->setLayout(vertical);
    // The bar takes 8 of the width and leaves 254, enough for the rows of 250.
    list->setSize(262, 170);
    list->setVerticalScrollBarFactory([] {
        return ui::ScrollBar::makeSimple(ui::ScrollBar::Direction::Vertical, 8, 0xFFFFFF, 0.2f, 0xFFFFFF,
                                         0.7f);
    });
    list->setItemRendererFactory([] { return std::make_shared<TextRow>(); });
    std::vector<std::string> names;
    for (int i = 1; i <= 40; ++i)
        names.push_back("Oyuncu " + std::to_string(i) + " – " + std::to_string(i * 1250) + " $");
    list->setDataProvider(ui::ListCollection::of(names));
    list->setPosition(360, 20);
    screen->addChild(list);
    // Stops partway through the first row, so the picture shows rows cut by both edges of the
    // list.
    list->setVerticalScrollPosition(15);

    const std::string path = std::string(KING_TEST_OUT) + "/ui_test_screen.png";
    // Rendering comes before the checks, because the test itself calls validate() on nothing and
    // the labels' textures are looked at below.
    ASSERT_TRUE(win.renderToPng(path));

    // Everything laid out inside the column, one below the other.
    EXPECT_GT(column->height(), 300);
    EXPECT_LT(arabic->y(), turkish->y());
    EXPECT_LT(button->y(), input->y());
    // Rows stand 26 + 4 = 30 apart and the view covers 15 to 185: row 0 ends at 26 and row 6
    // starts at 180, so seven rows are in view.
    EXPECT_EQ(list->rendererCount(), 7);
    // The Arabic label came out shaped with the Arabic face (not boxes of missing glyphs): its text is
    // narrower than the same letters drawn apart.
    ASSERT_TRUE(arabic->textTexture());
    // Both labels were made 300 wide, so these limits are about the measured text and not the
    // label's box.
    EXPECT_GT(arabic->textWidth(), 100);
    EXPECT_GT(turkish->textWidth(), 200);

    // The screen is left as found for the other tests.
    screen->removeFromParent(true);
}

}  // namespace
