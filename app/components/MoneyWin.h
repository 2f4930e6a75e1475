// Coins the player has received: a text, the coins with their amount and OK. Closing it can send
// coins flying from its coin to the lobby's money counter.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "components/BaseWindow.h"

class AppModel;

class MoneyWin : public BaseWindow {
public:
    MoneyWin(std::int32_t amount, std::string text, bool animation, bool closeBut = false);

    void inject(di::Injector& in) override;
    void close() override;

    std::shared_ptr<AppModel> appModel;

    std::int32_t amount() const { return amount_; }
    const std::shared_ptr<BaseButton>& okButton() const { return okBut_; }

protected:
    void draw() override;
    void drawAfterSizing() override;

private:
    std::int32_t amount_;
    std::string text_;
    bool animation_;
    bool closeBut_;
    bool coinsSent_ = false;
    std::shared_ptr<BaseButton> okBut_;
};
