#include "tween/Manager.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace tween {

namespace {

Manager* g_current = nullptr;

}  // namespace

Manager& Manager::current() {
    static Manager fallback;
    return g_current ? *g_current : fallback;
}

Manager* Manager::setCurrent(Manager* manager) {
    Manager* previous = g_current;
    g_current = manager;
    return previous;
}

Manager::~Manager() {
    if (g_current == this) g_current = nullptr;
    releaseAll();
}

void Manager::releaseAll() {
    if (advancing_) {
        // From inside a callback: the advance under way lets them go once every animation has moved.
        killAll();
        return;
    }
    advancing_ = true;
    // What the animations hold (targets, the captures of their callbacks) may call back into this
    // manager as it goes: a released window's controller cancels its delayed calls. Every list is
    // emptied before anything is released, so those calls find a consistent, empty manager; what
    // they schedule meanwhile is released in the next round.
    while (!roots_.empty() || !byKey_.empty() || !ended_.empty()) {
        killAll();
        std::vector<AnimationPtr> roots = std::move(roots_);
        roots_.clear();
        for (auto& a : roots) a->detach();
        for (auto& [key, list] : byKey_)
            for (Tween* t : list) {
                t->indexed_ = false;
                t->detach();
            }
        byKey_.clear();
        std::vector<AnimationPtr> ended = std::move(ended_);
        ended_.clear();
        roots.clear();
        ended.clear();
    }
    advancing_ = false;
}

void Manager::advance(double dt) {
    if (advancing_) return;
    if (!std::isfinite(dt) || dt < 0.0) dt = 0.0;
    time_ += dt;
    advancing_ = true;
    // A throwing callback must not cost the other animations their frame: the first exception is
    // passed on to the frame loop once every animation has moved.
    std::exception_ptr error;
    const std::size_t n = roots_.size();
    for (std::size_t i = 0; i < n; ++i) {
        // By index, with a plain pointer: callbacks may schedule more (reallocating roots_),
        // but nothing leaves roots_ before compaction, so the animation stays alive.
        Animation* a = roots_[i].get();
        if (!a->active() || a->paused_ || a->parent_) continue;
        try {
            a->setTime(a->time_ + dt);
        } catch (...) {
            if (!error) error = std::current_exception();
        }
    }
    compact();
    advancing_ = false;
    if (error) std::rethrow_exception(error);
}

void Manager::compact() {
    std::size_t w = 0;
    for (std::size_t r = 0; r < roots_.size(); ++r) {
        AnimationPtr& a = roots_[r];
        if (a->active() && !a->parent_) {
            if (w != r) roots_[w] = std::move(a);
            ++w;
        } else if (!a->active()) {
            ended_.push_back(std::move(a));
        } else {
            a.reset();  // moved into a timeline, which holds it now
        }
    }
    roots_.resize(w);
    // Released one by one after the list is consistent: a destructor may schedule new tweens.
    while (!ended_.empty()) {
        AnimationPtr a = std::move(ended_.back());
        ended_.pop_back();
        a->releaseCallbacks();
    }
}

TweenPtr Manager::to(std::shared_ptr<Target> target, double duration, Props to, Vars vars) {
    auto t =
        Tween::make(*this, Tween::Kind::To, std::move(target), duration, {}, std::move(to), std::move(vars));
    schedule(t);
    return t;
}

TweenPtr Manager::from(std::shared_ptr<Target> target, double duration, Props from, Vars vars) {
    auto t = Tween::make(*this, Tween::Kind::From, std::move(target), duration, std::move(from), {},
                         std::move(vars));
    schedule(t);
    return t;
}

TweenPtr Manager::fromTo(std::shared_ptr<Target> target, double duration, Props from, Props to, Vars vars) {
    auto t = Tween::make(*this, Tween::Kind::FromTo, std::move(target), duration, std::move(from),
                         std::move(to), std::move(vars));
    schedule(t);
    return t;
}

TweenPtr Manager::delayedCall(double delay, std::function<void()> fn, CallKey key, int repeat) {
    Vars v;
    v.repeat = repeat;
    if (repeat != 0) v.onRepeat = fn;
    v.onComplete = std::move(fn);
    auto t = Tween::make(*this, Tween::Kind::Call, nullptr, delay, {}, {}, std::move(v), std::move(key));
    schedule(t);
    return t;
}

TimelinePtr Manager::timeline(TimelineVars vars) {
    auto t = Timeline::make(*this, std::move(vars));
    schedule(t);
    return t;
}

void Manager::schedule(AnimationPtr animation) {
    roots_.push_back(std::move(animation));
}

void Manager::index(Tween* tween) {
    auto& list = byKey_[tween->key_];
    tween->indexPos_ = list.size();
    list.push_back(tween);
    tween->indexed_ = true;
}

void Manager::unindex(Tween* tween) {
    tween->indexed_ = false;
    auto it = byKey_.find(tween->key_);
    if (it == byKey_.end()) return;
    auto& list = it->second;
    // Swap-remove through the remembered position: constant time however many tweens a target has.
    const std::size_t pos = tween->indexPos_;
    if (pos >= list.size() || list[pos] != tween) return;
    list[pos] = list.back();
    list[pos]->indexPos_ = pos;
    list.pop_back();
    if (list.empty()) byKey_.erase(it);
}

void Manager::overwrite(Tween& tween) {
    if (tween.channels_.empty()) return;
    auto it = byKey_.find(tween.key_);
    if (it == byKey_.end()) return;
    // A copy: yielding may kill a tween, which takes it out of the index. No user code runs here,
    // so scratch_ is never in use twice.
    scratch_.assign(it->second.begin(), it->second.end());
    for (Tween* other : scratch_)
        if (other != &tween && other->active() && other->started_) other->yieldTo(tween);
    scratch_.clear();
}

std::vector<TweenPtr> Manager::tweensOfKey(Key key) const {
    std::vector<TweenPtr> out;
    auto it = byKey_.find(key);
    if (!key || it == byKey_.end()) return out;
    for (Tween* t : it->second)
        if (t->active()) out.push_back(std::static_pointer_cast<Tween>(t->shared_from_this()));
    return out;
}

bool Manager::isTweeningKey(Key key) const {
    auto it = byKey_.find(key);
    if (!key || it == byKey_.end()) return false;
    return std::any_of(it->second.begin(), it->second.end(), [](const Tween* t) { return t->running(); });
}

void Manager::killTweensOfKey(Key key, const std::vector<std::string_view>& properties) {
    auto it = byKey_.find(key);
    if (!key || it == byKey_.end()) return;
    // Kills run no user code, so the scratch list cannot be needed twice at once.
    scratch_.assign(it->second.begin(), it->second.end());
    for (Tween* t : scratch_) {
        if (properties.empty())
            t->kill();
        else
            t->dropProperties(properties);
    }
    scratch_.clear();
}

void Manager::killDelayedCallsToKey(Key owner) {
    if (!owner) return;
    for (auto& a : roots_)
        if (auto* t = dynamic_cast<Tween*>(a.get()); t && t->isDelayedCall() && t->call_.owner == owner)
            t->kill();
}

void Manager::killDelayedCallsTo(const CallKey& function) {
    if (!function.owner) return;
    for (auto& a : roots_)
        if (auto* t = dynamic_cast<Tween*>(a.get());
            t && t->isDelayedCall() && t->call_.owner == function.owner && t->call_.name == function.name)
            t->kill();
}

void Manager::killAll() {
    // By index: killing runs no user code, but keep to one pattern for roots_.
    for (std::size_t i = 0; i < roots_.size(); ++i) roots_[i]->kill();
}

std::size_t Manager::activeCount() const {
    return static_cast<std::size_t>(std::count_if(
        roots_.begin(), roots_.end(), [](const AnimationPtr& a) { return a->active() && !a->parent_; }));
}

}  // namespace tween
