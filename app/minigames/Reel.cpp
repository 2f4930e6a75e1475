/*
 * Moves four cells down in a loop, one step per frame, at a speed that tweens set during the
 * run-up and the final cell's position sets during the slow-down. A run goes spin,
 * setFinalSymbolId, STOP. resetFinalSymbol must come before the next spin, since update steers by
 * a kept final cell from the first frame.
 */
#include "minigames/Reel.h"

#include "display/Events.h"
#include "minigames/SlotsSymbol.h"
#include "tween/Manager.h"

namespace {
constexpr double kDrawBack = -0.1, kDrawBackTime = 0.1, kRunUpDelay = 0.15, kRunUpTime = 0.3;
}

void Reel::create() {
    for (int i = 0; i < CELLS; ++i) {
        auto cell = std::make_shared<SlotsSymbol>();
        cell->setName("cell" + std::to_string(i));
        addChild(cell);
        cell->create();
        cells_[static_cast<std::size_t>(i)] = cell;
    }
    h_ = cells_[0]->height() > 0 ? cells_[0]->height() : 1;
    for (int i = 0; i < CELLS; ++i) cells_[static_cast<std::size_t>(i)]->setY(static_cast<float>(i * h_));
    topSpeed_ = TOP_SPEED * h_;
    speed_ = 0;
    // Only the three rows show; the fourth cell waits above or below them.
    setClipRect(display::Rectangle{0, 0, cells_[0]->width(), static_cast<float>(3 * h_)});
}

void Reel::spin() {
    if (destroyed()) return;
    // Drops a symbol given before the spin, so setFinalSymbolId counts only when called after it.
    pendingFinal_ = -1;
    setUpdating(true);
    addTween(tween::to(shared_from_this(), kDrawBackTime, {{"yVelocity", kDrawBack * topSpeed_}}));
    tween::Vars v;
    v.delay = kRunUpDelay;
    addTween(tween::to(shared_from_this(), kRunUpTime, {{"yVelocity", topSpeed_}}, v));
}

void Reel::setUpdating(bool on) {
    if (on == updating_) return;
    updating_ = on;
    if (on)
        this->on(display::Event::ENTER_FRAME, this, &Reel::onFrame);
    else
        off(display::Event::ENTER_FRAME, this, &Reel::onFrame);
}

void Reel::onFrame(di::Event&) {
    update();
}

void Reel::update() {
    if (!updating_ || destroyed()) return;
    for (const auto& cell : cells_) {
        double y = cell->y() + speed_;
        if (y > 3 * h_) {
            y -= CELLS * h_;
            if (pendingFinal_ >= 0) {
                cell->setSymbol(pendingFinal_);
                pendingFinal_ = -1;
                finalCell_ = cell;
                // The way from the wrapped spot to the middle row: with cells 100 high and speed
                // 60, a cell at 360 wraps to -40 and the distance is 140.
                distance_ = h_ - y;
            } else {
                cell->setRandom();
            }
        }
        cell->setY(static_cast<float>(y));
    }
    if (!finalCell_) return;
    // Full speed holds until the cell passes the top edge, then falls with the way left: at y 20
    // it is 60 * 80 / 140, about 34. The steps only shrink towards the row, hence the cut-off at
    // 1.
    if (finalCell_->y() > 0) speed_ = topSpeed_ * (h_ - finalCell_->y()) / distance_;
    if (speed_ < 1) {
        // The last fraction of a unit: the final cell sits exactly in the middle row.
        const float rest = static_cast<float>(h_) - finalCell_->y();
        for (const auto& cell : cells_) cell->setY(cell->y() + rest);
        speed_ = 0;
        // A run-up tween still alive would write the speed again after the stop.
        tween::killTweensOf(this);
        setUpdating(false);
        dispatchEventWith(STOP);
    }
}

bool Reel::tweenGet(std::string_view property, double& out) const {
    if (property == "yVelocity") {
        out = speed_;
        return true;
    }
    return BaseComponent::tweenGet(property, out);
}

bool Reel::tweenSet(std::string_view property, double value) {
    if (property == "yVelocity") {
        speed_ = value;
        return true;
    }
    return BaseComponent::tweenSet(property, value);
}
