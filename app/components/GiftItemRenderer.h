// One gift tile: its picture, name and price; dimmed and untouchable when the local player
// cannot pay for it. A tap selects it (the window is told through "GIFT_SELECTION_CHANGE").
#pragma once

#include <cstdint>
#include <memory>

#include "components/BaseListItemRenderer.h"

class AppModel;
class ImageLoader;
class Gift;
namespace display {
class Image;
class NineSliceImage;
}  // namespace display
namespace ui {
class Label;
}

class GiftItemRenderer : public BaseListItemRenderer {
public:
    static constexpr double SELECT_SCALE = 1.3, PULSE_TIME = 0.2;
    // The chosen tile's background turns to this colour over SHINE_TIME.
    static constexpr std::uint32_t SHINE_COLOR = 0xFFFF88;
    static constexpr double SHINE_TIME = 0.4;

    GiftItemRenderer(float width, float height, bool bgVisible = true);
    ~GiftItemRenderer() override;
    void inject(di::Injector& in) override;
    // Built once its services are there: also when it is used outside a list.
    void postConstruct() override;
    void initialize() override;
    void commitData() override;

    // Shows the gift (outside a list); null shows nothing.
    void setGift(std::shared_ptr<Gift> gift);
    const std::shared_ptr<Gift>& gift() const { return gift_; }
    const std::shared_ptr<display::NineSliceImage>& background() const { return bg_; }
    bool selected() const { return selected_; }
    bool affordable() const { return affordable_; }
    void clearSelection();

    std::shared_ptr<AppModel> appModel;

private:
    void draw();
    void select();

    float width_, height_;
    bool bgVisible_;
    bool built_ = false;
    bool selected_ = false;
    bool affordable_ = false;
    std::shared_ptr<Gift> gift_;
    std::shared_ptr<display::NineSliceImage> bg_;
    std::shared_ptr<display::Sprite> pictureHolder_;
    std::shared_ptr<ImageLoader> picture_;
    std::shared_ptr<ui::Label> name_, price_;
    std::shared_ptr<display::Image> coin_;
};
