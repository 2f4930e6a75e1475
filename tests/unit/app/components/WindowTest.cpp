/*
 * Tests how windows lay out their rows, size their background, fade and close, with a game
 * controller that really displays and hides them. Small window subclasses supply content of known
 * size: what they add in draw is there when the background is first sized, and what they add in
 * drawAfterSizing has to make it grow. Showing a window builds it, so options are set before and
 * its parts are measured after. Fades run on the fixture's tween clock, and events are recorded in
 * the order they are raised.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ComponentKit.h"
#include "components/AlertWindow.h"
#include "components/BaseButton.h"
#include "constants/C_Duration.h"
#include "controllers/LayoutController.h"
#include "display/Image.h"
#include "display/Quad.h"
#include "tween/Manager.h"
#include "ui/Label.h"

namespace {

using comptest::kit;

// One row of four quads with a money row beneath, its pieces public so that a test can measure
// them. The pointers are null until the window has been shown.
class RowsWindow : public BaseWindow {
public:
    std::shared_ptr<display::Quad> a, b, c, d;
    std::shared_ptr<BaseButton> closeBut, lateButton;
    // Read while the window is being shown, so it has to be set before that. When false, closeBut
    // and lateButton stay null.
    bool withAfterSizing = true;

protected:
    void draw() override {
        startRow();
        a = std::make_shared<display::Quad>(100, 40);
        b = std::make_shared<display::Quad>(50, 40);
        c = std::make_shared<display::Quad>(20, 20);
        // Set before the quad is added: with automatic x off the row leaves it at 7.
        c->setX(7);
        d = std::make_shared<display::Quad>(10, 10);
        addElement(a);
        addElement(b);
        addElement(c, false);
        // Its own step of 5 % replaces the default 2 %. The quad c lies within the first 27 units
        // and does not widen the row, so d starts 64 units after the end of b.
        addElement(d, true, 5);
        endRow();
        addMoneyRewardRow(1500);
    }
    void drawAfterSizing() override {
        if (!withAfterSizing) return;
        closeBut = drawCloseBut();
        lateButton = addButton("T_OK");
    }
};

class WindowTest : public ::testing::Test {
protected:
    void TearDown() override { kit().clearScreen(); }
    // Returns the window with its own type, so a test can show it and reach the subclass's members
    // in one expression.
    template <class W>
    std::shared_ptr<W> show(std::shared_ptr<W> w) {
        kit().game->displayWindow(w);
        return w;
    }
    void record(const std::shared_ptr<BaseWindow>& w) {
        // The handlers append to the fixture's list, so one comparison checks the order, the
        // number and the absence of events together.
        for (const char* type :
             {BaseWindow::CLOSE_PRESSED, BaseWindow::CLOSING_STARTED, BaseWindow::FADEOUT_COMPLETE})
            w->on(type, [this](di::Event& e) { events.push_back(e.type); });
    }
    tween::ScopedManager clock;
    std::vector<std::string> events;
};

TEST_F(WindowTest, RowsAreLaidOutInACentredColumnOnABackgroundSizedAroundIt) {
    auto rows = std::make_shared<RowsWindow>();
    // Without the late buttons the background is exactly the content plus its margins.
    rows->withAfterSizing = false;
    auto w = show(rows);
    const auto& lay = *kit().layout;
    // In an open row each element follows the row's width plus the step.
    EXPECT_FLOAT_EQ(w->b->x(), 100 + lay.relWidth(2));
    EXPECT_FLOAT_EQ(w->c->x(), 7) << "autoX off keeps the caller's x";
    EXPECT_FLOAT_EQ(w->d->x(), w->b->x() + 50 + lay.relWidth(5));

    auto column = w->container();
    const display::Rectangle col = column->getBounds(w.get());
    const display::Rectangle bg = w->winBackground()->getBounds(w.get());
    // Twice the side margin of 77, which is 6 % of 1280 = 76.8 rounded; the height below likewise
    // holds 44 above and 44 beneath.
    EXPECT_FLOAT_EQ(bg.width - col.width, 154);
    EXPECT_FLOAT_EQ(bg.height - col.height, 88);
    EXPECT_FLOAT_EQ(col.x - bg.x, 77);
    EXPECT_FLOAT_EQ(col.y - bg.y, 44);
    EXPECT_NEAR(col.x + col.width / 2, 640, 0.5);
    EXPECT_NEAR(col.y + col.height / 2, 360, 0.5);
}

TEST_F(WindowTest, MoneyRowPutsTheCoinOnTheCentreLineAndTheAmountPlainly) {
    auto w = show(std::make_shared<RowsWindow>());
    ASSERT_TRUE(w->moneyIcon());
    auto* amount = dynamic_cast<ui::Label*>(w->findByName("moneyAmount"));
    ASSERT_NE(amount, nullptr);
    EXPECT_EQ(amount->text(), "1500");
    EXPECT_EQ(amount->format().align, ui::Align::Left);
    const display::Rectangle coin = w->moneyIcon()->getBounds(w.get());
    // The coin ends at the middle of the 1280 wide stage and the amount starts half a percent of
    // the width to its right, so a longer amount grows rightwards without moving the coin.
    EXPECT_NEAR(coin.right(), 640, 1.0);
    EXPECT_FLOAT_EQ(coin.height, 36);
    const display::Rectangle text = amount->getBounds(w.get());
    EXPECT_NEAR(text.x - coin.right(), kit().layout->relWidth(0.5), 0.01);
}

TEST_F(WindowTest, ButtonAddedAfterSizingGoesBelowTheLastRowAndTheBackgroundGrowsAroundIt) {
    auto w = show(std::make_shared<RowsWindow>());
    const display::Rectangle bg = w->winBackground()->getBounds(w.get());
    // Carries out any pending layout of the column before the positions of the button and the row
    // above it are compared.
    w->container()->validate();
    const display::Rectangle but = w->lateButton->getBounds(w.get());
    const auto& items = w->container()->children();
    ASSERT_GE(items.size(), 2u);
    // The late button is the last item, so the row above it is the second from the end; hence the
    // check for at least two.
    const display::Rectangle lastRow = items[items.size() - 2]->getBounds(w.get());
    EXPECT_NEAR(but.y, lastRow.bottom(), 0.5);
    // The background keeps the button inside with the margin it keeps above the content (44).
    EXPECT_NEAR(bg.bottom(), but.bottom() + 44, 0.5);
    EXPECT_NEAR(w->container()->getBounds(w.get()).y - bg.y, 44, 0.5);
}

// A window whose buttons, added after sizing, make a row wider than its content.
class WideButtonsWindow : public BaseWindow {
protected:
    // Content of only 10 x 10, so the row of three buttons added later decides the width.
    void draw() override { addSpacer(10, 10); }
    void drawAfterSizing() override {
        header = drawHeader("diceWindowHeader", 12, 50, 0, std::string("Title"));
        startRow();
        for (int i = 0; i < 3; ++i) addButton("T_OK");
        endRow();
    }

public:
    std::shared_ptr<display::Image> header;
};

TEST_F(WindowTest, ARowOfButtonsWiderThanTheContentWidensTheBackgroundAboutItsCentre) {
    auto w = show(std::make_shared<WideButtonsWindow>());
    const display::Rectangle bg = w->winBackground()->getBounds(w.get());
    // The background has to grow equally to both sides; growing to the right alone would move its
    // centre off 640.
    EXPECT_NEAR(bg.x + bg.width / 2, 640, 1);
    const auto& items = w->container()->children();
    ASSERT_FALSE(items.empty());
    const display::Rectangle row = items.back()->getBounds(w.get());
    EXPECT_NEAR(row.x - bg.x, 77, 1) << "the side margin (6 % of the width)";
    EXPECT_NEAR(bg.right() - row.right(), 77, 1);
    EXPECT_NEAR(bg.bottom() - row.bottom(), 44, 1);
    // The header decorates: its picture and its label let touches through to what lies under.
    ASSERT_TRUE(w->header);
    EXPECT_FALSE(w->header->touchable());
    auto* label = w->findByName("headerLabel");
    ASSERT_TRUE(label);
    EXPECT_FALSE(label->touchable());
}

TEST_F(WindowTest, CloseFadesOutAfterADelayAndHandsTheWindowBack) {
    auto w = show(std::make_shared<RowsWindow>());
    record(w);
    int bubbled = 0;
    auto token =
        kit().game->getWindowsLayer()->on(BaseWindow::FADEOUT_COMPLETE, [&](di::Event&) { ++bubbled; });
    // Lets the fade-in finish first, so that any later change of alpha comes from closing.
    clock.advance(0.25);
    EXPECT_FLOAT_EQ(w->alpha(), 1) << "faded in";

    w->close();
    w->close();  // already closing: nothing more
    EXPECT_EQ(events, (std::vector<std::string>{"CLOSING_STARTED"}));
    EXPECT_FALSE(w->touchable());
    clock.advance(0.1);
    EXPECT_FLOAT_EQ(w->alpha(), 1) << "the fade waits 0.1 s";
    // Closing takes 0.1 s of delay and 0.25 s of fade. At 0.1 + 0.24 = 0.34 s the window is still
    // on its layer, and the last 0.01 s completes it.
    clock.advance(0.24);
    EXPECT_EQ(events.size(), 1u);
    EXPECT_TRUE(w->parent());
    clock.advance(0.01);
    EXPECT_EQ(events, (std::vector<std::string>{"CLOSING_STARTED", "FADEOUT_COMPLETE"}));
    EXPECT_EQ(bubbled, 1) << "the fade-out's end bubbles";
    EXPECT_FALSE(w->parent()) << "hidden by the game controller";
    EXPECT_TRUE(w->destroyed());
    clock.advance(1);
    EXPECT_EQ(bubbled, 1);
    // The layer belongs to the shared kit and outlives this test, while the handler refers to a
    // local variable, so it has to be taken off before returning.
    kit().game->getWindowsLayer()->off(token);
}

// Windows and the stack share the fade times: a window fades in over WIN_FADEIN, the modal window
// beneath a new one fades out over WIN_FADEOUT, and in again over WIN_FADEIN when the new one goes.
TEST_F(WindowTest, WindowsAndTheStackFadeByTheSharedTimes) {
    auto below = show(std::make_shared<RowsWindow>());
    // Each fade is checked 0.01 s before its end and again at its end, so a time that is too short
    // or too long both fail.
    clock.advance(C_Duration::WIN_FADEIN - 0.01);
    EXPECT_LT(below->alpha(), 1);
    clock.advance(0.01);
    EXPECT_FLOAT_EQ(below->alpha(), 1);
    auto above = show(std::make_shared<RowsWindow>());
    clock.advance(C_Duration::WIN_FADEOUT - 0.01);
    EXPECT_GT(below->alpha(), 0);
    EXPECT_TRUE(below->visible());
    clock.advance(0.01);
    EXPECT_FALSE(below->visible()) << "faded out beneath the new window";
    above->close();
    clock.advance(C_Duration::WIN_FADEIN - 0.01);
    EXPECT_LT(below->alpha(), 1);
    EXPECT_TRUE(below->visible());
    clock.advance(0.01);
    EXPECT_FLOAT_EQ(below->alpha(), 1);
    // The window is closed and its fade run out here, because the clock that drives it ends with
    // the test.
    kit().game->closeAllWindows();
    clock.advance(1);
}

TEST_F(WindowTest, CloseButtonRaisesClosePressedThenCloses) {
    auto w = show(std::make_shared<RowsWindow>());
    record(w);
    clock.advance(1.5);  // the button has grown
    // Scaling leaves the pivot in place, so this point is the button's anchor whatever size it has
    // grown to.
    const display::Point centre = w->closeBut->localToGlobal({w->closeBut->pivotX(), w->closeBut->pivotY()});
    const display::Rectangle bg = w->winBackground()->getBounds(nullptr);
    // The corner piece of "winBgBlackTrans" is 28 x 28.
    EXPECT_NEAR(centre.x, bg.right() - 0.23 * 28, 0.5);
    EXPECT_NEAR(centre.y, bg.top() + 0.27 * 28, 0.5);
    kit().stage().touchProcessor().tap(centre.x, centre.y);
    clock.advance(0.35);
    EXPECT_EQ(events, (std::vector<std::string>{"CLOSE_PRESSED", "CLOSING_STARTED"}));
}

TEST_F(WindowTest, HidingAClosingWindowEndsItOnce) {
    auto w = show(std::make_shared<RowsWindow>());
    record(w);
    w->close();
    int bubbled = 0;
    auto token =
        kit().game->getWindowsLayer()->on(BaseWindow::FADEOUT_COMPLETE, [&](di::Event&) { ++bubbled; });
    // Hiding does not wait for the 0.35 s that closing takes: the window is already destroyed when
    // the call returns.
    kit().game->hideWindow(w);
    EXPECT_TRUE(w->destroyed());
    EXPECT_EQ(bubbled, 0) << "taken off the layer before its fade completed";
    // Time runs on while the listener is still attached, so anything left of the fade happens
    // before the counter goes out of scope.
    clock.advance(1);
    kit().game->getWindowsLayer()->off(token);
}

TEST_F(WindowTest, AlertTextHeightAndWrapFollowTheRowCount) {
    // A single row gets a fixed height of 144 without wrapping; the row formula would give it only
    // 4 % x 1.2 of 720, about 35. Several rows use the formula and wrap.
    struct Case {
        int rows;
        float height;
        bool wrap;
    } cases[] = {{1, 144, false}, {3, 104, true}};  // 3 x 4 % x 1.2 = 14.4 % of 720 = 103.68
    for (const auto& c : cases) {
        auto w = show(std::make_shared<AlertWindow>("T_NoSuchKey", true, "T_OK", true, c.rows));
        ASSERT_TRUE(w->textLabel());
        EXPECT_FLOAT_EQ(w->textLabel()->boxHeight(), c.height) << c.rows;
        EXPECT_FLOAT_EQ(w->textLabel()->boxWidth(), 448) << c.rows;
        EXPECT_EQ(w->textLabel()->wordWrap(), c.wrap) << c.rows;
        EXPECT_EQ(w->textLabel()->text(), "T_NoSuchKey") << "a key without a text shows as itself";
        ASSERT_TRUE(w->okButton());
        // The button's key has a translation, unlike the text's key above.
        EXPECT_EQ(w->okButton()->labelTF()->text(), "Tamam");
        EXPECT_TRUE(w->findByName("header"));
        EXPECT_TRUE(w->findByName("horSeparator"));
        EXPECT_TRUE(w->modal());
        EXPECT_TRUE(w->findByName("shade"));
    }
}

TEST_F(WindowTest, AlertWithoutItsButtonOrTranslation) {
    // The first flag says whether the text is a key to translate, the last one says the same for
    // the button. Here "T_OK" is shown literally; below it is translated while "Go" stays as
    // written.
    auto w = std::make_shared<AlertWindow>("T_OK", false, "Go", false);
    // Has to be set before the window is shown, since that is when its content is built.
    w->addOKBut = false;
    show(w);
    EXPECT_EQ(w->textLabel()->text(), "T_OK");
    EXPECT_FALSE(w->okButton());
    EXPECT_FALSE(w->findByName("okBut"));

    auto v = show(std::make_shared<AlertWindow>("T_OK", true, "Go", false));
    EXPECT_EQ(v->textLabel()->text(), "Tamam");
    EXPECT_EQ(v->okButton()->labelTF()->text(), "Go");
}

}  // namespace
