// A group of tweens, delayed functions and nested timelines placed at offsets on one clock, with
// its own callbacks; completing or killing the timeline completes or kills all of it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "tween/Animation.h"
#include "tween/Tween.h"

namespace tween {

struct TimelineVars {
    double delay = 0.0;
    bool paused = false;
    std::function<void()> onStart{};
    std::function<void()> onUpdate{};
    std::function<void()> onComplete{};
};

class Timeline final : public Animation {
  public:
    // Use Manager::timeline (or tween::timeline) to make one.
    static std::shared_ptr<Timeline> make(Manager& manager, TimelineVars vars);
    ~Timeline() override;

    // Each adds a child starting `at` seconds into the timeline; without `at` the child starts
    // where the timeline currently ends, so plain calls build a sequence.
    TweenPtr to(std::shared_ptr<Target> target, double duration, Props to, Vars vars = {},
                std::optional<double> at = std::nullopt);
    TweenPtr from(std::shared_ptr<Target> target, double duration, Props from, Vars vars = {},
                  std::optional<double> at = std::nullopt);
    TweenPtr fromTo(std::shared_ptr<Target> target, double duration, Props from, Props to, Vars vars = {},
                    std::optional<double> at = std::nullopt);
    TweenPtr call(std::function<void()> fn, std::optional<double> at = std::nullopt);
    // Moves a scheduled animation (a tween, a nested timeline) into this timeline. False when it has
    // ended, already belongs to a timeline, or is this timeline or one of its ancestors.
    bool add(const AnimationPtr& child, std::optional<double> at = std::nullopt);

    void complete() override;
    void kill() override;
    double totalDuration() const override;
    // End of the last child, without the timeline's own delay.
    double duration() const { return duration_; }
    std::size_t childCount() const { return children_.size(); }

  private:
    struct Child {
        AnimationPtr anim;
        double at = 0.0;
    };

    Timeline(Manager& manager, TimelineVars vars);

    void setTime(double t) override;
    void releaseCallbacks() override;
    void detach() override;

    void adopt(const AnimationPtr& child, std::optional<double> at);
    void sortChildren();
    void finish();

    std::vector<Child> children_;
    double delay_ = 0.0;
    double duration_ = 0.0;
    bool unsorted_ = false;
    bool rendering_ = false;
    std::function<void()> onStart_, onUpdate_, onComplete_;
};

using TimelinePtr = std::shared_ptr<Timeline>;

}  // namespace tween
