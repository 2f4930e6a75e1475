/*
 * Displays an amount that counts towards the latest value and asks for the purchase window on a
 * touch. setMoney stores the target and schedules animate, which moves the shown number from its
 * current value to that target. The target and the shown number are separate fields, so a new
 * amount can arrive in the middle of a count.
 */
#include "components/MoneyPanel.h"

#include <cmath>

#include "controllers/AssetsController.h"
#include "controllers/LayoutController.h"
#include "controllers/TextEffects.h"
#include "controllers/UserInterfaceFactory.h"
#include "di/ServiceContainer.h"
#include "display/Image.h"
#include "events/PurchaseEvent.h"
#include "tween/Manager.h"
#include "ui/Label.h"
#include "util/StringUtil.h"

namespace {

constexpr std::uint32_t kGold = 0xFFD820;
// Where the amount sits on the background, in percent of the background (the coin is on its left).
constexpr double kLabelX = 26, kLabelWidth = 70, kLabelText = 52, kLabelHeight = 80;
constexpr double kShineDuration = 0.6, kShineIntensity = 3;
constexpr int kShineRepeats = 3;

}  // namespace

MoneyPanel::MoneyPanel(display::Rectangle layoutRect) : BaseComponent(layoutRect) {}

void MoneyPanel::inject(di::Injector& in) {
    BaseComponent::inject(in);
    in.inject(textEffects);
}

void MoneyPanel::create() {
    const auto* r = layoutRect();
    setName("moneyPanel");

    auto bg = assets->getImage("moneyBg");
    layout->propHeightScale(*bg, r, 100);
    bg->setPosition(r->x, r->y);
    addChild(bg);

    // Touches anywhere on the panel's rectangle count, not only on the drawn background.
    auto hitArea = assets->getImage(AssetsController::EMPTY_TEXTURE);
    hitArea->setWidth(r->width);
    hitArea->setHeight(r->height);
    hitArea->setPosition(r->x, r->y);
    addChild(hitArea);

    const display::Rectangle bgRect = bg->getBounds(this);
    label_ = uiFactory->getLabel("", kLabelText, kLabelWidth, kLabelHeight, &bgRect, "MyriadBold", kGold,
                                 "center", false, "bold");
    label_->setName("moneyLabel");
    // Centred pivot, so that the swell grows about the middle of the amount.
    label_->setPivot(label_->width() / 2, label_->height() / 2);
    // The position refers to the centred pivot, so half the label's width is added to the left
    // edge at 26 percent of the background.
    label_->setPosition(static_cast<float>(layout->relX(kLabelX, &bgRect)) + label_->width() / 2,
                        bgRect.y + bgRect.height / 2);
    // The scale the label has after layout is the base for each swell and need not be 1.
    restScale_ = label_->scaleX();
    addChild(label_);

    on(display::Event::TOUCH, this, &MoneyPanel::onTouch);
}

void MoneyPanel::setMoney(std::int32_t newMoney) {
    // The comparison is with the target, not the shown number. As the target starts at 0, a first
    // call with 0 leaves the label empty.
    if (newMoney == money_) return;
    money_ = newMoney;
    // Restarts the wait, so quick changes lead to one count to the last amount.
    if (pending_) pending_->kill();
    pending_ = tween::delayedCall(ANIMATION_DELAY, [this] { animate(); }, {this, "animate"});
    addTween(pending_);
}

void MoneyPanel::showAmount(double value) {
    moneyTweenVal_ = static_cast<std::int32_t>(std::lround(value));
    if (label_) label_->setText(StringUtil::addNumberCommas(moneyTweenVal_));
}

void MoneyPanel::animate() {
    // The delay has fired; dropping it makes animationPending() false.
    pending_.reset();
    if (!label_) return;
    tween::killTweensOf(label_);
    // A swell cut short leaves the label enlarged, and the next one would return to that size
    // instead of the resting one.
    label_->setScale(restScale_);
    addTween(tween::to(label_, COUNT_DURATION, {{"scale", restScale_ * SWELL_SCALE}},
                       {.repeat = 1, .yoyo = true}));

    if (count_) count_->kill();
    // The count starts from the number now shown: if 300 is on display on the way to 1000 and the
    // target becomes 500, it runs from 300 to 500.
    count_ = tween::to(nullptr, COUNT_DURATION,
                       {tween::Prop::accessor(
                           "money", [this] { return static_cast<double>(moneyTweenVal_); },
                           [this](double v) { showAmount(v); }, money_)},
                       {.key = tween::keyOf(this)});
    addTween(count_);
    addSimpleShineEffect(label_, kShineDuration, {{"intensity", kShineIntensity}},
                         {.repeat = kShineRepeats, .yoyo = true});
}

void MoneyPanel::onTouch(di::Event& e) {
    auto& te = static_cast<display::TouchEvent&>(e);
    const display::Touch* t = te.getTouch(*this, display::TouchPhase::ENDED);
    if (!t || !stage()) return;
    // A finger that is lifted outside the panel doesn't count as a touch on it.
    if (!getBounds(nullptr).contains(t->globalX, t->globalY)) return;
    PurchaseEvent ev(PurchaseEvent::SHOW_PURCHASE_WINDOW);
    dispatcher->dispatchEvent(ev);
}
