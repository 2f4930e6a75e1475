// One cell of a slot-machine reel: the ten symbol pictures, one shown at a time.
#pragma once

#include <array>
#include <memory>

#include "components/BaseComponent.h"
#include "minigames/C_Slot.h"

namespace display {
class Image;
}

class SlotsSymbol : public BaseComponent {
public:
    void create() override;
    void setSymbol(int symId);
    void setRandom();
    void pulseSymbol(int repeatCnt);
    int symbolId() const { return shown_; }
    const std::shared_ptr<display::Image>& shownPicture() const;

private:
    std::array<std::shared_ptr<display::Image>, C_Slot::SYMBOL_TYPES> pictures_;
    int shown_ = -1;
};
