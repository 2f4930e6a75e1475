/*
 * Checks the sizes, fonts, skins, nine-slice grids and cursor behaviour of the widgets the factory
 * builds. Sizes go in as percentages of the 1280 x 720 window, or of a rectangle that is passed,
 * and come out rounded to whole units. Most cases only measure a widget that is never put on the
 * stage; the pointer test adds its widgets to the shared screen and feeds mouse events through the
 * frame loop, so it clears the screen before and after.
 */
#include <gtest/gtest.h>

#include "ComponentKit.h"
#include "components/BaseButton.h"
#include "controllers/AssetsController.h"
#include "controllers/LayoutController.h"
#include "controllers/UserInterfaceFactory.h"
#include "display/Image.h"
#include "display/SliceImage.h"
#include "runtime/InputPump.h"
#include "ui/Button.h"
#include "ui/HandCursor.h"
#include "ui/ScrollBar.h"
#include "ui/TextInput.h"

namespace {

using comptest::kit;

// A 256 x 100 picture added to the main store, so the sizes do not depend on the packaged art.
std::string skin256x100() {
    // A function-local static runs the lambda on the first call only, so the texture is added once
    // however many tests ask for it.
    static const std::string id = [] {
        // Four bytes per pixel, all 0xFF: an opaque white picture.
        std::vector<std::uint8_t> pixels(256 * 100 * 4, 0xFF);
        kit().assets->assetManager()->addTexture("testSkin256",
                                                 display::Texture::fromPixels(256, 100, pixels.data()));
        return std::string("testSkin256");
    }();
    return id;
}

TEST(Factory, LabelIsSizedInLayoutUnitsAndCentredVertically) {
    // Width 35 % of 1280 = 448, height 20 % of 720 = 144, text 4 % of 720 = 28.8, rounded to 29.
    // The vertical centring is then (144 - 29) / 2 = 57.5.
    auto label = kit().factory->getLabel("x", 4, 35, 20);
    EXPECT_FLOAT_EQ(label->boxWidth(), 448);
    EXPECT_FLOAT_EQ(label->boxHeight(), 144);
    EXPECT_FLOAT_EQ(label->format().size, 29);
    EXPECT_FLOAT_EQ(label->baselineShift(), 57.5f);
    EXPECT_FALSE(label->touchable());
    EXPECT_EQ(label->format().font, "MyriadBoldCond");
    EXPECT_EQ(label->format().color, 0xFFFFFFu);
}

TEST(Factory, ButtonSkinKeepsItsAspectInTheBoxUnlessTold) {
    // The box is 18 % x 9 % of the window: 230.4 x 64.8, rounded to 230 x 65. With the aspect
    // kept, the 2.56 : 1 skin is bound by the height, and 64.8 x 2.56 = 165.9 gives 166.
    struct Case {
        bool keepAspect;
        float width, height;
    } cases[] = {{true, 166, 65}, {false, 230, 65}};
    for (const auto& c : cases) {
        auto but = kit().factory->getButton(18, 9, std::string("OK"), skin256x100(), nullptr, nullptr,
                                            "MyriadBold", 0xFFFFFF, c.keepAspect);
        EXPECT_FLOAT_EQ(but->width(), c.width) << c.keepAspect;
        EXPECT_FLOAT_EQ(but->height(), c.height) << c.keepAspect;
        ASSERT_TRUE(but->labelTF()) << c.keepAspect;
        // 80 % x 66 % of the button at 10 % and 17 %, text 0.6 x 66 % of its height.
        const display::Rectangle butRect{0, 0, c.width, c.height};
        // The label is measured against the button's final size, not the box asked for: with the
        // aspect kept its width is 80 % of 166, not of 230.
        const auto& lay = *kit().layout;
        EXPECT_FLOAT_EQ(but->labelTF()->boxWidth(), lay.relWidth(80, &butRect));
        EXPECT_FLOAT_EQ(but->labelTF()->boxHeight(), lay.relHeight(66, &butRect));
        EXPECT_FLOAT_EQ(but->labelTF()->x(), lay.relX(10, &butRect));
        EXPECT_FLOAT_EQ(but->labelTF()->y(), lay.relY(17, &butRect));
        EXPECT_FLOAT_EQ(but->labelTF()->format().size, lay.relHeight(39.6, &butRect));
        EXPECT_EQ(but->labelTF()->format().font, "MyriadBold");
        EXPECT_EQ(but->clickSoundId, "click");
        EXPECT_TRUE(but->audio);
        EXPECT_TRUE(but->useHandCursor());
    }
}

TEST(Factory, NineSliceButtonIsStretchedAndSilent) {
    auto but = kit().factory->getS9But(std::string(""), 18, 9);
    // The nine-slice skin fills the whole box, with no aspect to keep.
    EXPECT_FLOAT_EQ(but->width(), 230);
    EXPECT_FLOAT_EQ(but->height(), 65);
    ASSERT_TRUE(but->labelTF()) << "an empty text still gets a label";
    EXPECT_EQ(but->labelTF()->text(), "");
    EXPECT_FALSE(but->audio);
    EXPECT_FALSE(but->useHandCursor());
    // Only a missing text leaves the label out; an empty string does not.
    EXPECT_FALSE(kit().factory->getS9But(std::nullopt, 18, 9)->labelTF());
}

TEST(Factory, TextInputMarginIsOfTheScreenWhateverTheRectangle) {
    // A rectangle of half the height tells the two references apart: a margin taken from it would
    // be 1.3 % of 360 = 4.68. Height and text size do follow it, 20 % and 10 % of 360 being 72 and
    // 36.
    const display::Rectangle half{0, 0, 1280, 360};
    auto input = kit().factory->getTextInput("abc", 10, 50, 20, &half);
    EXPECT_FLOAT_EQ(input->paddingTop(), 9);  // 1.3 % of 720 = 9.36
    EXPECT_FLOAT_EQ(input->paddingLeft(), 9);
    EXPECT_FLOAT_EQ(input->width(), 640);
    EXPECT_FLOAT_EQ(input->height(), 72);
    EXPECT_FLOAT_EQ(input->textFormat().size, 36);
    EXPECT_EQ(input->textFormat().font, "Helvetica");
    EXPECT_EQ(input->text(), "abc");
}

TEST(Factory, NineSliceGridsComeFromTheTable) {
    struct Case {
        const char* id;
        display::Rectangle grid;
    } cases[] = {{"greenBut", {34, 25, 160, 10}},      {"blueBut", {34, 25, 160, 10}},
                 {"winBg", {44, 36, 447, 252}},        {"winBgBlackTrans", {28, 28, 419, 247}},
                 {"textInputBgWhite", {9, 8, 41, 33}}, {"xpFill", {20, 0, 4, 40}},
                 {"speechBubble", {28, 30, 18, 5}},    {"blackButBg", {11, 12, 46, 40}}};
    for (const auto& c : cases) {
        auto grid = UserInterfaceFactory::getScale9Rect(c.id);
        ASSERT_TRUE(grid) << c.id;
        EXPECT_EQ(*grid, c.grid) << c.id;
        // The image the factory builds must carry the same grid as the static lookup returns.
        EXPECT_EQ(kit().factory->getS9Img(c.id)->grid(), c.grid) << c.id;
    }
    // An id that is not in the table gives an empty optional, not a default grid.
    EXPECT_FALSE(UserInterfaceFactory::getScale9Rect("coin"));
}

TEST(Factory, MissingSkinDrawsTheEmptyTexture) {
    auto but = kit().factory->getButton(18, 9, std::nullopt, "noSuchSkin");
    auto* skin = dynamic_cast<display::Image*>(but->defaultSkin().get());
    // The next line dereferences the cast result, so a skin of another type has to stop the test
    // here.
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->texture(), kit().assets->getTexture(AssetsController::EMPTY_TEXTURE));
}

TEST(Factory, ToggleAndCheckBoxAreScaledToTheHeight) {
    auto check = kit().factory->getCheckBox(5);
    EXPECT_FLOAT_EQ(check->height(), 36);
    EXPECT_TRUE(check->selectedSkin());
    // The first call returns a factory function and the second pair of brackets builds the bar.
    auto bar = kit().factory->getDefaultScrollBarFactory()();
    EXPECT_FLOAT_EQ(bar->thickness(), 32);
}

// A mouse pointer moved through SDL's queue and the frame loop: the hand shows over the factory's
// buttons, check boxes and the scroll thumb, and not over a nine-slice button or the scroll track.
TEST(Factory, ThePointerShowsTheHandOverButtonsTogglesAndTheScrollThumbOnly) {
    kit().clearScreen();
    auto& f = *kit().factory;
    auto button = f.getButton(18, 9, std::string("OK"));
    auto nine = f.getS9But(std::string("Profile"), 18, 9, "blackButBg");
    auto check = f.getCheckBox(8, nullptr);
    auto bar = f.getDefaultScrollBarFactory()();
    bar->setSize(bar->thickness(), 400);
    bar->setRange(0, 300, 100);
    // Lays the bar out now from the size and range set above, because its thumb is taken for the
    // table below before any frame has run.
    bar->validate();
    button->setPosition(40, 40);
    nine->setPosition(40, 200);
    check->setPosition(40, 360);
    bar->setPosition(1000, 100);
    for (const auto& obj : std::vector<display::DisplayObjectPtr>{button, nine, check, bar})
        kit().screen->addChild(obj);

    runtime::FrameLoop loop;
    runtime::InputPump pump(loop);
    // The queued event reaches the window only when the loop steps, so a cursor read before the
    // step would still be the old one.
    pump.add([](const SDL_Event& e) { return kit().window->handleEvent(e); });
    auto pointAt = [&](const display::DisplayObject& obj, float dy = 0) {
        const auto b = obj.getBounds(nullptr);
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = static_cast<Sint32>(b.x + b.width / 2);
        // Aims at most 4 units below the top edge, so that dy counts from the top: for the track
        // that is 100 + 4 + 380 = 484, inside the bar's 100 to 500 and below the thumb.
        e.motion.y = static_cast<Sint32>(b.y + std::min(b.height / 2, 4.0f) + dy);
        // SDL copies the event into its queue, so the local variable may go out of scope.
        SDL_PushEvent(&e);
        loop.step(1.0 / 60);
        return ui::shownCursor();
    };
    struct Case {
        const char* over;
        const display::DisplayObject* obj;
        float dy;
        ui::Cursor cursor;
    } cases[] = {
        {"button", button.get(), 0, ui::Cursor::Hand},
        {"nine-slice button", nine.get(), 0, ui::Cursor::Arrow},
        {"check box", check.get(), 0, ui::Cursor::Hand},
        {"the screen", kit().screen.get(), 700, ui::Cursor::Arrow},
        {"scroll thumb", bar->thumb().get(), 0, ui::Cursor::Hand},
        {"scroll track below the thumb", bar.get(), 380, ui::Cursor::Arrow},
    };
    // The order of the cases matters: hand and arrow alternate, so each step has to change the
    // cursor and a stale one fails.
    for (const Case& c : cases) EXPECT_EQ(pointAt(*c.obj, c.dy), c.cursor) << c.over;
    kit().clearScreen();
    EXPECT_EQ(ui::shownCursor(), ui::Cursor::Arrow);
}

}  // namespace
