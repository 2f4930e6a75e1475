/*
 * Builds a shop window with a row of item views for each non-coin pack type. The constructor only
 * configures the base window; the controller arrives in inject, which has to run before draw asks
 * it for the packs. The close button, banner and optional restore button are added in the separate
 * after-sizing step.
 */
#include "components/ItemWindow.h"

#include <algorithm>

#include "components/BaseButton.h"
#include "components/IngameItemView.h"
#include "controllers/LocaleController.h"
#include "controllers/PurchaseController.h"
#include "controllers/UserInterfaceFactory.h"
#include "di/ServiceContainer.h"

namespace {
constexpr double kViewGap = 0.5;  // percent of the screen width
constexpr double kSpacer = 3;
}  // namespace

ItemWindow::ItemWindow() : BaseWindow(std::nullopt, true) {}

void ItemWindow::inject(di::Injector& in) {
    BaseWindow::inject(in);
    in.inject(purchaseController, "purchaseController");
}

void ItemWindow::draw() {
    setName("itemWindow");
    addSpacer(1, kSpacer);
    // Without a controller the window keeps just its top spacer; drawAfterSizing still adds the
    // close button and banner.
    if (!purchaseController) return;
    for (auto& [type, packs] : purchaseController->getItemsByType()) {
        // Coin packs get no row here, not even an empty one.
        if (type == PurchaseController::COINS) continue;
        // The designs in the order of their tables.
        std::sort(packs.begin(), packs.end(),
                  [](const auto& a, const auto& b) { return a->ingameId < b->ingameId; });
        startRow();
        for (const auto& pack : packs) {
            auto view = std::make_shared<IngameItemView>(pack);
            addElement(view, true, kViewGap);
            view->create();
            views_.push_back(std::move(view));
        }
        endRow();
        addSpacer(1, kSpacer);
    }
}

void ItemWindow::drawAfterSizing() {
    drawCloseBut();
    drawBannerHeader(locale->getTranslation("T_Shop"));
    if (purchaseController && purchaseController->restoreAvailable()) {
        restoreBut_ =
            uiFactory->getButton(BUT_WIDTH, BUT_HEIGHT, locale->getTranslation("T_Restore"), "blueBut");
        restoreBut_->setName("restoreBut");
        // The handler holds the controller weakly, so the button doesn't keep it alive; once it is
        // gone, a press does nothing.
        std::weak_ptr<PurchaseController> shop = purchaseController;
        restoreBut_->on(
            display::Event::TRIGGERED,
            [shop](di::Event&) {
                if (auto s = shop.lock()) s->restorePurchases();
            },
            this);
        addElement(restoreBut_);
    }
}
