/*
 * Turns irregular frame steps into periodic callbacks. Once started, advance() adds up step
 * lengths and fires when a full period has been reached; attach() makes a frame loop feed it.
 * Stopping keeps the partial period, resetting discards it along with the tick count.
 */
#include "runtime/Timer.h"

#include <chrono>
#include <cmath>
#include <stdexcept>

#include "runtime/WallClock.h"

namespace runtime {

std::shared_ptr<WallClock> WallClock::system() {
    static auto clock = std::make_shared<SystemWallClock>();
    return clock;
}

std::int64_t SystemWallClock::nowMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

Timer::Timer(double periodSeconds, Callback onTick, int repeatCount)
    : period_(periodSeconds), onTick_(std::move(onTick)), repeatCount_(repeatCount) {
    // Rejects NaN and infinity too; advance() divides by the period through fmod, so zero must not
    // get in.
    if (!std::isfinite(periodSeconds) || periodSeconds <= 0) {
        throw std::invalid_argument("Timer period must be a positive number of seconds");
    }
    if (repeatCount < 0) throw std::invalid_argument("Timer repeat count must not be negative");
}

void Timer::start() {
    running_ = true;
}

void Timer::stop() {
    running_ = false;
}

void Timer::reset() {
    running_ = false;
    accumulated_ = 0;
    ticks_ = 0;
}

void Timer::advance(double dt) {
    if (!running_ || !std::isfinite(dt) || dt <= 0) return;
    accumulated_ += dt;
    if (accumulated_ < period_) return;
    // Whole periods missed in a long step collapse into one tick: with period 1, a step of 2.5
    // fires once and leaves 0.5.
    accumulated_ = std::fmod(accumulated_, period_);
    ++ticks_;
    if (repeatCount_ > 0 && ticks_ >= repeatCount_) running_ = false;
    // The callback may stop, reset or even destroy this timer: nothing of it is touched after.
    Callback cb = onTick_;
    if (cb) cb();
}

StepHandle Timer::attach(FrameLoop& loop) {
    return loop.add(
        FramePhase::Timers, [this](double dt) { advance(dt); }, "timer");
}

}  // namespace runtime
