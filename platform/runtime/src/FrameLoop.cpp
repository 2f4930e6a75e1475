/*
 * Runs the work of each frame in phase order and paces the frames against a clock. add() files a
 * step under its phase and returns a StepHandle that can remove it, while post() queues a call for
 * the start of the next frame. step() runs the queued calls, then a snapshot of the steps, and
 * run() repeats that with measured time until quit_ is set. The list lives in a shared state that
 * the handles refer to weakly, so a handle may outlive its loop.
 */
#include "runtime/FrameLoop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace runtime {

struct StepHandle::Shared {
    struct Entry {
        std::uint64_t id;
        FramePhase phase;
        std::string where;
        // Shared with the frame's snapshot, so a function stays alive while it runs even if its
        // entry moves or is erased.
        std::shared_ptr<FrameLoop::Step> fn;
        bool alive = true;
    };
    std::vector<Entry> steps;  // kept sorted by phase, then by insertion
    // Starts at 1 because 0 in a handle means that it holds no step.
    std::uint64_t nextId = 1;
    bool running = false;  // a frame is walking `steps`; removal only marks
    bool needsSweep = false;

    // During a frame the entry is only marked, and step() erases it once the walk is over; outside
    // a frame it goes at once.
    void remove(std::uint64_t id) {
        for (auto& e : steps) {
            if (e.id == id) e.alive = false;
        }
        if (running) {
            needsSweep = true;
        } else {
            std::erase_if(steps, [](const Entry& e) { return !e.alive; });
        }
    }
};

const char* framePhaseName(FramePhase phase) {
    switch (phase) {
        case FramePhase::PollInput:
            return "poll input";
        case FramePhase::PollNetwork:
            return "poll network";
        case FramePhase::PollHttp:
            return "poll http";
        case FramePhase::AdvanceClock:
            return "advance clock";
        case FramePhase::Timers:
            return "timers";
        case FramePhase::Tweens:
            return "tweens";
        case FramePhase::EnterFrame:
            return "enter frame";
        case FramePhase::Render:
            return "render";
    }
    return "unknown phase";
}

StepHandle& StepHandle::operator=(StepHandle&& other) noexcept {
    if (this != &other) {
        // Removes the step this handle held before taking over the other's. Without the
        // self-assignment test, this would drop the very step being assigned.
        reset();
        loop_ = std::move(other.loop_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

// May be called repeatedly: without a live loop, or with id 0, there is nothing to remove.
void StepHandle::reset() {
    if (auto loop = loop_.lock()) loop->remove(id_);
    loop_.reset();
    id_ = 0;
}

bool StepHandle::active() const {
    auto loop = loop_.lock();
    if (!loop) return false;
    // alive is tested too, as a step removed during a frame stays in the list until the frame
    // ends.
    return std::any_of(loop->steps.begin(), loop->steps.end(),
                       [this](const auto& e) { return e.id == id_ && e.alive; });
}

FrameLoop::FrameLoop(Errors& errors) : shared_(std::make_shared<StepHandle::Shared>()), errors_(errors) {}

FrameLoop::~FrameLoop() = default;

// A step added by another step first runs in the next frame, because this frame's snapshot is
// already taken. One added by a posted call still runs in the same frame.
StepHandle FrameLoop::add(FramePhase phase, Step step, std::string name) {
    auto& steps = shared_->steps;
    std::uint64_t id = shared_->nextId++;
    std::string where =
        std::string("frame step ") + framePhaseName(phase) + (name.empty() ? "" : " (" + name + ")");
    StepHandle::Shared::Entry entry{id, phase, std::move(where), std::make_shared<Step>(std::move(step))};
    // upper_bound lands behind the entries of an equal phase, so steps of one phase run in the
    // order they were added: a third Timers step goes after the two already there.
    auto pos = std::upper_bound(steps.begin(), steps.end(), phase,
                                [](FramePhase p, const auto& e) { return p < e.phase; });
    // Inserting while a frame walks the list would shift it; the walk works on a snapshot.
    steps.insert(pos, std::move(entry));
    return StepHandle(shared_, id);
}

void FrameLoop::post(std::function<void()> fn) {
    // The lock covers just the queue; add() and the handles take none, so post() is the way in
    // from other threads.
    std::lock_guard lock(postMutex_);
    posted_.push_back(std::move(fn));
}

void FrameLoop::step(double dt) {
    // Turning NaN, infinite and negative times into 0 keeps elapsed_ finite and stops it from
    // running backwards.
    if (!std::isfinite(dt) || dt < 0) dt = 0;
    if (inFrame_) {
        errors_.report(std::string("FrameLoop::step called from inside a frame; ignored"), "frame loop");
        return;
    }
    inFrame_ = true;
    ++frames_;
    elapsed_ += dt;

    std::vector<std::function<void()>> posted;
    {
        // The queue is swapped out under the lock and run without it, so a posted call may itself
        // call post() without a deadlock; that new call waits for the next frame.
        std::lock_guard lock(postMutex_);
        posted.swap(posted_);
    }
    for (auto& fn : posted) guarded(fn, errors_, "posted call");

    // The snapshot holds ids and functions; the alive flag is checked in the shared list each
    // time, so a step removed by an earlier one this frame does not run.
    struct Planned {
        std::uint64_t id;
        std::shared_ptr<Step> fn;
    };
    std::vector<Planned> plan;
    plan.reserve(shared_->steps.size());
    for (auto& e : shared_->steps) {
        if (e.alive) plan.push_back({e.id, e.fn});
    }
    auto shared = shared_;
    shared->running = true;
    for (auto& p : plan) {
        // Looked up by id, since steps added during the walk can shift positions in the list.
        auto it = std::find_if(shared->steps.begin(), shared->steps.end(),
                               [&](const auto& e) { return e.id == p.id; });
        if (it == shared->steps.end() || !it->alive) continue;
        // Copied because a step that adds another can make the list reallocate while this text is
        // still needed.
        std::string where = it->where;
        auto fn = p.fn;
        guarded([&] { (*fn)(dt); }, errors_, where);
    }
    shared->running = false;
    if (shared->needsSweep) {
        shared->needsSweep = false;
        std::erase_if(shared->steps, [](const auto& e) { return !e.alive; });
    }
    inFrame_ = false;
}

void FrameLoop::runFrames(int frames, double dt) {
    for (int i = 0; i < frames && !quit_; ++i) step(dt);
}

void FrameLoop::setTargetFps(double fps) {
    // Any other value leaves the earlier rate in place, so waitForSlot() does not divide by zero.
    if (std::isfinite(fps) && fps >= 1 && fps <= 10000) targetFps_ = fps;
}

// A steady clock does not jump when the system time is changed, which would otherwise disturb both
// dt and the pacing.
FrameClock& FrameClock::steady() {
    struct Steady : FrameClock {
        double now() override {
            return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        }
        void sleepUntil(double t) override {
            const double left = t - now();
            if (left > 0) std::this_thread::sleep_for(std::chrono::duration<double>(left));
        }
    };
    static Steady clock;
    return clock;
}

void FrameLoop::waitForSlot() {
    // With vsync_ set the slot is half a frame: at 60 fps 8.3 ms instead of 16.7 ms.
    const double period = 1.0 / (vsync_ ? 2 * targetFps_ : targetFps_);
    const double now = clock().now();
    // Counted from the previous slot and not from now, so small oversleeps do not add up. At 50
    // fps a slot at 10.02 s is followed by 10.04 s; if the frame ends at 10.05 s, that slot is
    // late and becomes 10.05 s.
    nextSlot_ = nextSlot_ < 0 ? now + period : nextSlot_ + period;
    // Late: the next frame starts now and the count begins again from here.
    if (nextSlot_ <= now) {
        nextSlot_ = now;
        return;
    }
    clock().sleepUntil(nextSlot_);
}

void FrameLoop::stepPaced(double dt) {
    // A negative slot means none is set yet. Starting it before the step makes the step's own time
    // count towards the period.
    if (nextSlot_ < 0) nextSlot_ = clock().now();
    step(dt);
    waitForSlot();
}

void FrameLoop::run() {
    quit_ = false;
    double last = clock().now();
    nextSlot_ = last;
    while (!quit_) {
        const double now = clock().now();
        const double dt = now - last;
        last = now;
        // After a stall the frame advances by at most maxDt_. last already holds the real time, so
        // the excess is dropped and not carried into later frames.
        step(std::min(dt, maxDt_));
        waitForSlot();
    }
}

}  // namespace runtime
