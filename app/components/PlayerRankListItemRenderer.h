// One row of a ranking: place, round picture, name and score (coins, level or victories).
#pragma once

#include <memory>

#include "components/BaseListItemRenderer.h"

class ImageLoader;
namespace display {
class Image;
}
namespace ui {
class Label;
}

class PlayerRankListItemRenderer : public BaseListItemRenderer {
public:
    // Percent of the screen's width and height; initialize derives the label sizes from them.
    static constexpr double ROW_WIDTH = 55, ROW_HEIGHT = 8;

    const std::shared_ptr<ui::Label>& scoreLabel() const { return score_; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return name_; }
    const std::shared_ptr<display::Image>& scoreIcon() const { return scoreIcon_; }

    void initialize() override;
    void commitData() override;

private:
    std::shared_ptr<ui::Label> rank_, name_, score_;
    std::shared_ptr<ImageLoader> picture_;
    std::shared_ptr<display::Image> defaultAvatar_;
    std::shared_ptr<display::Image> coinIcon_, xpIcon_, scoreIcon_;
    float scoreRight_ = 0;
    float nameSize_ = 0;  // the names' text size, before a long one is fitted
};
