// One deed of the deeds window: name and description, the gift, and either the progress, the
// button that collects the gift, or (once collected) the Share button.
#pragma once

#include <memory>
#include <string>

#include "components/BaseListItemRenderer.h"

class Deed;
class BaseButton;
class AppModel;
class FBController;
namespace display {
class Image;
class NineSliceImage;
}  // namespace display
namespace ui {
class Label;
}

class DeedItemRenderer : public BaseListItemRenderer {
public:
    enum class State { InProgress, Collectable, Claimed };
    static State stateOf(const Deed& d);
    // progress x 100 / goal with two decimals, a blank and "%"; a goal of 0 counts as done.
    static std::string progressText(const Deed& d);

    static constexpr double BOX_WIDTH = 60, BOX_HEIGHT = 10;

    void inject(di::Injector& in) override;
    std::shared_ptr<AppModel> appModel;
    std::shared_ptr<FBController> fbController;

    const std::shared_ptr<ui::Label>& progressLabel() const { return progress_; }
    const std::shared_ptr<BaseButton>& rewardButton() const { return reward_; }
    const std::shared_ptr<BaseButton>& shareButton() const { return share_; }

protected:
    void initialize() override;
    void commitData() override;

private:
    void show(State s);
    void collect();
    void share();
    std::string zone() const;

    std::shared_ptr<display::NineSliceImage> box_;
    std::shared_ptr<ui::Label> name_, desc_, gift_, progress_;
    std::shared_ptr<display::Image> coin_, claimedIcon_;
    std::shared_ptr<BaseButton> reward_, share_;
    float w_ = 0, h_ = 0;
};
