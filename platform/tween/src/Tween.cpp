/*
 * Animates named properties of a target, or of custom getters and setters, over time. Tween::make
 * turns the property lists into channels with a start and an end; whichever value is not known yet
 * is read in begin(), on the first update past the delay. From then on setTime works out the pass
 * and the position in it, render writes the values, and the callbacks follow. While it is active,
 * a tween with a key is listed in the manager's index, which lets a newer tween take properties
 * from it through yieldTo.
 */
#include "tween/Tween.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "tween/Manager.h"

namespace tween {

namespace {

constexpr std::string_view kAutoAlpha = "autoAlpha";
constexpr std::string_view kAlpha = "alpha";

double sane(double v) {
    return std::isfinite(v) && v > 0.0 ? v : 0.0;
}

// Blends each 8-bit part on its own, as blending the packed number would carry between parts.
// Halfway from 0xFF0000 to 0x0000FF, red and blue both round from 127.5 to 128, giving 0x800080.
// The clamp matters because back and elastic eases give ratios outside 0 to 1.
double lerpColour(double from, double to, double ratio) {
    auto a = static_cast<std::uint32_t>(from);
    auto b = static_cast<std::uint32_t>(to);
    std::uint32_t out = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
        const double ca = (a >> shift) & 0xFFu;
        const double cb = (b >> shift) & 0xFFu;
        const double c = std::clamp(std::round(ca + (cb - ca) * ratio), 0.0, 255.0);
        out |= static_cast<std::uint32_t>(c) << shift;
    }
    return out;
}

// Limits the value to 0xFFFFFF and drops fractions, so the cast to an unsigned integer is always
// in range.
double toColour(double v) {
    if (!std::isfinite(v) || v < 0.0) return 0.0;
    return static_cast<double>(static_cast<std::uint32_t>(std::min(v, 16777215.0)));
}

}  // namespace

Tween::Tween(Manager& manager, Kind kind) : Animation(&manager), kind_(kind) {}

Tween::~Tween() {
    // The index holds plain pointers, so a tween must leave it before it dies. A manager being
    // destroyed clears indexed_ and detaches first.
    if (indexed_ && manager_) manager_->unindex(this);
}

std::shared_ptr<Tween> Tween::make(Manager& manager, Kind kind, std::shared_ptr<Target> target,
                                   double duration, Props from, Props to, Vars vars, CallKey call) {
    std::shared_ptr<Tween> t(new Tween(manager, kind));
    t->target_ = std::move(target);
    t->key_ = t->target_ ? keyOf(t->target_.get()) : vars.key;
    t->call_ = std::move(call);
    t->duration_ = sane(duration);
    t->delay_ = sane(vars.delay);
    t->repeatDelay_ = sane(vars.repeatDelay);
    // Any negative count means repeat for ever and is stored as -1.
    t->repeat_ = vars.repeat < 0 ? -1 : vars.repeat;
    t->yoyo_ = vars.yoyo;
    t->paused_ = vars.paused;
    t->overwrite_ = vars.overwrite;
    t->ease_ = vars.ease ? vars.ease : ease::defaultEase;
    t->onStart_ = std::move(vars.onStart);
    t->onUpdate_ = std::move(vars.onUpdate);
    t->onRepeat_ = std::move(vars.onRepeat);
    t->onComplete_ = std::move(vars.onComplete);

    // From-tweens list their start values in `to` too; fromTo pairs them by name.
    Props& main = kind == Kind::From ? from : to;
    const bool immediate = vars.immediateRender.value_or(kind == Kind::From || kind == Kind::FromTo);
    for (Prop& p : main) {
        Channel c;
        if (p.name == kAutoAlpha) {
            t->autoAlpha_ = true;
            // autoAlpha is animated as plain alpha; the autoAlpha_ flag adds the switching of
            // visibility.
            c.name = kAlpha;
        } else {
            c.name = std::move(p.name);
        }
        c.get = std::move(p.get);
        c.set = std::move(p.set);
        c.colour = p.isColour;
        if (!std::isfinite(p.value)) {
            std::fprintf(stderr, "tween: property '%s' has no finite value; not animated\n", c.name.c_str());
            continue;
        }
        if (!t->target_ && !(c.get && c.set)) {
            std::fprintf(stderr, "tween: property '%s' has no target; not animated\n", c.name.c_str());
            continue;
        }
        const double value = c.colour ? toColour(p.value) : p.value;
        if (kind == Kind::From) {
            c.from = value;
            if (immediate) {
                // The current value is the end of a from-tween, so it must be read before the
                // start values are written below.
                if (!t->read(c, c.to)) continue;
            } else {
                // The end is read in begin() instead, after any delay.
                c.readEnd = true;
            }
        } else {
            c.to = value;
            // Starts from whatever the target shows when the tween begins. In fromTo, a matching
            // finite entry in `from` replaces that; a name found only in `from` is ignored.
            c.readStart = true;
            if (kind == Kind::FromTo) {
                for (const Prop& f : from) {
                    const bool same = f.name == c.name || (f.name == kAutoAlpha && c.name == kAlpha);
                    if (same && std::isfinite(f.value)) {
                        c.from = c.colour ? toColour(f.value) : f.value;
                        c.readStart = false;
                    }
                }
            }
        }
        t->channels_.push_back(std::move(c));
    }
    t->hadChannels_ = !t->channels_.empty();
    // The flag was set before the property was checked, so clear it if the alpha channel was
    // rejected.
    if (!t->hasAlpha()) t->autoAlpha_ = false;

    if (immediate && kind != Kind::Call) {
        // Shows the start values now, even if a delay is still to come. Every channel has been
        // read by this point, so a setter cannot change an end value taken from the target.
        for (const Channel& c : t->channels_)
            if (!c.readStart) t->write(c, c.from);
        if (t->autoAlpha_) t->hideIfTransparent();
    }
    if (t->key_) manager.index(t.get());
    return t;
}

// A custom getter goes before the target. On failure `out` may already have been changed, so
// callers drop the channel.
bool Tween::read(const Channel& c, double& out) const {
    bool ok = false;
    if (c.get) {
        out = c.get();
        ok = true;
    } else if (target_) {
        ok = target_->tweenGet(c.name, out);
    }
    if (!ok || !std::isfinite(out)) {
        std::fprintf(stderr, "tween: target has no numeric property '%s'; not animated\n", c.name.c_str());
        return false;
    }
    if (c.colour) out = toColour(out);
    return true;
}

void Tween::write(const Channel& c, double v) {
    if (c.set)
        c.set(v);
    else if (target_)
        target_->tweenSet(c.name, v);
}

bool Tween::hasAlpha() const {
    return std::any_of(channels_.begin(), channels_.end(), [](const Channel& c) { return c.name == kAlpha; });
}

void Tween::hideIfTransparent() {
    if (!target_) return;
    // Reads alpha back from the target and does not rely on the channel's own end value, so a
    // tween that ends above 0 leaves the target visible.
    double alpha = 1.0;
    if (target_->tweenGet(kAlpha, alpha) && alpha <= 0.0 && target_->tweenVisible())
        target_->tweenSetVisible(false);
}

double Tween::totalDuration() const {
    // Handled apart because the formula below needs a real count. With delay 1, duration 2, two
    // repeats and repeatDelay 0.5 it gives 1 + 6 + 1 = 8.
    if (repeat_ < 0) return std::numeric_limits<double>::infinity();
    return delay_ + duration_ * (repeat_ + 1.0) + repeatDelay_ * repeat_;
}

void Tween::begin() {
    started_ = true;
    // Done here and not in make(), so a delayed tween leaves others running until it really
    // starts. It comes before the reads, so the older tweens have let go of shared properties by
    // then.
    if (overwrite_ && key_ && manager_) manager_->overwrite(*this);
    for (std::size_t i = 0; i < channels_.size();) {
        Channel& c = channels_[i];
        bool ok = true;
        if (c.readStart) ok = read(c, c.from);
        if (ok && c.readEnd) ok = read(c, c.to);
        // Both ends are now fixed, and later passes reuse them.
        c.readStart = c.readEnd = false;
        if (ok)
            ++i;
        else
            dropChannel(i);
    }
    // Shown before the first render, or a fade-in would run on a hidden target.
    if (autoAlpha_ && hasAlpha() && target_ && !target_->tweenVisible()) target_->tweenSetVisible(true);
    if (onStart_) onStart_();
}

void Tween::render(long long pass, double passTime) {
    double p = duration_ > 0.0 ? passTime / duration_ : 1.0;
    // Odd passes run backwards, so the easing is mirrored too: a quarter of the way into pass 1, p
    // is 0.75.
    if (yoyo_ && (pass & 1)) p = 1.0 - p;
    // The ends skip the ease function, so a custom curve that misses 0 or 1 still starts and lands
    // exactly.
    const double ratio = p >= 1.0 ? 1.0 : p <= 0.0 ? 0.0 : ease_(p);
    // By index: a setter may end up killing properties of this very tween.
    for (std::size_t i = 0; i < channels_.size(); ++i) {
        const Channel& c = channels_[i];
        // Uses c.to itself at the end, because from + (to - from) can be off by rounding.
        const double v = c.colour       ? lerpColour(c.from, c.to, ratio)
                         : ratio == 1.0 ? c.to
                                        : c.from + (c.to - c.from) * ratio;
        write(c, v);
    }
}

void Tween::setTime(double t) {
    if (state_ != State::Active) return;
    time_ = t;
    if (t < delay_ - kTimeEpsilon) return;
    if (!started_) {
        begin();
        if (!active()) return;
    }
    const double elapsed = std::max(0.0, t - delay_);
    const double cycle = duration_ + repeatDelay_;
    long long pass = 0;
    double passTime = duration_;
    bool done = false;
    // The last frame is forced to the end of the last pass, however far the time step overshot.
    // With yoyo and an odd repeat count, that end is the start value.
    if (repeat_ >= 0 && elapsed >= totalDuration() - delay_ - kTimeEpsilon) {
        pass = repeat_;
        done = true;
    } else if (cycle <= 0.0) {
        // Zero-length passes for ever: one pass per update rather than infinitely many.
        pass = pass_ + 1;
    } else {
        // With duration 1, repeatDelay 0.5 and elapsed 2.7, this is pass 1 and passTime is 1.2,
        // clamped to 1, so the end value holds during the gap. The epsilon counts a time just
        // short of a boundary as the new pass, and the clamp lifts the slightly negative remainder
        // to 0.
        pass = static_cast<long long>(std::floor((elapsed + kTimeEpsilon) / cycle));
        if (repeat_ >= 0) pass = std::min<long long>(pass, repeat_);
        passTime = std::clamp(elapsed - static_cast<double>(pass) * cycle, 0.0, duration_);
    }
    render(pass, passTime);
    if (!active()) return;
    if (onUpdate_) {
        onUpdate_();
        if (!active()) return;
    }
    // A long step can cross several passes, and each one gets its own onRepeat_. A delayed call
    // with repeat 2 therefore runs its function twice here and once more in finish().
    while (pass_ < pass) {
        ++pass_;
        if (onRepeat_) {
            onRepeat_();
            if (!active()) return;
        }
    }
    if (done) finish();
}

void Tween::finish() {
    auto self = shared_from_this();  // a callback may drop the last other owner
    state_ = State::Completed;
    // Leaves the index before the callbacks, so a tween started by onComplete_ does not find this
    // one there.
    if (indexed_ && manager_) manager_->unindex(this);
    // Comes before onComplete_, which then sees the final visibility.
    if (autoAlpha_ && hasAlpha()) hideIfTransparent();
    if (onComplete_) onComplete_();
    raiseComplete();
}

void Tween::complete() {
    if (!active() || completing_) return;
    auto self = shared_from_this();
    completing_ = true;
    if (!started_) {
        // Completing during the delay still reads the start values and runs onStart_.
        begin();
        if (!active()) return;
    }
    // Jumps to the last pass without raising the skipped onRepeat_ calls. An endless tween has no
    // last pass and ends as if on its first.
    pass_ = repeat_ < 0 ? 0 : repeat_;
    render(pass_, duration_);
    if (!active()) return;
    if (onUpdate_) {
        onUpdate_();
        if (!active()) return;
    }
    finish();
}

// Values stay as last written, and no callback runs.
void Tween::kill() {
    if (!active()) return;
    state_ = State::Killed;
    if (indexed_ && manager_) manager_->unindex(this);
}

void Tween::releaseCallbacks() {
    onStart_ = nullptr;
    onUpdate_ = nullptr;
    onRepeat_ = nullptr;
    onComplete_ = nullptr;
    // Getters and setters can hold captured objects as well. The channels stay, so properties()
    // still lists their names.
    for (Channel& c : channels_) {
        c.get = nullptr;
        c.set = nullptr;
    }
}

std::vector<std::string> Tween::properties() const {
    std::vector<std::string> out;
    out.reserve(channels_.size());
    for (const Channel& c : channels_) out.push_back(c.name);
    return out;
}

bool Tween::animates(std::string_view property) const {
    // Channels are stored under alpha, so the other name must be translated to match.
    if (property == kAutoAlpha) property = kAlpha;
    return std::any_of(channels_.begin(), channels_.end(),
                       [&](const Channel& c) { return c.name == property; });
}

void Tween::dropChannel(std::size_t i) {
    channels_.erase(channels_.begin() + static_cast<std::ptrdiff_t>(i));
    // Once alpha is gone, this tween must no longer hide the target when it finishes.
    if (!hasAlpha()) autoAlpha_ = false;
}

// Gives up only the properties both tweens name: one moving x and y goes on with y when a newer
// one takes x. It is killed only if that leaves it with nothing.
void Tween::yieldTo(const Tween& newer) {
    bool dropped = false;
    for (std::size_t i = 0; i < channels_.size();) {
        const bool hit = std::any_of(newer.channels_.begin(), newer.channels_.end(),
                                     [&](const Channel& n) { return n.name == channels_[i].name; });
        if (hit) {
            dropChannel(i);
            dropped = true;
        } else {
            ++i;
        }
    }
    if (dropped && channels_.empty()) kill();
}

std::size_t Tween::dropProperties(const std::vector<std::string_view>& names) {
    std::size_t dropped = 0;
    for (std::size_t i = 0; i < channels_.size();) {
        const bool hit = std::any_of(names.begin(), names.end(), [&](std::string_view n) {
            return n == channels_[i].name || (n == kAutoAlpha && channels_[i].name == kAlpha);
        });
        if (hit) {
            dropChannel(i);
            ++dropped;
        } else {
            ++i;
        }
    }
    // A tween that never had channels, such as a keyed call, is not ended by dropping properties.
    if (dropped && hadChannels_ && channels_.empty()) kill();
    return dropped;
}

}  // namespace tween
