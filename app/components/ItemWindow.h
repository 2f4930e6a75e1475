// The item shop: one row of designs per item type of the zone (for King, the four table designs),
// and on the App Store a button that brings earlier purchases back.
#pragma once

#include <memory>
#include <vector>

#include "components/BaseWindow.h"

class IngameItemView;
class PurchaseController;

class ItemWindow : public BaseWindow {
public:
    ItemWindow();

    void inject(di::Injector& in) override;

    std::shared_ptr<PurchaseController> purchaseController;

    const std::vector<std::shared_ptr<IngameItemView>>& views() const { return views_; }
    const std::shared_ptr<BaseButton>& restoreButton() const { return restoreBut_; }

protected:
    void draw() override;
    void drawAfterSizing() override;

private:
    std::vector<std::shared_ptr<IngameItemView>> views_;
    std::shared_ptr<BaseButton> restoreBut_;
};
