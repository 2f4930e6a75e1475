// Writes a label's text out one character (code point) per frame, or counts a number up in a
// label. One effect per label; the service follows the stage's frames only while effects run.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "di/Injectable.h"
#include "display/DisplayObject.h"
#include "tween/Tween.h"

namespace ui {
class Label;
}

class TextEffects : public di::Injectable {
public:
    // The count-up shows its value on every frame whose number is a multiple of this.
    static constexpr std::uint64_t NUMBER_FRAME_STEP = 8;

    TextEffects() = default;
    ~TextEffects() override;
    TextEffects(const TextEffects&) = delete;
    TextEffects& operator=(const TextEffects&) = delete;

    // Empties the label, then adds one character of `text` per frame until it is all shown.
    void showIncrementally(const std::shared_ptr<ui::Label>& tf, const std::string& text);
    // Tweens a value from `from` to `to` in `duration` seconds and shows prefix, the rounded
    // value and suffix every eighth frame and when the value arrives.
    void animateNumericValue(const std::shared_ptr<ui::Label>& tf, std::int64_t to, double duration,
                             std::int64_t from = 0, const std::string& prefix = "",
                             const std::string& suffix = "");

    // The object whose frame events drive the effects; without one, the stage of the label that
    // starts an effect.
    void setFrameSource(const std::shared_ptr<display::DisplayObject>& source) { frameSource_ = source; }

    std::size_t runningEffects() const { return effects_.size(); }
    bool listening() const { return listeningTo_ != nullptr; }
    std::uint64_t frameCounter() const { return frames_; }

private:
    struct Effect {
        enum class Kind { Incremental, Numeric } kind = Kind::Incremental;
        std::weak_ptr<ui::Label> label;
        std::string text;
        std::shared_ptr<double> value;
        std::int64_t to = 0;
        std::string prefix, suffix;
        std::shared_ptr<bool> reached;
        tween::TweenPtr tween;
    };

    void start(const std::shared_ptr<ui::Label>& tf, Effect effect);
    void end(std::map<const ui::Label*, Effect>::iterator it);
    void onFrame();
    void listen(const std::shared_ptr<display::DisplayObject>& label);
    void stopListening();
    // True when the effect is over.
    bool step(Effect& e);

    std::map<const ui::Label*, Effect> effects_;
    std::weak_ptr<display::DisplayObject> frameSource_;
    std::shared_ptr<display::DisplayObject> listeningTo_;
    std::uint64_t frames_ = 0;
};
