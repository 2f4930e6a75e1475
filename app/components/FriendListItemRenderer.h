// One friend tile: picture, name, level, coins and the online dot. A tap opens the friend's
// profile; a drag of the list does not.
#pragma once

#include <memory>
#include <string>

#include "components/BaseListItemRenderer.h"
#include "display/Geom.h"

class AppModel;
class ImageLoader;
class ShortPlayer;
namespace display {
class Image;
}
namespace ui {
class Label;
}

class FriendListItemRenderer : public BaseListItemRenderer {
public:
    // Tile height, percent of the screen height.
    static constexpr double TILE_HEIGHT = 14.5;
    // A touch that moves less than this share of the screen width is a tap.
    static constexpr double TAP_SLOP = 1;

    void inject(di::Injector& in) override;
    void initialize() override;
    void commitData() override;
    // For a tile outside a list (the banner, the challenge window).
    void update(std::shared_ptr<ShortPlayer> player);

    const std::shared_ptr<ShortPlayer>& player() const { return player_; }
    // The dot's colour as drawn.
    std::uint32_t dotColor() const { return dotColor_; }

    std::shared_ptr<AppModel> appModel;

private:
    void draw();
    // The name in the tile's width: shrunk like every fitted text, then cut.
    void fitName(const std::string& text);

    bool built_ = false;
    std::shared_ptr<ShortPlayer> player_;
    std::shared_ptr<display::Image> frame_, dot_, dotShine_, star_, coin_;
    std::shared_ptr<ImageLoader> picture_;
    std::shared_ptr<ui::Label> name_, level_, money_;
    std::uint32_t dotColor_ = 0;
    display::Point touchStart_;
    float nameSize_ = 0;
};
