// The table screen shows the table design selected in the shop, at once when it is selected while
// the table is open, and the default design when none is.
#include <gtest/gtest.h>

#include "TableKit.h"
#include "controllers/AssetsController.h"
#include "controllers/PurchaseController.h"
#include "display/Image.h"
#include "events/AppEvent.h"
#include "king/views/KingView.h"

namespace tabletest {
namespace {

class TableDesign : public TableTest {
protected:
    PurchaseController& shop() { return *app().container->get<PurchaseController>("purchaseController"); }
    void select(std::int32_t design) {
        for (const auto& [id, p] : shop().packages()) {
            if (p->type != PurchaseController::KING_TABLE || p->ingameId != design) continue;
            AppEvent e(AppEvent::ITEM_REQUESTED, p);
            app().bus->dispatchEvent(e);
        }
    }
    display::TexturePtr shown() {
        auto* picture = dynamic_cast<display::Image*>(app().root->findByName("tablePicture"));
        return picture ? picture->texture() : nullptr;
    }
    display::TexturePtr design(std::int32_t n) {
        return app().container->get<AssetsController>()->getTexture("table_" + std::to_string(n));
    }
};

TEST_F(TableDesign, TheTableShowsTheSelectedDesignAndFollowsANewSelection) {
    select(1);
    join();
    ASSERT_NE(shown(), nullptr);
    EXPECT_EQ(shown(), design(1)) << "the default design";
    app().advance(0.5);

    select(3);
    EXPECT_EQ(shown(), design(3)) << "selected while the table is open";
    EXPECT_NE(design(3), design(1));
    select(1);
}

}  // namespace
}  // namespace tabletest
