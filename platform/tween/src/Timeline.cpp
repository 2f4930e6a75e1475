/*
 * Plays a group of animations against one shared clock. Children are adopted with a start offset,
 * and setTime hands each one the timeline's local time minus that offset, so nested timelines work
 * the same way. The child list is kept in offset order, which lets an update stop at the first
 * child that is not due. User callbacks may run in the middle of an update, so the code checks
 * active() after them and walks the children by index.
 */
#include "tween/Timeline.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tween/Manager.h"

namespace tween {

namespace {
// NaN, infinity and negative values all become 0.
double sane(double v) {
    return std::isfinite(v) && v > 0.0 ? v : 0.0;
}
}  // namespace

Timeline::Timeline(Manager& manager, TimelineVars vars)
    : Animation(&manager),
      delay_(sane(vars.delay)),
      onStart_(std::move(vars.onStart)),
      onUpdate_(std::move(vars.onUpdate)),
      onComplete_(std::move(vars.onComplete)) {
    paused_ = vars.paused;
}

Timeline::~Timeline() {
    // Children that someone else still holds must not point at a timeline that is gone.
    for (Child& c : children_)
        if (c.anim && c.anim->parent_ == this) c.anim->parent_ = nullptr;
}

std::shared_ptr<Timeline> Timeline::make(Manager& manager, TimelineVars vars) {
    return std::shared_ptr<Timeline>(new Timeline(manager, std::move(vars)));
}

namespace {
// After detach() there is no manager, so new children are made with the current one.
Manager& managerOf(Manager* m) {
    return m ? *m : Manager::current();
}
}  // namespace

TweenPtr Timeline::to(std::shared_ptr<Target> target, double duration, Props to, Vars vars,
                      std::optional<double> at) {
    auto t = Tween::make(managerOf(manager_), Tween::Kind::To, std::move(target), duration, {}, std::move(to),
                         std::move(vars));
    adopt(t, at);
    return t;
}

// Tween::make writes the start values straight away unless vars.immediateRender is false, so the
// target changes now and not when the timeline reaches this child. The same goes for fromTo.
TweenPtr Timeline::from(std::shared_ptr<Target> target, double duration, Props from, Vars vars,
                        std::optional<double> at) {
    auto t = Tween::make(managerOf(manager_), Tween::Kind::From, std::move(target), duration, std::move(from),
                         {}, std::move(vars));
    adopt(t, at);
    return t;
}

TweenPtr Timeline::fromTo(std::shared_ptr<Target> target, double duration, Props from, Props to, Vars vars,
                          std::optional<double> at) {
    auto t = Tween::make(managerOf(manager_), Tween::Kind::FromTo, std::move(target), duration,
                         std::move(from), std::move(to), std::move(vars));
    adopt(t, at);
    return t;
}

// A tween of zero length completes on the first update that reaches its offset, and that
// completion runs fn.
TweenPtr Timeline::call(std::function<void()> fn, std::optional<double> at) {
    Vars v;
    v.onComplete = std::move(fn);
    auto t = Tween::make(managerOf(manager_), Tween::Kind::Call, nullptr, 0.0, {}, {}, std::move(v));
    adopt(t, at);
    return t;
}

bool Timeline::add(const AnimationPtr& child, std::optional<double> at) {
    if (!child || !child->active() || child->parent_) return false;
    // Refuses the timeline itself and any of its ancestors, since a cycle would make setTime
    // recurse without end.
    for (const Animation* a = this; a; a = a->parent_)
        if (a == child.get()) return false;
    adopt(child, at);
    return true;
}

void Timeline::adopt(const AnimationPtr& child, std::optional<double> at) {
    if (!active()) {
        // Nothing would ever move it.
        std::fprintf(stderr, "tween: animation added to a timeline that has ended; killed\n");
        child->kill();
        return;
    }
    // Without an offset the child goes after everything added so far: with duration_ at 2, a child
    // lasting 1 starts at 2 and moves duration_ to 3.
    const double start = at ? sane(*at) : duration_;
    // A child that is also in the manager's roots_ is skipped there from now on, because advance()
    // passes over animations with a parent; compact() then drops it from that list.
    child->parent_ = this;
    if (!children_.empty() && start < children_.back().at) unsorted_ = true;
    children_.push_back({child, start});
    duration_ = std::max(duration_, start + child->totalDuration());
    // Sorting during an update would move children under the index loop in setTime, which sorts
    // when its loop is done.
    if (unsorted_ && !rendering_) sortChildren();
}

void Timeline::sortChildren() {
    // Stable: children at the same offset keep the order they were added in, so the later one
    // wins a property both animate.
    std::stable_sort(children_.begin(), children_.end(),
                     [](const Child& a, const Child& b) { return a.at < b.at; });
    unsorted_ = false;
}

double Timeline::totalDuration() const {
    return delay_ + duration_;
}

void Timeline::setTime(double t) {
    if (!active()) return;
    time_ = t;
    if (t < delay_ - kTimeEpsilon) return;
    if (!started_) {
        started_ = true;
        if (onStart_) {
            onStart_();
            if (!active()) return;
        }
    }
    const double local = std::max(0.0, t - delay_);
    rendering_ = true;
    // Children added by callbacks during this loop get their first update on the next call.
    const std::size_t n = children_.size();
    for (std::size_t i = 0; i < n; ++i) {
        // By index: a child's callback may add children (and so reallocate the list).
        const double at = children_[i].at;
        if (local < at - kTimeEpsilon) {
            // Stopping early is only right while the list is sorted.
            if (unsorted_) continue;
            break;
        }
        Animation* c = children_[i].anim.get();
        if (!c->active() || c->paused_ || c->parent_ != this) continue;
        c->setTime(local - at);
        if (!active()) {
            rendering_ = false;
            return;
        }
    }
    rendering_ = false;
    if (unsorted_) sortChildren();
    if (onUpdate_) {
        onUpdate_();
        if (!active()) return;
    }
    // Reads duration_ after the callbacks, so children they added can extend the timeline. An
    // endless child makes it infinite, and this test then never passes.
    if (local >= duration_ - kTimeEpsilon) finish();
}

void Timeline::finish() {
    // Keeps the timeline alive if onComplete_ drops the last other owner.
    auto self = shared_from_this();
    state_ = State::Completed;
    if (onComplete_) onComplete_();
    raiseComplete();
}

void Timeline::complete() {
    if (!active() || completing_) return;
    auto self = shared_from_this();
    // Stops a callback that calls complete() again from starting a second walk.
    completing_ = true;
    if (!started_) {
        started_ = true;
        if (onStart_) {
            onStart_();
            if (!active()) return;
        }
    }
    if (unsorted_) sortChildren();
    // The size is read again on each turn, so children appended by callbacks are completed too.
    for (std::size_t i = 0; i < children_.size(); ++i) {
        AnimationPtr c = children_[i].anim;
        if (c->active() && c->parent_ == this) c->complete();
        if (!active()) return;
    }
    if (std::isfinite(duration_)) time_ = delay_ + duration_;
    if (onUpdate_) {
        onUpdate_();
        if (!active()) return;
    }
    finish();
}

void Timeline::kill() {
    if (!active()) return;
    // Set before the children are killed. No callbacks run, and children that have already ended
    // ignore the call.
    state_ = State::Killed;
    for (std::size_t i = 0; i < children_.size(); ++i)
        if (children_[i].anim->parent_ == this) children_[i].anim->kill();
}

void Timeline::releaseCallbacks() {
    // A callback that captured a shared pointer to this timeline would otherwise keep it alive for
    // ever. Children still active keep theirs.
    onStart_ = nullptr;
    onUpdate_ = nullptr;
    onComplete_ = nullptr;
    for (Child& c : children_)
        if (!c.anim->active()) c.anim->releaseCallbacks();
}

void Timeline::detach() {
    manager_ = nullptr;
    for (Child& c : children_) c.anim->detach();
}

}  // namespace tween
