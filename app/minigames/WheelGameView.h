// The lucky wheel's screen: the logo and the wheel standing on the bottom edge. A win is credited
// when the wheel stops; then "Lobby" and "Replay". A replay lands on the new final sector among
// the first game's sectors.
#pragma once

#include <memory>
#include <optional>

#include "views/BaseView.h"

class LuckyWheel;

class WheelGameView : public BaseView {
public:
    static constexpr double WHEEL_WIDTH = 85;

    explicit WheelGameView(std::optional<display::Rectangle> layoutRect = std::nullopt);

    void create() override;
    void resetGame() override;
    void destroy() override {
        closing_ = true;
        BaseView::destroy();
    }

    const std::shared_ptr<LuckyWheel>& wheel() const { return wheel_; }

private:
    void onSpinComplete();

    std::shared_ptr<LuckyWheel> wheel_;
    bool closing_ = false;
    bool built_ = false;
};
