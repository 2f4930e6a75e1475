// The coin window: one row per coin pack, cheapest first, appearing one after another; a chick
// looks over the top edge; "T_Shop" switches to the item shop and "T_WatchAd" plays a rewarded
// advert when one is ready.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "components/BaseWindow.h"

class PurchaseController;
class PurchaseItem;

class PurchaseWin : public BaseWindow {
public:
    static constexpr double ROW_FADE = 0.3, ROW_DELAY = 0.1;

    PurchaseWin();

    void inject(di::Injector& in) override;

    std::shared_ptr<PurchaseController> purchaseController;

    const std::vector<std::shared_ptr<PurchaseItem>>& items() const { return items_; }
    const std::shared_ptr<BaseButton>& shopButton() const { return shopBut_; }
    const std::shared_ptr<BaseButton>& watchAdButton() const { return watchAdBut_; }

protected:
    void draw() override;
    void drawAfterSizing() override;

private:
    void drawChick();
    // A button of the bottom row: the window closes, then `then` runs.
    std::shared_ptr<BaseButton> addClosingButton(const std::string& text,
                                                 std::function<void(PurchaseWin&)> then);

    std::vector<std::shared_ptr<PurchaseItem>> items_;
    std::shared_ptr<BaseButton> shopBut_;
    std::shared_ptr<BaseButton> watchAdBut_;
};
