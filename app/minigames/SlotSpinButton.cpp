/*
 * Plays a press as a fixed timetable of tweens and takes no second one until it is armed again.
 * create() stacks the pictures and the word and arms the button. A touch that ends on it, or a
 * direct call of press(), disarms it, moves glow, top and word down and up together, and finally
 * raises TRIGGERED. Nothing here re-arms it after that: the owner calls activate() for the next
 * game.
 */
#include "minigames/SlotSpinButton.h"

#include "controllers/AssetsController.h"
#include "display/Events.h"
#include "display/Image.h"
#include "minigames/MiniGameTitle.h"
#include "tween/Manager.h"
#include "ui/Label.h"

namespace {
constexpr double kSink = 0.1, kSinkTime = 0.2, kRiseAt = 0.3, kBackAt = 0.5, kGlowOut = 0.2;
// Where the word goes on the top's face, in percent of the top picture; white on the red top,
// dark red on the lit one.
const display::Rectangle kFace{16, 32, 68, 34};
constexpr std::uint32_t kWordNormal = 0xFFFFFF, kWordLit = 0x8C1209;
}  // namespace

void SlotSpinButton::create() {
    back_ = assets->getImage("spinButBack");
    top_ = assets->getImage("spinButTopNormal");
    glow_ = assets->getImage("spinButTopGlow");
    front_ = assets->getImage("spinButFront");
    back_->setName("spinButBack");
    top_->setName("spinButTopNormal");
    glow_->setName("spinButTopGlow");
    front_->setName("spinButFront");
    for (const auto& pic : {back_, top_, glow_}) addChild(pic);
    // The pictures carry no word: the button says it in the player's language.
    word_ = MiniGameTitle::make(*this, "T_SlotSpin", {0, 0, top_->width(), top_->height()}, kFace);
    word_->setName("spinWord");
    word_->setColor(kWordNormal);
    // The word rests at its own height on the face, not at 0 like the pictures, so its tweens run
    // relative to this value.
    wordY_ = word_->y();
    addChild(word_);
    // Added last, the front is drawn over the top and the word when they sink.
    addChild(front_);
    glow_->setAlpha(0);
    glow_->setVisible(false);
    activate();
}

void SlotSpinButton::activate() {
    // Without this check a second call would register the touch listener twice.
    if (armed_) return;
    armed_ = true;
    on(display::Event::TOUCH, this, &SlotSpinButton::onTouch);
}

void SlotSpinButton::onTouch(display::TouchEvent& e) {
    if (e.getTouch(*this, display::TouchPhase::ENDED)) press();
}

void SlotSpinButton::press() {
    if (!armed_) return;
    armed_ = false;
    off(display::Event::TOUCH, this, &SlotSpinButton::onTouch);
    // The depth follows the picture: a glow 200 high sinks by 20.
    const double down = kSink * glow_->height();
    tween::Vars in;
    in.ease = tween::ease::cubicIn;
    addTween(tween::to(glow_, kSinkTime, {{"alpha", 1}, {"y", down}}, in));
    addTween(tween::to(top_, kSinkTime, {{"y", down}}, in));
    addTween(tween::to(word_, kSinkTime, {{"y", wordY_ + down}}, in));
    // Counted from the press: down by 0.2 s, up again from 0.3 to 0.5 s, glow faded out by 0.7 s.
    // TRIGGERED comes at 0.5 s, so that last fade is still running then.
    addTween(tween::delayedCall(kSinkTime,
                                [this] {
                                    top_->setVisible(false);
                                    word_->setColor(kWordLit);
                                },
                                {this, "hideTop"}));
    tween::Vars out;
    out.delay = kRiseAt;
    out.ease = tween::ease::cubicOut;
    addTween(tween::to(glow_, kSinkTime, {{"y", 0}}, out));
    addTween(tween::to(top_, kSinkTime, {{"y", 0}}, out));
    addTween(tween::to(word_, kSinkTime, {{"y", wordY_}}, out));
    addTween(tween::delayedCall(kBackAt,
                                [this] {
                                    top_->setVisible(true);
                                    word_->setColor(kWordNormal);
                                    addTween(tween::to(glow_, kGlowOut, {{"alpha", 0}}));
                                },
                                {this, "showTop"}));
    addTween(tween::delayedCall(TRIGGER_DELAY, [this] { dispatchEventWith(display::Event::TRIGGERED); },
                                {this, "triggered"}));
}
