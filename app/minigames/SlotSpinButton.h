// The slot machine's spin button: one press per game, played as the top sinking in with a glow;
// it raises "triggered" half a second after the press.
#pragma once

#include <memory>

#include "components/BaseComponent.h"

namespace display {
class Image;
class TouchEvent;
}  // namespace display

class SlotSpinButton : public BaseComponent {
public:
    static constexpr double TRIGGER_DELAY = 0.5;

    void create() override;
    // Accepts one press again.
    void activate();
    bool armed() const { return armed_; }
    void press();

private:
    void onTouch(display::TouchEvent& e);

    std::shared_ptr<display::Image> back_, top_, glow_, front_;
    bool armed_ = false;
};
