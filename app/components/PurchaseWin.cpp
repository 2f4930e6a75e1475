/*
 * Builds the coin window in two steps: draw() adds a fading row for each pack the purchase
 * controller lists, and drawAfterSizing() adds the header, the chick, the close button and the
 * bottom row. The chick is placed from the background's bounds. Both bottom buttons go through
 * addClosingButton(), so each starts closing the window before its own action runs.
 */
#include "components/PurchaseWin.h"

#include <algorithm>

#include "components/BaseButton.h"
#include "components/PurchaseItem.h"
#include "controllers/AdvertiseController.h"
#include "controllers/AssetsController.h"
#include "controllers/LayoutController.h"
#include "controllers/LocaleController.h"
#include "controllers/PurchaseController.h"
#include "controllers/UserInterfaceFactory.h"
#include "di/ServiceContainer.h"
#include "display/Texture.h"
#include "events/AppEvent.h"
#include "ui/Label.h"

namespace {
constexpr double kSpacer = 2;
constexpr double kChickShown = 0.65;  // the top of the picture that shows
// Scaled along with the crop: 40 for the whole picture gives 26 for the part shown, so a change to
// kChickShown does not change the size of the bird.
constexpr double kChickHeight = 40 * kChickShown;
constexpr double kChickFrom = 45;
constexpr double kChickSlide = 0.5, kChickDelay = 0.4;
}  // namespace

PurchaseWin::PurchaseWin() : BaseWindow(std::nullopt, true) {
    // The rows reach the background's sides.
    H_MARGIN = 0;
}

void PurchaseWin::inject(di::Injector& in) {
    BaseWindow::inject(in);
    in.inject(purchaseController, "purchaseController");
}

void PurchaseWin::draw() {
    setName("purchaseWin");
    addSpacer(1, kSpacer);
    if (purchaseController) {
        double delay = 0;
        for (const auto& pack : purchaseController->getCoinPackages()) {
            auto item = std::make_shared<PurchaseItem>(pack);
            addElement(item);
            item->create();
            // Rows start 0.1 s apart and fade for 0.3 s, so they overlap: the third starts at 0.2
            // s, while the first is still fading.
            addTween(tween::from(item, ROW_FADE, {{"alpha", 0}}, {.delay = delay}));
            delay += ROW_DELAY;
            items_.push_back(std::move(item));
        }
    }
    addSpacer(1, kSpacer);
}

void PurchaseWin::drawAfterSizing() {
    drawBannerHeader(locale->getTranslation("T_PurchaseHeader"));
    drawChick();
    drawCloseBut();

    startRow();
    shopBut_ = addClosingButton("T_Shop", [](PurchaseWin& win) {
        if (win.dispatcher) win.dispatcher->dispatchEventWith(AppEvent::OPEN_ITEM_SHOP);
    });
    shopBut_->setName("shopBut");
    // Asked once, while the window is drawn. With no advert ready the button is not made and
    // watchAdButton() stays null.
    if (advertiseController && advertiseController->adForCoinsIsAvailable()) {
        watchAdBut_ = addClosingButton("T_WatchAd", [](PurchaseWin& win) {
            if (win.advertiseController) win.advertiseController->playVideoAd(nullptr, true);
        });
        watchAdBut_->setName("watchAdBut");
    }
    endRow();
}

std::shared_ptr<BaseButton> PurchaseWin::addClosingButton(const std::string& text,
                                                          std::function<void(PurchaseWin&)> then) {
    auto button = uiFactory->getButton(BUT_WIDTH, BUT_HEIGHT, locale->getTranslation(text), "blueBut");
    // The window holds the button, so a strong pointer in the button's handler would form a cycle
    // that keeps both alive.
    std::weak_ptr<display::DisplayObject> weak = weak_from_this();
    button->on(
        display::Event::TRIGGERED,
        [weak, then = std::move(then)](di::Event&) {
            auto self = weak.lock();
            if (!self) return;
            auto& win = static_cast<PurchaseWin&>(*self);
            // A second tap, or a tap on the other button while the window closes, does nothing, so
            // only one action runs.
            if (win.closeStarted()) return;
            // `self` keeps the window alive until `then` has used it, even if closing drops the
            // other references.
            win.close();
            then(win);
        },
        this);
    addElement(button);
    return button;
}

void PurchaseWin::drawChick() {
    auto full = assets->getTexture("chick");
    if (!full) return;
    auto top = display::Texture::fromTexture(
        full, {0, 0, full->width(), static_cast<float>(full->height() * kChickShown)});
    auto chick = std::make_shared<display::Image>(top);
    chick->setName("chick");
    chick->setTouchable(false);
    layout->propHeightScale(*chick, nullptr, kChickHeight);
    const display::Rectangle bg = backgroundBounds();
    // It stands on the window's top edge, whole: when a tall window leaves it less room than its
    // height below the screen's top, it is made smaller rather than cut off by the edge.
    const float room = bg.top();
    if (room <= 0) return;
    if (chick->height() > room) {
        // One factor for both scales keeps the proportions: with room 90 and a height of 120, both
        // are multiplied by 0.75.
        const float k = room / chick->height();
        chick->setScaleX(chick->scaleX() * k);
        chick->setScaleY(chick->scaleY() * k);
    }
    const float left = _container ? _container->x() : bg.left();
    chick->setPosition(left, static_cast<float>(bg.top() - chick->height()));
    // Behind the background, so it rises from behind the window's edge.
    addChildAt(chick, std::max(0, getChildIndex(_winBackground.get())));
    // The tween runs from these values to the present ones, so the final position and scale must
    // be set before it is made.
    addTween(tween::from(chick, kChickSlide, {{"y", layout->relHeight(kChickFrom)}, {"alpha", 0}},
                         {.delay = kChickDelay, .ease = tween::ease::strongOut}));
}
