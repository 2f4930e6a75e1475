// The lobby's coin counter: counts up to a new amount with a swell and a shine, and opens the coin
// window when touched.
#pragma once

#include <cstdint>
#include <memory>

#include "components/BaseComponent.h"
#include "tween/Tween.h"

class TextEffects;
namespace ui {
class Label;
}

class MoneyPanel : public BaseComponent {
public:
    static constexpr double ANIMATION_DELAY = 1.0;
    static constexpr double COUNT_DURATION = 1.2;
    static constexpr double SWELL_SCALE = 1.4;

    explicit MoneyPanel(display::Rectangle layoutRect);

    void inject(di::Injector& in) override;
    void create() override;
    // Counts to `newMoney` from 1 s later on; a later call within that second replaces this one,
    // and the amount already set changes nothing.
    void setMoney(std::int32_t newMoney);

    std::int32_t money() const { return money_; }
    std::int32_t moneyTweenVal() const { return moneyTweenVal_; }
    bool animationPending() const { return pending_ != nullptr && pending_->active(); }
    const std::shared_ptr<ui::Label>& label() const { return label_; }
    float restScale() const { return restScale_; }

    std::shared_ptr<TextEffects> textEffects;

private:
    void animate();
    void showAmount(double value);
    void onTouch(di::Event& e);

    std::int32_t money_ = 0;
    std::int32_t moneyTweenVal_ = 0;
    float restScale_ = 1;
    std::shared_ptr<ui::Label> label_;
    tween::TweenPtr pending_;
    tween::TweenPtr count_;
};
