// One design of the item shop: its icon, a check mark while it is the selected design and its
// price while the player does not own it. A tap selects an owned design or buys one not owned.
// It follows the shop's changes while it exists, so every open view shows a purchase at once.
#pragma once

#include <memory>

#include "components/BaseComponent.h"
#include "data/PurchasePackage.h"

class BaseButton;
class PurchaseController;
namespace display {
class Image;
}

class IngameItemView : public BaseComponent {
public:
    // The view's size, percent of the screen's width and height.
    static constexpr double VIEW_WIDTH = 15;
    static constexpr double VIEW_HEIGHT = 24;

    explicit IngameItemView(std::shared_ptr<PurchasePackage> pack);

    void inject(di::Injector& in) override;
    void create() override;

    std::shared_ptr<PurchaseController> purchaseController;

    const std::shared_ptr<PurchasePackage>& pack() const { return pack_; }
    const std::shared_ptr<BaseButton>& button() const { return button_; }
    const std::shared_ptr<display::Image>& checkMark() const { return checkMark_; }
    const std::shared_ptr<ui::Label>& priceLabel() const { return price_; }

private:
    void update();

    std::shared_ptr<PurchasePackage> pack_;
    std::shared_ptr<BaseButton> button_;
    std::shared_ptr<display::Image> checkMark_;
    std::shared_ptr<ui::Label> price_;
};
