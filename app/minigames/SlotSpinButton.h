// The slot machine's spin button: one press per game, played as the top sinking in with a glow;
// it raises "triggered" half a second after the press. Its word is a label in the player's
// language over the plain pictures.
#pragma once

#include <memory>

#include "components/BaseComponent.h"

namespace display {
class Image;
class TouchEvent;
}  // namespace display
namespace ui {
class Label;
}

class SlotSpinButton : public BaseComponent {
public:
    static constexpr double TRIGGER_DELAY = 0.5;

    void create() override;
    // Accepts one press again.
    void activate();
    bool armed() const { return armed_; }
    // "T_SlotSpin" on the top, in the player's language; it sinks with the top.
    const std::shared_ptr<ui::Label>& word() const { return word_; }
    void press();

private:
    void onTouch(display::TouchEvent& e);

    std::shared_ptr<display::Image> back_, top_, glow_, front_;
    std::shared_ptr<ui::Label> word_;
    float wordY_ = 0;
    bool armed_ = false;
};
