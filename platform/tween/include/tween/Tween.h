// One tween: several numeric properties of one target (or plain getter/setter pairs) moved from
// start to end values over a duration, with delay, ease, repeat, yoyo and callbacks. Delayed calls
// are tweens without properties. Tweens are made by a Manager or a Timeline (tween/Manager.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tween/Animation.h"
#include "tween/Ease.h"
#include "tween/Target.h"

namespace tween {

// One animated property and the value it goes to (to-tweens) or comes from (from-tweens).
// The name "autoAlpha" animates "alpha" with automatic visibility (see docs/tween.md).
struct Prop {
    Prop(std::string name, double value) : name(std::move(name)), value(value) {}

    // A packed 0xRRGGBB value, animated channel by channel.
    static Prop colour(std::string name, std::uint32_t rgb) {
        Prop p(std::move(name), static_cast<double>(rgb & 0xFFFFFFu));
        p.isColour = true;
        return p;
    }
    // A value reached through plain functions instead of the tween's Target; the name still takes
    // part in overwriting and killTweensOf(key, {name}).
    static Prop accessor(std::string name, std::function<double()> get, std::function<void(double)> set,
                         double value) {
        Prop p(std::move(name), value);
        p.get = std::move(get);
        p.set = std::move(set);
        return p;
    }

    std::string name;
    double value = 0.0;
    bool isColour = false;
    std::function<double()> get;
    std::function<void(double)> set;
};
using Props = std::vector<Prop>;

struct Vars {
    double delay = 0.0;
    Ease ease = nullptr;  // nullptr: ease::defaultEase
    int repeat = 0;       // extra passes; negative: for ever
    double repeatDelay = 0.0;
    bool yoyo = false;  // every other pass runs backwards
    bool paused = false;
    // Write the start values at creation. Default: yes for from- and fromTo-tweens, no for to-tweens.
    std::optional<bool> immediateRender{};
    // When it starts, take its properties over from the target's running tweens.
    bool overwrite = true;
    // Identity for a tween without a Target (accessor properties), for overwrite and killTweensOf.
    Key key = nullptr;
    std::function<void()> onStart{};
    std::function<void()> onUpdate{};
    std::function<void()> onRepeat{};  // at the end of every pass but the last
    std::function<void()> onComplete{};
};

// The identity of a delayed call: its owner and a name for the function, so that every pending
// call of one function of one owner can be cancelled (std::function cannot be compared).
struct CallKey {
    CallKey() = default;
    template <class T>
    CallKey(const T* owner, std::string name = {}) : owner(keyOf(owner)), name(std::move(name)) {}
    template <class T>
    CallKey(const std::shared_ptr<T>& owner, std::string name = {})
        : owner(keyOf(owner)), name(std::move(name)) {}

    Key owner = nullptr;
    std::string name;
};

class Tween final : public Animation {
  public:
    enum class Kind { To, From, FromTo, Call };

    // Use Manager::to/from/fromTo/delayedCall or the Timeline's versions instead.
    static std::shared_ptr<Tween> make(Manager& manager, Kind kind, std::shared_ptr<Target> target,
                                       double duration, Props from, Props to, Vars vars, CallKey call = {});
    ~Tween() override;

    void complete() override;
    void kill() override;
    double totalDuration() const override;

    Kind kind() const { return kind_; }
    const std::shared_ptr<Target>& target() const { return target_; }
    Key key() const { return key_; }
    double duration() const { return duration_; }
    double delay() const { return delay_; }
    int repeat() const { return repeat_; }
    bool yoyo() const { return yoyo_; }
    bool isDelayedCall() const { return kind_ == Kind::Call; }
    const CallKey& callKey() const { return call_; }

    // Names of the target properties it still animates ("autoAlpha" shows as "alpha").
    std::vector<std::string> properties() const;
    bool animates(std::string_view property) const;
    // Stops animating these properties; a tween left with none is killed. Returns how many went.
    std::size_t dropProperties(const std::vector<std::string_view>& names);

  private:
    struct Channel {
        std::string name;
        std::function<double()> get;
        std::function<void(double)> set;
        double from = 0.0;
        double to = 0.0;
        bool colour = false;
        bool readStart = false;  // a to-value: the start is whatever the property holds at start
        bool readEnd = false;    // a from-value without immediate render: the end is read at start
    };

    Tween(Manager& manager, Kind kind);

    void setTime(double t) override;
    void releaseCallbacks() override;

    void begin();
    void render(long long pass, double passTime);
    void finish();
    bool read(const Channel& c, double& out) const;
    void write(const Channel& c, double v);
    bool hasAlpha() const;
    void hideIfTransparent();
    void dropChannel(std::size_t i);
    // Overwriting: gives up every property that `newer` animates; killed when none is left.
    void yieldTo(const Tween& newer);

    Kind kind_;
    std::shared_ptr<Target> target_;
    Key key_ = nullptr;
    CallKey call_;
    std::vector<Channel> channels_;
    bool hadChannels_ = false;
    bool autoAlpha_ = false;
    bool overwrite_ = true;
    bool indexed_ = false;
    std::size_t indexPos_ = 0;  // place in the manager's list for this target
    double duration_ = 0.0;
    double delay_ = 0.0;
    double repeatDelay_ = 0.0;
    int repeat_ = 0;
    bool yoyo_ = false;
    long long pass_ = 0;
    Ease ease_ = ease::defaultEase;
    std::function<void()> onStart_, onUpdate_, onRepeat_, onComplete_;

    friend class Manager;
};

using TweenPtr = std::shared_ptr<Tween>;

}  // namespace tween
