#include "king/components/TimeoutCounter.h"

#include "controllers/LayoutController.h"
#include "controllers/UserInterfaceFactory.h"
#include "di/ServiceContainer.h"
#include "events/TimeEvent.h"
#include "king/constants/C_King.h"
#include "king/models/KingModel.h"
#include "models/Countdown.h"

TimeoutCounter::TimeoutCounter(display::Rectangle tableArea) : BaseComponent(tableArea) {
    setName("turnTimer");
    setTouchable(false);
}

TimeoutCounter::~TimeoutCounter() = default;

void TimeoutCounter::inject(di::Injector& in) {
    BaseComponent::inject(in);
    try {
        if (auto m = in.get<KingModel>()) kingModel = m;
    } catch (const di::ServiceNotFound&) {
        // Bound later with bindTo.
    }
}

void TimeoutCounter::create() {
    if (label_ || !uiFactory || !layout) return;
    const display::Rectangle* area = layoutRect();
    label_ = uiFactory->getLabel("", 4, 8, 5, area);
    label_->setPosition(static_cast<float>(layout->relX(1, area)), static_cast<float>(layout->relY(3, area)));
    label_->setAlpha(0);
    label_->setVisible(false);
    addChild(label_);
    if (kingModel) bindTo(kingModel);
}

void TimeoutCounter::bindTo(const std::shared_ptr<KingModel>& model) {
    if (countdown_) {
        for (const char* t : {TimeEvent::TICK, TimeEvent::COMPLETE, TimeEvent::RESET})
            countdown_->off(t, this, &TimeoutCounter::onCountdown);
    }
    kingModel = model;
    countdown_ = model ? model->timeout : nullptr;
    _secondsRemaining = 0;
    if (!countdown_) return;
    for (const char* t : {TimeEvent::TICK, TimeEvent::COMPLETE, TimeEvent::RESET})
        addMap(countdown_, t, this, &TimeoutCounter::onCountdown);
}

void TimeoutCounter::hideNow() {
    tween::killTweensOf(label_);
    label_->setAlpha(0);
    label_->setVisible(false);
}

void TimeoutCounter::onCountdown(di::Event&) {
    if (!label_ || !countdown_) return;
    const std::int32_t s = countdown_->getSecondsRemaining();
    const bool gameOn = kingModel && !kingModel->isState(C_King::GAME_COMPLETE) &&
                        !kingModel->isState(C_King::MATCH_COMPLETE) &&
                        !kingModel->isState(C_King::WAITING_FOR_PLAYERS);
    if (s > 0 && gameOn) {
        if (s > _secondsRemaining) {
            // A new turn: the player gets a few quiet seconds before the clock shows.
            hideNow();
            addTween(tween::to(label_, FADE_IN, {{"autoAlpha", 1}}, {.delay = SHOW_DELAY}));
        }
        label_->setText(std::to_string(s));
    } else {
        hideNow();
        label_->setText("");
    }
    _secondsRemaining = s;
}

void TimeoutCounter::destroy() {
    if (destroyed()) return;
    countdown_.reset();
    BaseComponent::destroy();
}
