// The one clock of all tweens, delayed calls and timelines, moved by the frame loop with the
// seconds since the last frame. A process-wide default serves the app; a test installs its own
// (ScopedManager) and advances it by hand. Nothing here reads the wall clock.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tween/Animation.h"
#include "tween/Timeline.h"
#include "tween/Tween.h"

namespace tween {

class Manager {
public:
    Manager() = default;
    // Kills whatever is still active; tweens held elsewhere stay inert.
    ~Manager();
    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;

    // The manager that tween::to and friends use; the process-wide default unless replaced.
    static Manager& current();
    // Installs a manager as current (nullptr: the default again); returns the one it replaces.
    static Manager* setCurrent(Manager* manager);

    // Moves every scheduled animation forward by dt seconds (negative or not finite counts as 0).
    // Animations made during the call start counting at the next one. A call from inside a
    // callback of this advance is ignored.
    void advance(double dt);
    // Seconds advanced so far.
    double time() const { return time_; }

    TweenPtr to(std::shared_ptr<Target> target, double duration, Props to, Vars vars = {});
    // From the given values to the ones the target holds now; the given values are written at once.
    TweenPtr from(std::shared_ptr<Target> target, double duration, Props from, Vars vars = {});
    TweenPtr fromTo(std::shared_ptr<Target> target, double duration, Props from, Props to, Vars vars = {});
    // Calls fn after delay seconds; with repeat, again every delay seconds (negative: for ever).
    TweenPtr delayedCall(double delay, std::function<void()> fn, CallKey key = {}, int repeat = 0);
    TimelinePtr timeline(TimelineVars vars = {});

    // Active tweens of a target (running or waiting for their delay), timeline children included,
    // in no particular order.
    template <class T>
    std::vector<TweenPtr> tweensOf(const T* target) const {
        return tweensOfKey(keyOf(target));
    }
    template <class T>
    std::vector<TweenPtr> tweensOf(const std::shared_ptr<T>& target) const {
        return tweensOfKey(keyOf(target));
    }
    // True while a tween of the target runs (started, not ended, not paused).
    template <class T>
    bool isTweening(const T* target) const {
        return isTweeningKey(keyOf(target));
    }
    template <class T>
    bool isTweening(const std::shared_ptr<T>& target) const {
        return isTweeningKey(keyOf(target));
    }
    // Kills every tween of a target, or only its animation of the named properties.
    template <class T>
    void killTweensOf(const T* target, const std::vector<std::string_view>& properties = {}) {
        killTweensOfKey(keyOf(target), properties);
    }
    template <class T>
    void killTweensOf(const std::shared_ptr<T>& target,
                      const std::vector<std::string_view>& properties = {}) {
        killTweensOfKey(keyOf(target), properties);
    }
    // Cancels every pending delayed call of an owner, or of one function of it.
    template <class T>
    void killDelayedCallsTo(const T* owner) {
        killDelayedCallsToKey(keyOf(owner));
    }
    template <class T>
    void killDelayedCallsTo(const std::shared_ptr<T>& owner) {
        killDelayedCallsToKey(keyOf(owner));
    }
    void killDelayedCallsTo(const CallKey& function);
    // Kills every animation it drives.
    void killAll();
    // Kills and lets go of every animation (and with them their targets and callbacks) now; a
    // callback or destructor that runs meanwhile may still use the manager. An app that ends
    // calls it before its own objects go, so nothing outlives them in a tween.
    void releaseAll();

    // Scheduled animations that have not ended (top level: timeline children count with their timeline).
    std::size_t activeCount() const;

    std::vector<TweenPtr> tweensOfKey(Key key) const;
    bool isTweeningKey(Key key) const;
    void killTweensOfKey(Key key, const std::vector<std::string_view>& properties = {});
    void killDelayedCallsToKey(Key owner);

private:
    friend class Tween;
    friend class Timeline;

    void schedule(AnimationPtr animation);
    void compact();
    void index(Tween* tween);
    void unindex(Tween* tween);
    // A tween starts: the target's other running tweens give up the properties it animates.
    void overwrite(Tween& tween);

    std::vector<AnimationPtr> roots_;
    std::vector<AnimationPtr> ended_;  // reused between frames, so compaction does not allocate
    std::unordered_map<Key, std::vector<Tween*>> byKey_;
    std::vector<Tween*> scratch_;
    double time_ = 0.0;
    bool advancing_ = false;
};

// Installs a manager for the lifetime of a scope (tests), restoring the previous one after.
class ScopedManager {
public:
    ScopedManager() : previous_(Manager::setCurrent(&manager_)) {}
    ~ScopedManager() { Manager::setCurrent(previous_); }
    ScopedManager(const ScopedManager&) = delete;
    ScopedManager& operator=(const ScopedManager&) = delete;

    Manager& operator*() { return manager_; }
    Manager* operator->() { return &manager_; }
    void advance(double dt) { manager_.advance(dt); }

private:
    Manager manager_;
    Manager* previous_;
};

// The same operations on the current manager.
inline TweenPtr to(std::shared_ptr<Target> target, double duration, Props props, Vars vars = {}) {
    return Manager::current().to(std::move(target), duration, std::move(props), std::move(vars));
}
inline TweenPtr from(std::shared_ptr<Target> target, double duration, Props props, Vars vars = {}) {
    return Manager::current().from(std::move(target), duration, std::move(props), std::move(vars));
}
inline TweenPtr fromTo(std::shared_ptr<Target> target, double duration, Props fromProps, Props toProps,
                       Vars vars = {}) {
    return Manager::current().fromTo(std::move(target), duration, std::move(fromProps), std::move(toProps),
                                     std::move(vars));
}
inline TweenPtr delayedCall(double delay, std::function<void()> fn, CallKey key = {}, int repeat = 0) {
    return Manager::current().delayedCall(delay, std::move(fn), std::move(key), repeat);
}
inline TimelinePtr timeline(TimelineVars vars = {}) {
    return Manager::current().timeline(std::move(vars));
}
template <class T>
std::vector<TweenPtr> tweensOf(const T& target) {
    return Manager::current().tweensOf(target);
}
template <class T>
bool isTweening(const T& target) {
    return Manager::current().isTweening(target);
}
template <class T>
void killTweensOf(const T& target, const std::vector<std::string_view>& properties = {}) {
    Manager::current().killTweensOf(target, properties);
}
template <class T>
void killDelayedCallsTo(const T& owner) {
    Manager::current().killDelayedCallsTo(owner);
}
inline void killDelayedCallsTo(const CallKey& function) {
    Manager::current().killDelayedCallsTo(function);
}

}  // namespace tween
