// A test screen built with the factory from the packaged assets, saved as a PNG under the build
// folder so that people can look at it: an alert with a header, Arabic and Turkish texts, a
// button, a check box, a text input, a progress bar and a list with rows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ComponentKit.h"
#include "components/AlertWindow.h"
#include "components/BaseButton.h"
#include "components/BaseListItemRenderer.h"
#include "components/DynamicList.h"
#include "controllers/LayoutController.h"
#include "controllers/LocaleController.h"
#include "controllers/UserInterfaceFactory.h"
#include "display/SliceImage.h"
#include "tween/Manager.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/ProgressBar.h"
#include "ui/TextInput.h"

namespace {

using comptest::kit;

// Reads the Arabic table straight from the packaged file, leaving the kit's own locale as it is.
// The key has to be in the file, because at() does not supply a default.
std::string arabic(const std::string& key) {
    std::ifstream in(comptest::assetDir() + "/translations/ar.xml");
    std::stringstream ss;
    ss << in.rdbuf();
    auto table = LocaleController::parse(ss.str());
    return table.at(key);
}

class PlayerRow : public BaseListItemRenderer {
protected:
    void initialize() override {
        // The same 30 % by 5 % that ShowcaseWindow gives its list for the width and the row
        // height, so label sizes taken relative to this rectangle fit the row.
        const display::Rectangle row{0, 0, static_cast<float>(layoutCtrl->relWidth(30)),
                                     static_cast<float>(layoutCtrl->relHeight(5))};
        label_ = uiFactory->getLabel("", 60, 90, 100, &row, "MyriadBold", 0xFFD820, "left");
        label_->setX(static_cast<float>(layoutCtrl->relWidth(3, &row)));
        addChild(label_);
    }
    // The label is made empty in initialize and filled here from the row's number. Item 0 reads
    // "Oyuncu 1 · Seviye 7" and item 4 reads "Oyuncu 5 · Seviye 19". Data that is not an int
    // leaves the text unchanged.
    void commitData() override {
        if (const int* n = dataAs<int>())
            label_->setText("Oyuncu " + std::to_string(*n + 1) + " · Seviye " + std::to_string(3 * *n + 7));
    }

private:
    std::shared_ptr<ui::Label> label_;
};

class ShowcaseWindow : public AlertWindow {
public:
    // The false passed on keeps the alert from looking its text up as a key, since the Arabic text
    // is already translated.
    ShowcaseWindow(std::string arabicText, std::string turkishText)
        : AlertWindow(std::move(arabicText), false), turkish_(std::move(turkishText)) {}

    // The controls stay null until draw has run, so read them only after the window has been
    // displayed.
    std::shared_ptr<ui::Label> turkish;
    std::shared_ptr<ui::CheckBox> check;
    std::shared_ptr<ui::TextInput> input;
    std::shared_ptr<ui::ProgressBar> bar;
    std::shared_ptr<DynamicList> list;

protected:
    void draw() override {
        // The alert's own content goes in first; everything added after it follows below in the
        // order of the calls.
        AlertWindow::draw();
        turkish = uiFactory->getLabel(turkish_, 3.5, 45, 18, nullptr, "MyriadBold", 0xFFFFFF, "center", true);
        addElement(turkish);
        addSpacer(1, 2);

        // The check box and the input stand side by side because both are added before endRow.
        startRow();
        check = uiFactory->getCheckBox(6);
        check->setSelected(true);
        addElement(check);
        input = uiFactory->getTextInput("Çiğdem Şahin", 3.5, 25, 6);
        addElement(input);
        endRow();
        addSpacer(1, 2);

        bar = std::make_shared<ui::ProgressBar>();
        auto bg = uiFactory->getS9Img("xpFillBg");
        // The background's size is set before the fill copies its height. The fill gets no width
        // here; the bar's value, 65 of 0 to 100, decides how much is shown.
        bg->setWidth(static_cast<float>(layout->relWidth(30)));
        bg->setHeight(static_cast<float>(layout->relHeight(4)));
        auto fill = uiFactory->getS9Img("xpFill");
        fill->setHeight(bg->height());
        bar->setBackgroundSkin(bg);
        bar->setFillSkin(fill);
        bar->setMinimum(0);
        bar->setMaximum(100);
        bar->setValue(65);
        bar->validate();
        addElement(bar);
        addSpacer(1, 2);

        // A height of 16 % over rows of 5 % shows a little over three rows, so the 12 players need
        // scrolling and the test can ask for at least 3 renderers.
        list = std::make_shared<DynamicList>(static_cast<float>(layout->relWidth(30)),
                                             static_cast<float>(layout->relHeight(16)),
                                             static_cast<float>(layout->relHeight(5)), 0, 1);
        list->setItemRendererFactory([] { return std::make_shared<PlayerRow>(); });
        list->setVerticalScrollBarFactory(uiFactory->getDefaultScrollBarFactory());
        std::vector<int> players(12);
        for (int i = 0; i < 12; ++i) players[static_cast<std::size_t>(i)] = i;
        list->setDataProvider(ui::ListCollection::of(players));
        addElement(list);
    }

private:
    std::string turkish_;
};

TEST(Screenshot, AlertWithTheControlsFromThePackagedAssets) {
    tween::ScopedManager clock;
    const std::string ar = arabic("T_WatchAd");
    const std::string tr = kit().locale->getTranslation("T_PurchaseValidationFail");
    // A key without a text comes back as itself, so a different result shows that the lookup
    // worked.
    ASSERT_NE(tr, "T_PurchaseValidationFail") << "the Turkish table is loaded";
    auto w = std::make_shared<ShowcaseWindow>(ar, tr);
    kit().game->displayWindow(w);
    // 120 steps of 1/60 s make 2 s, long enough for the fade-in. Tweens follow the clock and the
    // display follows the stage, so both are advanced.
    for (int i = 0; i < 120; ++i) {
        clock.advance(1.0 / 60);
        kit().stage().advanceFrame(1.0 / 60);
    }
    EXPECT_FLOAT_EQ(w->alpha(), 1);
    EXPECT_EQ(w->textLabel()->text(), ar);
    ASSERT_TRUE(w->okButton());

    const auto path = std::filesystem::path(KING_TEST_OUTPUT_DIR) / "components-screen.png";
    // A picture left by an earlier run could otherwise satisfy the size check.
    std::filesystem::remove(path);
    ASSERT_TRUE(kit().window->renderToPng(path.string()));
    EXPECT_GT(std::filesystem::file_size(path), 10000u);
    // Checked after renderToPng, because the label's render count and the list's rows come from
    // drawing.
    EXPECT_GT(w->textLabel()->renderCount(), 0);
    EXPECT_GE(w->list->rendererCount(), 3) << "rows are made when the list is drawn";
    kit().clearScreen();
}

}  // namespace
