// Shows one tooltip bubble at a time on the top layer, above every window.
#pragma once

#include <memory>

#include "controllers/BaseController.h"
#include "display/Sprite.h"

class Tooltip;
class UserInterfaceFactory;

class TooltipManager : public BaseController {
public:
    static constexpr double FADE_OUT = 0.5;

    void inject(di::Injector& in) override;
    // Takes the game controller's particle layer as the tooltip layer.
    void postConstruct() override;

    // Shows `newTooltip` on top of the layer and builds it; the one shown before fades out and is
    // then destroyed (it stays on the layer, invisible). Tooltips are not hidden by time:
    // `autoHideTime` is kept for callers only.
    void showTooltip(const std::shared_ptr<Tooltip>& newTooltip, double autoHideTime = 0);
    // Destroys the tooltip.
    void removeTooltip(const std::shared_ptr<Tooltip>& tooltip);

    const std::shared_ptr<Tooltip>& currentTooltip() const { return current_; }
    const std::shared_ptr<display::Sprite>& tooltipLayer() const { return layer_; }

    std::shared_ptr<UserInterfaceFactory> uiFactory;

private:
    std::shared_ptr<display::Sprite> layer_;
    std::shared_ptr<Tooltip> current_;
};
