// One coin pack of the coin window: the coins with the campaign's bonus, the store's price and a
// Buy button that asks the shop to buy the pack. Buy waits for the store's details.
#pragma once

#include <memory>

#include "components/BaseComponent.h"
#include "data/PurchasePackage.h"

class BaseButton;
namespace display {
class Image;
}

class PurchaseItem : public BaseComponent {
public:
    // The row's size, percent of the screen's width and height.
    static constexpr double BG_WIDTH = 60;
    static constexpr double BG_HEIGHT = 9;

    explicit PurchaseItem(std::shared_ptr<PurchasePackage> pack);

    void create() override;

    const std::shared_ptr<PurchasePackage>& pack() const { return pack_; }
    // The coins the player gets: the pack with its bonus, rounded.
    static std::int64_t amountWithBonus(const PurchasePackage& pack);

    const std::shared_ptr<BaseButton>& buyButton() const { return buyBut_; }
    const std::shared_ptr<ui::Label>& amountLabel() const { return amount_; }
    const std::shared_ptr<ui::Label>& priceLabel() const { return price_; }
    // The "+20%" badge; none without a bonus.
    const std::shared_ptr<display::Sprite>& bonusBadge() const { return badge_; }

private:
    std::shared_ptr<PurchasePackage> pack_;
    std::shared_ptr<BaseButton> buyBut_;
    std::shared_ptr<ui::Label> amount_;
    std::shared_ptr<ui::Label> price_;
    std::shared_ptr<display::Sprite> badge_;
};
