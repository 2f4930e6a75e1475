// The shop's windows on the plain shop (no store): the coin window's rows, prices, Buy and the
// campaign's bonus; the item shop's designs, owned and selected per type; the reward window's
// coin flight.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ComponentKit.h"
#include "components/BaseButton.h"
#include "components/IngameItemView.h"
#include "components/ItemWindow.h"
#include "components/MoneyWin.h"
#include "components/PurchaseItem.h"
#include "components/PurchaseWin.h"
#include "controllers/LocaleController.h"
#include "controllers/PurchaseController.h"
#include "display/Image.h"
#include "display/Window.h"
#include "events/AppEvent.h"
#include "events/ParticleEvent.h"
#include "events/PurchaseEvent.h"
#include "tween/Manager.h"
#include "ui/Label.h"

namespace {

using comptest::kit;

// Made and registered in the container on the first call, then shared by every test in the
// process. Ownership, bonus and prices therefore carry over from one test to the next unless SetUp
// resets them.
PurchaseController& shop() {
    static std::shared_ptr<PurchaseController> c = [] {
        auto made = std::make_shared<PurchaseController>();
        kit().container->addService(made, "purchaseController");
        return made;
    }();
    return *c;
}

class ShopWindowTest : public ::testing::Test {
protected:
    // Puts the shared shop back to nothing bought, no campaign and no store prices, then records
    // three kinds of event in the order they are raised. Only a purchase request is stored with
    // its pack; the other two get a null one.
    void SetUp() override {
        shop().resetOwnershipAndSelection();
        shop().setCoinBonus({});
        for (const auto& [id, p] : shop().packages()) {
            p->loaded = false;
            p->localizedPrice.clear();
        }
        // The trailing this names the fixture as the owner of the handler, which is what
        // offAll(this) in TearDown goes by.
        bus()->on(
            PurchaseEvent::BUY_REQ, [this](di::Event& e) { raised.emplace_back(e.type, pack(e)); }, this);
        bus()->on(
            AppEvent::OPEN_ITEM_SHOP, [this](di::Event& e) { raised.emplace_back(e.type, nullptr); }, this);
        bus()->on(
            ParticleEvent::ANIMATE, [this](di::Event& e) { raised.emplace_back(e.type, nullptr); }, this);
    }
    void TearDown() override {
        // The bus outlives the fixture and the handlers capture it, so they have to go before the
        // fixture is destroyed.
        bus()->offAll(this);
        kit().clearScreen();
    }
    static std::shared_ptr<di::EventBus> bus() { return kit().container->eventBus(); }
    static PurchaseController::PackagePtr pack(di::Event& e) {
        // The pointer form of any_cast gives null instead of throwing when the event carries
        // something else, and such an event is recorded with a null pack.
        auto* p = std::any_cast<PurchaseController::PackagePtr>(&e.data);
        return p ? *p : nullptr;
    }
    template <class W>
    std::shared_ptr<W> show(std::shared_ptr<W> w) {
        kit().game->displayWindow(w);
        return w;
    }
    // Raises the button's event directly, without a touch on the stage. Hit testing and
    // touchable() play no part, so tests check separately whether a button is enabled.
    static void tap(const std::shared_ptr<BaseButton>& b) { b->dispatchEventWith(display::Event::TRIGGERED); }
    std::vector<std::string> types() const {
        std::vector<std::string> out;
        for (const auto& [t, p] : raised) out.push_back(t);
        return out;
    }

    tween::ScopedManager clock;
    std::vector<std::pair<std::string, PurchaseController::PackagePtr>> raised;
};

TEST_F(ShopWindowTest, WithoutAStoreTheCoinWindowListsTheSevenPacksWithoutPricesAndBuyDisabled) {
    // Set before the window is made, because the window has its advert button or lacks it from the
    // moment it is shown.
    kit().advertise->available = false;
    auto win = show(std::make_shared<PurchaseWin>());
    ASSERT_EQ(win->items().size(), 7u);
    std::vector<std::string> amounts;
    for (const auto& item : win->items()) {
        amounts.push_back(item->amountLabel()->text());
        EXPECT_EQ(item->priceLabel()->text(), "");
        // A disabled Buy button shows in two ways: it takes no touches and it is drawn at half
        // alpha.
        EXPECT_FALSE(item->buyButton()->touchable());
        EXPECT_FLOAT_EQ(item->buyButton()->alpha(), 0.5f);
        EXPECT_EQ(item->bonusBadge(), nullptr);
    }
    EXPECT_EQ(amounts,
              (std::vector<std::string>{"5000", "17500", "30000", "75000", "125000", "400000", "1250000"}))
        << "cheapest first, plain digits";
    EXPECT_EQ(win->watchAdButton(), nullptr) << "no advert is ready";

    // One tap both starts closing this window and asks for the item shop, and nothing else may be
    // recorded.
    tap(win->shopButton());
    EXPECT_TRUE(win->closeStarted());
    EXPECT_EQ(types(), std::vector<std::string>{AppEvent::OPEN_ITEM_SHOP});
}

TEST_F(ShopWindowTest, ALoadedPackShowsTheStoresPriceAndBuyAsksForThatPack) {
    kit().advertise->available = true;
    // Index 1 is the second cheapest pack and matches row 1 of the window. The pack is changed
    // before the window is built, so that its row starts with the price.
    auto pack = shop().getCoinPackages()[1];
    pack->loaded = true;
    pack->localizedPrice = "TRY 59,99";
    auto win = show(std::make_shared<PurchaseWin>());
    EXPECT_NE(win->watchAdButton(), nullptr) << "an advert is ready";
    const auto& item = win->items()[1];
    EXPECT_EQ(item->priceLabel()->text(), "TRY 59,99");
    EXPECT_TRUE(item->buyButton()->touchable());
    tap(item->buyButton());
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0].first, PurchaseEvent::BUY_REQ);
    // Compares shared pointers: the request has to carry the shop's own pack object, not an equal
    // copy.
    EXPECT_EQ(raised[0].second, pack);
    // The advert flag belongs to the shared kit and SetUp does not reset it.
    kit().advertise->available = false;
}

TEST_F(ShopWindowTest, ACampaignsBonusIsAddedToItsPackAndBadgedThere) {
    // Each case gives a campaign, the row to look at, and the amount and badge expected there. An
    // empty badge means that the row must have none.
    struct Case {
        std::vector<std::pair<std::int32_t, std::int32_t>> campaign;  // percent, pack position
        std::size_t row;
        std::string amount, badge;
    };
    // 75000 + 20 % = 90000, 1250000 + 50 % = 1875000 and 17500 + 15 % = 20125. Position 7 lies
    // past the last of the seven packs (0 to 6), so the last row keeps its 1250000.
    const std::vector<Case> cases{
        {{{20, 3}}, 3, "90000", "+20%"}, {{{50, 6}}, 6, "1875000", "+50%"},
        {{{15, 1}}, 1, "20125", "+15%"}, {{{30, 0}}, 0, "5000", ""},  // the cheapest pack never carries one
        {{{30, 7}}, 6, "1250000", ""},
    };
    for (const Case& c : cases) {
        // The bonus has to be in place before the window is built, so each case opens a window of
        // its own and clears it afterwards.
        shop().setCoinBonus(c.campaign);
        auto win = show(std::make_shared<PurchaseWin>());
        for (std::size_t i = 0; i < win->items().size(); ++i) {
            const auto& item = win->items()[i];
            // Rows outside the campaign must carry no badge, which catches a bonus that lands on
            // the wrong pack.
            if (i != c.row) {
                EXPECT_EQ(item->bonusBadge(), nullptr) << "row " << i << " of campaign at " << c.row;
                continue;
            }
            EXPECT_EQ(item->amountLabel()->text(), c.amount) << "row " << i;
            if (c.badge.empty()) {
                EXPECT_EQ(item->bonusBadge(), nullptr) << "row " << i;
            } else {
                ASSERT_NE(item->bonusBadge(), nullptr) << "row " << i;
                // Null both when the badge has no such child and when the child is not a label, so
                // the assertion covers the two.
                auto text =
                    std::dynamic_pointer_cast<ui::Label>(item->bonusBadge()->getChildByName("bonusText"));
                ASSERT_NE(text, nullptr);
                EXPECT_EQ(text->text(), c.badge);
            }
        }
        kit().clearScreen();
    }
    shop().setCoinBonus({});
}

TEST_F(ShopWindowTest, TheItemShopShowsTheFourDesignsAndSelectingOneMovesTheCheckMark) {
    auto win = show(std::make_shared<ItemWindow>());
    ASSERT_EQ(win->views().size(), 4u);
    EXPECT_EQ(win->restoreButton(), nullptr) << "the plain shop restores nothing";
    std::vector<bool> checks, prices;
    for (const auto& v : win->views()) {
        EXPECT_EQ(v->pack()->type, PurchaseController::KING_TABLE);
        checks.push_back(v->checkMark()->visible());
        prices.push_back(v->priceLabel()->visible());
    }
    EXPECT_EQ(checks, (std::vector<bool>{true, false, false, false})) << "design 1 is the default";
    EXPECT_EQ(prices, (std::vector<bool>{false, true, true, true})) << "only designs not owned show a price";
    EXPECT_EQ(win->views()[2]->priceLabel()->text(), kit().locale->getTranslation("T_Buy") + " : ")
        << "nothing after the separator while no price is known";

    // The same button buys or selects depending on ownership. Design 4 is not owned yet, so the
    // tap raises a purchase request and the check mark does not wait for it here.
    tap(win->views()[3]->button());
    ASSERT_EQ(raised.size(), 1u) << "a design not owned is bought";
    EXPECT_EQ(raised[0].first, PurchaseEvent::BUY_REQ);
    EXPECT_EQ(raised[0].second, win->views()[3]->pack());

    // Bought: the store's reply marks it owned and selected; every open view follows.
    std::vector<std::string> bought{win->views()[3]->pack()->androidId};
    // Stands in for the store's reply by passing the pack's id to the shop. The open window has to
    // update its check marks and price labels without being built again.
    shop().updateItems(&bought, true);
    EXPECT_TRUE(win->views()[3]->checkMark()->visible());
    EXPECT_FALSE(win->views()[3]->priceLabel()->visible());
    EXPECT_FALSE(win->views()[0]->checkMark()->visible());
    // Design numbers start at 1 while views() starts at 0, so view 3 is design 4.
    EXPECT_EQ(shop().getSelectedItemOfType(PurchaseController::KING_TABLE), 4);

    // An owned design is selected again by a tap: the controller answers the request.
    tap(win->views()[0]->button());
    EXPECT_TRUE(win->views()[0]->checkMark()->visible());
    EXPECT_FALSE(win->views()[3]->checkMark()->visible());
    EXPECT_EQ(shop().getSelectedItemOfType(PurchaseController::KING_TABLE), 1);
    EXPECT_EQ(raised.size(), 1u) << "selecting buys nothing";
}

TEST_F(ShopWindowTest, TheRewardWindowSendsCoinsFlyingOnlyWhenAskedToAndOnce) {
    for (bool animation : {true, false}) {
        // Both rounds share one fixture, so the record of the first is dropped before the second
        // is counted.
        raised.clear();
        auto win = show(std::make_shared<MoneyWin>(6000, "Funds added", animation));
        EXPECT_EQ(win->getChildByName("closeBut"), nullptr) << "no close button unless asked for";
        tap(win->okButton());
        // The tap on OK has already started the closing; a second close must not send the coins
        // again. With animation on the count stays at 1, with it off at 0.
        win->close();
        EXPECT_TRUE(win->closeStarted());
        EXPECT_EQ(raised.size(), animation ? 1u : 0u) << "animation " << animation;
        kit().clearScreen();
    }
    // The fourth argument asks for the close button; the windows above leave it at its default and
    // have none.
    auto withClose = show(std::make_shared<MoneyWin>(10, "x", false, true));
    EXPECT_NE(withClose->getChildByName("closeBut"), nullptr);
}

// Saved under the build folder for people to look at: the coin window with a bonus, the item
// shop and the reward window, each after its fade-in.
TEST_F(ShopWindowTest, ScreenshotsOfTheShopsWindows) {
    // Two campaigns at once, on packs 3 and 6, and a price on every package, so that the picture
    // shows badges and enabled Buy buttons together.
    shop().setCoinBonus({{20, 3}, {50, 6}});
    for (const auto& [id, p] : shop().packages()) {
        p->loaded = true;
        p->localizedPrice = "TRY 29,99";
    }
    // Holds functions rather than windows, so each window is built only when its turn comes, after
    // the one before has been cleared.
    const std::vector<std::pair<std::string, std::function<std::shared_ptr<BaseWindow>()>>> windows{
        {"shop-coins.png", [] { return std::make_shared<PurchaseWin>(); }},
        {"shop-items.png", [] { return std::make_shared<ItemWindow>(); }},
        {"shop-reward.png", [] { return std::make_shared<MoneyWin>(90000, "Funds added", true); }},
    };
    for (const auto& [file, make] : windows) {
        auto win = show(make());
        // 90 steps of 1/60 s make 1.5 s, enough to end the fade-in before the picture is taken.
        for (int i = 0; i < 90; ++i) {
            clock.advance(1.0 / 60);
            kit().stage().advanceFrame(1.0 / 60);
        }
        const auto path = std::filesystem::path(KING_TEST_OUTPUT_DIR) / file;
        ASSERT_TRUE(kit().window->renderToPng(path.string())) << file;
        kit().clearScreen();
    }
    shop().setCoinBonus({});
}

}  // namespace
