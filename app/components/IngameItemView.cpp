/*
 * Builds one shop tile from a shared purchase package and keeps its check mark and price in line
 * with that package. create() lays everything out once, and update() afterwards touches only
 * visibility and text, first at the end of create() and then on each change the purchase
 * controller reports. A tap sends a selection or a purchase request on the bus and changes nothing
 * in the tile itself.
 */
#include "components/IngameItemView.h"

#include "components/BaseButton.h"
#include "controllers/AssetsController.h"
#include "controllers/LayoutController.h"
#include "controllers/LocaleController.h"
#include "controllers/PurchaseController.h"
#include "controllers/UserInterfaceFactory.h"
#include "di/ServiceContainer.h"
#include "events/AppEvent.h"
#include "events/PurchaseEvent.h"
#include "ui/Label.h"

namespace {
constexpr double kCheckHeight = 4;
constexpr double kIconMargin = 8;  // percent of the view, around the icon in its upper half
constexpr double kPriceY = 70, kPriceHeight = 22, kPriceText = 12;  // percent of the view
constexpr std::uint32_t kYellow = 0xFFD21F;
}  // namespace

IngameItemView::IngameItemView(std::shared_ptr<PurchasePackage> pack) : pack_(std::move(pack)) {}

void IngameItemView::inject(di::Injector& in) {
    BaseComponent::inject(in);
    in.inject(purchaseController, "purchaseController");
}

void IngameItemView::create() {
    setName("itemView");
    button_ = uiFactory->getS9But(std::nullopt, VIEW_WIDTH, VIEW_HEIGHT, "blackButBg");
    button_->setName("itemBut");
    addChild(button_);
    const display::Rectangle view{0, 0, static_cast<float>(layout->relWidth(VIEW_WIDTH)),
                                  static_cast<float>(layout->relHeight(VIEW_HEIGHT))};

    // The asset name joins type and in-game id: type 2 with id 5 asks for "ItemIcon_2_5".
    auto icon =
        assets->getImage("ItemIcon_" + std::to_string(pack_->type) + "_" + std::to_string(pack_->ingameId));
    icon->setName("itemIcon");
    icon->setTouchable(false);
    const display::Rectangle upperHalf{0, 0, view.width, view.height / 2};
    layout->putInRect(*icon, {kIconMargin, kIconMargin * 2, 100 - 2 * kIconMargin, 100 - 2 * kIconMargin},
                      &upperHalf);
    // Replaces the position from putInRect() and keeps the size. In a view 200 high, an icon 60
    // high lands at (100 - 60) / 2 + 10 = 30.
    icon->setPosition((view.width - icon->width()) / 2, (upperHalf.height - icon->height()) / 2 +
                                                            static_cast<float>(layout->relHeight(5, &view)));
    addChild(icon);

    checkMark_ = assets->getImage("checkMark");
    checkMark_->setName("checkMark");
    checkMark_->setTouchable(false);
    layout->propHeightScale(*checkMark_, nullptr, kCheckHeight);
    checkMark_->setPosition(static_cast<float>(layout->relWidth(4, &view)),
                            static_cast<float>(layout->relHeight(4, &view)));
    addChild(checkMark_);

    const std::string priceText = pack_->localizedPrice;
    price_ = uiFactory->getLabel(locale->getTranslation("T_Buy") + " : " + priceText, kPriceText, 90,
                                 kPriceHeight, &view, "MyriadBold", kYellow);
    price_->setName("priceLabel");
    price_->setTouchable(false);
    fitText(*price_);
    layout->setPosition(*price_, 5, kPriceY, &view);
    addChild(price_);

    // Weak references keep the button's handler from holding the package or the bus alive; if
    // either is gone, the tap does nothing.
    std::weak_ptr<PurchasePackage> weakPack = pack_;
    std::weak_ptr<di::EventBus> bus = dispatcher;
    button_->on(
        display::Event::TRIGGERED,
        [weakPack, bus](di::Event&) {
            auto p = weakPack.lock();
            auto b = bus.lock();
            if (!p || !b) return;
            // Read at the moment of the tap, so a design bought while the tile is open is selected
            // by the next tap without a new handler.
            if (p->owned) {
                AppEvent e(AppEvent::ITEM_REQUESTED, p);
                b->dispatchEvent(e);
            } else {
                PurchaseEvent e(PurchaseEvent::BUY_REQ, p);
                b->dispatchEvent(e);
            }
        },
        this);

    if (purchaseController) {
        addMap(purchaseController, AppEvent::MODEL_UPDATED, [this](di::Event&) { update(); });
    }
    update();
}

// Uses the check mark and the label, so create() must have built them. The two states are
// independent: a design owned but not selected shows neither mark nor price.
void IngameItemView::update() {
    checkMark_->setVisible(pack_->selected);
    price_->setVisible(!pack_->owned);
    // The price the store gave since the view was built.
    price_->setText(locale->getTranslation("T_Buy") + " : " + pack_->localizedPrice);
}
