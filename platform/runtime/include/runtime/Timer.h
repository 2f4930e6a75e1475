// A repeating timer driven by the frame loop's elapsed time, not by the system clock, so a test
// moves it by hand with advance(dt).
//
// A timer that falls behind (one long frame, a suspended app) fires once for that advance and
// keeps only the part of a period that is left over; it never fires a burst. Whoever needs every
// missed period counts them from the wall clock, as the app's one-second timer does.
#pragma once

#include <cstdint>
#include <functional>

#include "runtime/FrameLoop.h"

namespace runtime {

class Timer {
  public:
    using Callback = std::function<void()>;

    // periodSeconds must be positive; repeatCount 0 repeats for ever. The timer starts stopped.
    Timer(double periodSeconds, Callback onTick, int repeatCount = 0);
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    void start();
    // Stops without losing the time already counted towards the next tick.
    void stop();
    // Stops and forgets the counted time and the ticks fired.
    void reset();
    bool running() const { return running_; }

    // Adds dt seconds; fires at most once.
    void advance(double dt);

    // Advances this timer in the frame loop's timer phase while the returned handle lives.
    [[nodiscard]] StepHandle attach(FrameLoop& loop);

    double period() const { return period_; }
    std::int64_t ticks() const { return ticks_; }

  private:
    double period_;
    Callback onTick_;
    int repeatCount_;
    double accumulated_ = 0;
    std::int64_t ticks_ = 0;
    bool running_ = false;
};

}  // namespace runtime
