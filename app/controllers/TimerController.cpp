#include "controllers/TimerController.h"

#include <algorithm>
#include <limits>

#include "events/TimeEvent.h"

TimerController::TimerController(std::shared_ptr<runtime::WallClock> clock)
    : clock_(clock ? std::move(clock) : runtime::WallClock::system()),
      startMs_(clock_->nowMs()),
      timer_(1.0, [this] { tick(); }) {
    timer_.start();
}

void TimerController::registerCountdown(const std::shared_ptr<Countdown>& countdown) {
    if (!countdown || isRegistered(*countdown)) return;
    std::erase_if(countdowns_, [](const auto& w) { return w.expired(); });
    countdowns_.push_back(countdown);
}

void TimerController::unregisterCountdown(const std::shared_ptr<Countdown>& countdown) {
    std::erase_if(countdowns_, [&](const auto& w) {
        auto c = w.lock();
        return !c || c == countdown;
    });
}

bool TimerController::isRegistered(const Countdown& countdown) const {
    return std::any_of(countdowns_.begin(), countdowns_.end(),
                       [&](const auto& w) { return w.lock().get() == &countdown; });
}

std::vector<std::shared_ptr<Countdown>> TimerController::live() {
    std::vector<std::shared_ptr<Countdown>> out;
    out.reserve(countdowns_.size());
    for (const auto& w : countdowns_)
        if (auto c = w.lock()) out.push_back(std::move(c));
    return out;
}

void TimerController::tick() {
    // Whole seconds since start; a clock set back applies nothing until it has caught up again.
    const std::int64_t elapsedMs = clock_->nowMs() - startMs_;
    const std::int64_t elapsed =
        std::clamp<std::int64_t>(elapsedMs / 1000, 0, std::numeric_limits<std::int32_t>::max());
    while (applied_ < elapsed) {
        // Snapshot: a listener may register or drop countdowns while they tick.
        auto countdowns = live();
        const bool anyRunning = std::any_of(countdowns.begin(), countdowns.end(),
                                            [](const auto& c) { return c->getSecondsRemaining() > 0; });
        if (!anyRunning) {
            // Steps over countdowns that all stand at 0 or below raise nothing: skip them at once,
            // so a clock that jumped by years does not spin here.
            applied_ = static_cast<std::int32_t>(elapsed);
            break;
        }
        for (const auto& c : countdowns) c->decrementBy(1);
        ++applied_;
    }
    if (dispatcher) {
        TimeEvent e(TimeEvent::TICK);
        dispatcher->dispatchEvent(e);
    }
}
