// The one one-second timer that drives every countdown. It follows the wall clock: seconds that
// passed while the app was suspended (and no timer events came) are applied at the next tick.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "controllers/BaseController.h"
#include "models/Countdown.h"
#include "runtime/FrameLoop.h"
#include "runtime/Timer.h"
#include "runtime/WallClock.h"

class TimerController : public BaseController {
public:
    // The timer runs from construction; it is moved by the frame loop once attached.
    explicit TimerController(std::shared_ptr<runtime::WallClock> clock = runtime::WallClock::system());

    // Held weakly: a countdown nobody else keeps drops out by itself. Twice keeps one entry.
    void registerCountdown(const std::shared_ptr<Countdown>& countdown);
    void unregisterCountdown(const std::shared_ptr<Countdown>& countdown);
    bool isRegistered(const Countdown& countdown) const;

    // Moves the one-second timer in the frame loop's timer phase while the handle lives.
    [[nodiscard]] runtime::StepHandle attach(runtime::FrameLoop& loop) { return timer_.attach(loop); }
    runtime::Timer& timer() { return timer_; }

    // One timer event: every second elapsed on the wall clock and not yet applied steps every
    // countdown by one, then TICK goes out on the bus (also when no second was due).
    void tick();

    std::int32_t secondsApplied() const { return applied_; }

private:
    std::vector<std::shared_ptr<Countdown>> live();

    std::shared_ptr<runtime::WallClock> clock_;
    std::int64_t startMs_;
    std::int32_t applied_ = 0;
    std::vector<std::weak_ptr<Countdown>> countdowns_;
    runtime::Timer timer_;
};
