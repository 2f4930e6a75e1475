/*
 * Puts a delay between a tap and its report. trigger starts the click sound, the shine and a
 * delayed call held in pending_; the tap then ends either in report, which passes it on to
 * ui::Button, or in cancelTap, which drops it. Both go through endTap, which restores touch and
 * skin.
 */
#include "components/BaseButton.h"

#include "components/BaseComponent.h"
#include "controllers/SoundController.h"

BaseButton::~BaseButton() {
    if (pending_) pending_->kill();
    if (shineTween_) shineTween_->kill();
}

void BaseButton::setLabel(std::shared_ptr<ui::Label> label) {
    if (labelTF_ && labelTF_ != label) removeChild(labelTF_.get());
    labelTF_ = std::move(label);
    if (!labelTF_) return;
    // The longest of the three languages' texts still fits the button.
    BaseComponent::fitText(*labelTF_);
    addChild(labelTF_);
}

void BaseButton::trigger() {
    if (pending_) return;
    if (audio) audio->playSound(clickSoundId);
    setTouchable(false);

    // A skin that already has a filter keeps it, and the tap goes without a shine.
    if (defaultSkin_ && !defaultSkin_->filter()) {
        shine_ = std::make_shared<display::SimpleShineFilter>();
        defaultSkin_->setFilter(shine_);
        // One repeat with yoyo runs up and back in 2 x 0.15 = 0.3 s, so the shine is over before
        // the report at 0.35 s.
        shineTween_ = tween::to(shine_, SHINE_DURATION, {{"intensity", SHINE_INTENSITY}},
                                {.ease = tween::ease::cubicOut, .repeat = 1, .yoyo = true});
    }
    std::weak_ptr<display::DisplayObject> weak = weak_from_this();
    pending_ = tween::delayedCall(TRIGGER_DELAY,
                                  [weak] {
                                      if (auto self = weak.lock()) static_cast<BaseButton&>(*self).report();
                                  },
                                  {this, "report"});
    stageToken_ = on(
        display::Event::REMOVED_FROM_STAGE, [this](di::Event&) { cancelTap(); }, this);
}

void BaseButton::report() {
    // The tap's state is cleared first, so a handler of the report finds the button ready for
    // another tap.
    endTap();
    ui::Button::trigger();
}

// A tap that is dropped leaves the button as it was before it, so it works when it comes back.
void BaseButton::cancelTap() {
    if (pending_) pending_->kill();
    endTap();
}

void BaseButton::endTap() {
    pending_.reset();
    if (stageToken_) off(display::Event::REMOVED_FROM_STAGE, stageToken_);
    stageToken_ = 0;
    setTouchable(true);
    if (shineTween_) shineTween_->kill();
    shineTween_.reset();
    if (shine_) {
        // A filter that someone else has put on the skin since then is left alone.
        if (defaultSkin_ && defaultSkin_->filter() == shine_) defaultSkin_->setFilter(nullptr);
        shine_->dispose();
        shine_.reset();
    }
}

void BaseButton::dispose() {
    cancelTap();
    ui::Button::dispose();
}
