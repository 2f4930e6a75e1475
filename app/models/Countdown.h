// Whole seconds left until something is due (the next gift, the next free mini-game, a turn).
// The one-second timer steps it; it raises TimeEvent TICK, COMPLETE and RESET on itself.
#pragma once

#include <cstdint>

#include "di/EventDispatcher.h"

class Countdown : public di::EventDispatcher {
public:
    // Raises nothing.
    explicit Countdown(std::int32_t timeRemaining = 0) : remaining_(timeRemaining) {}

    // Only while above 0: down by `decrement` (not below 0), TICK, and COMPLETE when it hits 0.
    void decrementBy(std::int32_t decrement);
    // A negative count is kept as it is: it never ticks and is never complete.
    bool isComplete() const { return remaining_ == 0; }
    // 0 raises COMPLETE first (also when already at 0), so its listeners still see the old value.
    void setSecondsRemaining(std::int32_t secs);
    // Server times arrive as 64-bit seconds; they are kept within the 32-bit range.
    void setSecondsRemaining64(std::int64_t secs);
    std::int32_t getSecondsRemaining() const { return remaining_; }
    // Back to 0 with RESET only: a reset is not a completion.
    void reset();

private:
    std::int32_t remaining_;
};
