// The shop's windows on the whole app at 16:9 and on a 19.5:9 phone, in Turkish, English and
// Arabic: the coin window with two campaign bonuses, the item shop and the reward window, each
// written to <build>/screens/ and checked: the window and the coin window's chick on the screen,
// its texts inside their boxes.
#include <gtest/gtest.h>

#include <functional>

#include "ScreenApp.h"
#include "components/ItemWindow.h"
#include "components/MoneyWin.h"
#include "components/PurchaseWin.h"
#include "controllers/LocaleController.h"
#include "controllers/PurchaseController.h"
#include "di/ServiceContainer.h"
#include "display/Stage.h"
#include "ui/Label.h"

namespace screentest {
namespace {

void walk(const display::DisplayObject& obj, const std::function<void(const display::DisplayObject&)>& fn) {
    fn(obj);
    if (auto* s = dynamic_cast<const display::Sprite*>(&obj))
        for (const auto& c : s->children()) walk(*c, fn);
}

bool inside(const display::Rectangle& inner, const display::Rectangle& outer, float slack = 1) {
    return inner.x >= outer.x - slack && inner.y >= outer.y - slack &&
           inner.x + inner.width <= outer.x + outer.width + slack &&
           inner.y + inner.height <= outer.y + outer.height + slack;
}

class ShopScreens : public ::testing::TestWithParam<std::tuple<int, int>> {
protected:
    ScreenApp& a() { return app(kShapes[std::get<0>(GetParam())], std::get<1>(GetParam())); }

    void expectReads(BaseWindow& window, const std::string& what) {
        a().advance(2);
        EXPECT_FALSE(a().shoot(what).empty());
        const display::Rectangle screen = a().stageRect();
        EXPECT_TRUE(inside(window.winBackground()->getBounds(nullptr), screen))
            << what << ": window off the screen";
        walk(window, [&](const display::DisplayObject& o) {
            const auto* label = dynamic_cast<const ui::Label*>(&o);
            if (!label || label->text().empty() || !label->visible()) return;
            EXPECT_LE(label->textWidth(), label->boxWidth() + 1) << what << ": \"" << label->text() << "\"";
            EXPECT_TRUE(inside(label->getBounds(nullptr), screen)) << what << ": \"" << label->text() << "\"";
        });
        window.close();
        a().advance(1);
    }
};

TEST_P(ShopScreens, TheCoinWindowTheItemShopAndTheRewardWindowReadWell) {
    a().startInLobby();
    a().advance(1);
    auto shop = a().container->get<PurchaseController>("purchaseController");
    shop->setCoinBonus({{20, 3}, {50, 6}});
    for (const auto& [id, p] : shop->packages()) {
        p->loaded = true;
        p->localizedPrice = p->qty > 1 ? "TRY 1.299,99" : "TRY 29,99";
    }
    for (const auto& w : a().game->windows()) w->close();
    a().advance(1);

    auto coins = std::make_shared<PurchaseWin>();
    a().open(coins);
    a().advance(2);
    // The chick stands on the window's top edge, whole on the screen however tall the window is.
    auto chick = coins->getChildByName("chick");
    ASSERT_TRUE(chick);
    const display::Rectangle chickBounds = chick->getBounds(nullptr);
    EXPECT_TRUE(inside(chickBounds, a().stageRect())) << "chick at y " << chickBounds.y;
    EXPECT_NEAR(chickBounds.y + chickBounds.height, coins->winBackground()->getBounds(nullptr).y, 1);
    EXPECT_GT(chickBounds.height, 0);
    expectReads(*coins, "shop-coins");
    auto items = std::make_shared<ItemWindow>();
    a().open(items);
    expectReads(*items, "shop-items");
    auto reward = std::make_shared<MoneyWin>(90000, a().locale->getTranslation("T_PurchaseSuccess"), true);
    a().open(reward);
    expectReads(*reward, "shop-reward");
    shop->setCoinBonus({});
}

std::string name(const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
    return std::string("s") + kShapes[std::get<0>(info.param)].name + "_" +
           kLanguages[std::get<1>(info.param)];
}

// 16:9 and the 19.5:9 phone.
INSTANTIATE_TEST_SUITE_P(ShapesAndLanguages, ShopScreens,
                         ::testing::Combine(::testing::Values(0, 2), ::testing::Range(0, 3)), name);

}  // namespace
}  // namespace screentest
