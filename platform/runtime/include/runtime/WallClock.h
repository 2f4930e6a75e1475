// The current time of day, in milliseconds since the Unix epoch. Code that needs it takes a
// WallClock so that tests can set the time by hand.
#pragma once

#include <cstdint>
#include <memory>

namespace runtime {

class WallClock {
  public:
    virtual ~WallClock() = default;
    virtual std::int64_t nowMs() const = 0;

    // The system's clock, shared.
    static std::shared_ptr<WallClock> system();
};

class SystemWallClock : public WallClock {
  public:
    std::int64_t nowMs() const override;
};

// A clock that stands still until a test moves it.
class ManualWallClock : public WallClock {
  public:
    explicit ManualWallClock(std::int64_t startMs = 0) : now_(startMs) {}
    std::int64_t nowMs() const override { return now_; }
    void set(std::int64_t ms) { now_ = ms; }
    void advance(std::int64_t ms) { now_ += ms; }

  private:
    std::int64_t now_;
};

}  // namespace runtime
