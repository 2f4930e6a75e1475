// What tweens, delayed calls and timelines have in common: a local clock that a Manager or a
// Timeline moves forward, pause and resume, and the two ways to end early (complete or kill).
// An animation raises COMPLETE (a di::Event) after its onComplete callback, whether it ran to its
// end or was completed by hand; a kill raises nothing.
#pragma once

#include <memory>
#include <string>
#include <type_traits>

#include "di/EventDispatcher.h"

namespace tween {

class Manager;
class Timeline;

// The identity of whatever a tween animates or a delayed call belongs to: the object's address.
using Key = const void*;

// Identity of an object, the same whichever base-class pointer names it.
template <class T>
Key keyOf(const T* p) {
    if constexpr (std::is_polymorphic_v<T>)
        return p ? dynamic_cast<const void*>(p) : nullptr;
    else
        return p;
}
template <class T>
Key keyOf(const std::shared_ptr<T>& p) {
    return keyOf(p.get());
}

class Animation : public di::EventDispatcher, public std::enable_shared_from_this<Animation> {
  public:
    static inline const std::string COMPLETE{"complete"};

    enum class State { Active, Completed, Killed };

    ~Animation() override = default;

    // Jumps to the end: end values applied, onStart (if it had not started), onUpdate and onComplete
    // run, COMPLETE is raised. Nothing once the animation has ended.
    virtual void complete() = 0;
    // Stops where it is; no callbacks, no event. Nothing once the animation has ended.
    virtual void kill() = 0;

    void pause() { paused_ = true; }
    void resume() { paused_ = false; }
    bool paused() const { return paused_; }

    State state() const { return state_; }
    bool active() const { return state_ == State::Active; }
    bool started() const { return started_; }
    // Running: started, not ended, not paused.
    bool running() const { return active() && started_ && !paused_; }

    // Local time in seconds since the animation was scheduled (its delay included).
    double time() const { return time_; }
    // Delay plus every pass; infinity when it repeats for ever.
    virtual double totalDuration() const = 0;

    Timeline* parent() const { return parent_; }
    Manager* manager() const { return manager_; }

  protected:
    explicit Animation(Manager* manager) : manager_(manager) {}

    // Moves the local clock to t (never backwards) and applies what that time means.
    virtual void setTime(double t) = 0;
    // Drops callbacks once the animation can no longer call them, so captured owners are released.
    virtual void releaseCallbacks() = 0;
    // The manager is going away: forget it (and, for a timeline, its children forget it too).
    virtual void detach() { manager_ = nullptr; }

    void raiseComplete() {
        if (hasEventListener(COMPLETE)) dispatchEventWith(COMPLETE);
    }

    friend class Manager;
    friend class Timeline;

    Manager* manager_ = nullptr;
    Timeline* parent_ = nullptr;
    double time_ = 0.0;
    State state_ = State::Active;
    bool paused_ = false;
    bool started_ = false;
    bool completing_ = false;
};

using AnimationPtr = std::shared_ptr<Animation>;

// Times within this much of a boundary count as on it, so ten steps of 0.1 s end a 1 s tween.
inline constexpr double kTimeEpsilon = 1e-9;

}  // namespace tween
