// The app's one thread: each frame runs the steps that the layers registered, phase by phase in
// a fixed order. A step that throws is reported to Errors and the frame goes on with the next
// step. Tests and headless runs drive it with a fixed dt; run() and stepPaced() pace it: where the
// present waits for the display's refresh (vsync) that is the pace, otherwise a cap at the target
// rate. A frame that ran late is never followed by a burst of frames to catch up.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/Errors.h"

namespace runtime {

enum class FramePhase {
    PollInput,
    PollNetwork,
    PollHttp,
    AdvanceClock,
    Timers,
    Tweens,  // tweens and delayed calls
    EnterFrame,
    Render,
};

const char* framePhaseName(FramePhase phase);

class FrameLoop;

// Where the loop reads the time (seconds, any origin) and waits; tests give one they move by hand.
class FrameClock {
  public:
    virtual ~FrameClock() = default;
    virtual double now() = 0;
    virtual void sleepUntil(double t) = 0;
    // The monotonic system clock.
    static FrameClock& steady();
};

// Keeps a step registered while it lives; destroying or resetting it removes the step (safe
// during a frame, and after the loop itself is gone).
class StepHandle {
  public:
    StepHandle() = default;
    StepHandle(StepHandle&&) noexcept = default;
    StepHandle& operator=(StepHandle&& other) noexcept;
    StepHandle(const StepHandle&) = delete;
    StepHandle& operator=(const StepHandle&) = delete;
    ~StepHandle() { reset(); }

    void reset();
    bool active() const;

  private:
    friend class FrameLoop;
    struct Shared;
    StepHandle(std::weak_ptr<Shared> loop, std::uint64_t id) : loop_(std::move(loop)), id_(id) {}
    std::weak_ptr<Shared> loop_;
    std::uint64_t id_ = 0;
};

class FrameLoop {
  public:
    using Step = std::function<void(double dt)>;

    explicit FrameLoop(Errors& errors = Errors::global());
    ~FrameLoop();
    FrameLoop(const FrameLoop&) = delete;
    FrameLoop& operator=(const FrameLoop&) = delete;

    // Within a phase, steps run in the order they were added. A step added during a frame runs
    // from the next frame on.
    [[nodiscard]] StepHandle add(FramePhase phase, Step step, std::string name = {});

    // Queues fn to run on the loop's thread at the start of the next frame. The one call that may
    // come from another thread (a library's callback thread).
    void post(std::function<void()> fn);

    // One frame with this dt in seconds (negative or non-finite dt counts as 0).
    void step(double dt);
    void runFrames(int frames, double dt);

    // Runs frames at the target rate until quit(); dt is the measured time since the last frame,
    // capped at maxDt so that a long stall (a debugger, a suspended laptop) does not jump tweens.
    void run();
    void quit() { quit_ = true; }
    bool quitRequested() const { return quit_; }

    // One frame with this dt, then a wait for the frame's slot at the pace. Tests that drive app
    // time faster than real time (a server at a time scale) step frames of 1/60 s this way with a
    // target rate of 60 / scale, so every frame is still drawn and presented.
    void stepPaced(double dt);

    // 1 to 10000 frames a second; other values are ignored.
    void setTargetFps(double fps);
    double targetFps() const { return targetFps_; }
    void setMaxDt(double seconds) { maxDt_ = seconds; }
    // The owner of the Render step says whether its present waits for the display's refresh. The
    // loop then does not wait itself, only caps at twice the target rate in case a present returns
    // at once after all (a hidden or minimised window).
    void setVsync(bool presentWaits) { vsync_ = presentWaits; }
    bool vsync() const { return vsync_; }
    // Null: FrameClock::steady().
    void setClock(FrameClock* clock) { clock_ = clock; }

    std::uint64_t frameCount() const { return frames_; }
    // Seconds of dt summed over all frames.
    double elapsed() const { return elapsed_; }

  private:
    friend class StepHandle;
    std::shared_ptr<StepHandle::Shared> shared_;
    Errors& errors_;
    std::mutex postMutex_;
    std::vector<std::function<void()>> posted_;
    std::uint64_t frames_ = 0;
    double elapsed_ = 0;
    double targetFps_ = 60;
    double maxDt_ = 0.25;
    bool quit_ = false;
    bool inFrame_ = false;
    bool vsync_ = false;
    FrameClock* clock_ = nullptr;
    double nextSlot_ = -1;  // when the next paced frame may start; < 0: not pacing yet

    FrameClock& clock() { return clock_ ? *clock_ : FrameClock::steady(); }
    void waitForSlot();
};

}  // namespace runtime
