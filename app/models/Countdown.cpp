/*
 * Applies each change to the count and raises the events that go with it, subtracting in 64 bits
 * to stay clear of 32-bit overflow.
 */
#include "models/Countdown.h"

#include <algorithm>
#include <limits>

#include "events/TimeEvent.h"

namespace {
constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
}  // namespace

void Countdown::decrementBy(std::int32_t decrement) {
    if (remaining_ <= 0) return;
    // 3 less 5 gives -2, clamped to 0; a negative decrement raises the count, capped at kMax.
    const std::int64_t next = static_cast<std::int64_t>(remaining_) - decrement;
    remaining_ = static_cast<std::int32_t>(std::clamp<std::int64_t>(next, 0, kMax));
    TimeEvent tick(TimeEvent::TICK);
    dispatchEvent(tick);
    // Read again after TICK, so a listener that set a new count above 0 holds back COMPLETE.
    if (remaining_ == 0) {
        TimeEvent done(TimeEvent::COMPLETE);
        dispatchEvent(done);
    }
}

void Countdown::setSecondsRemaining(std::int32_t secs) {
    if (secs == 0) {
        TimeEvent done(TimeEvent::COMPLETE);
        dispatchEvent(done);
    }
    remaining_ = secs;
}

void Countdown::setSecondsRemaining64(std::int64_t secs) {
    setSecondsRemaining(static_cast<std::int32_t>(std::clamp(secs, kMin, kMax)));
}

void Countdown::reset() {
    remaining_ = 0;
    TimeEvent ev(TimeEvent::RESET);
    dispatchEvent(ev);
}
