// One seat at the King table: the player's picture in its frame, short name, level star, the
// running game's score, a bobbing arrow while it is the seat's turn, chat bubbles and the last
// gift received. Tapping it opens the player's profile.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "components/BaseComponent.h"
#include "display/Geom.h"

class KingModel;
class KingPlayerModel;
class ChatModel;
class ImageLoader;
class PlayerEvent;
namespace display {
class Image;
class PixelMaskSprite;
class TouchEvent;
}  // namespace display
namespace ui {
class Label;
}

class KingPlayerAvatar : public BaseComponent {
public:
    static constexpr double FRAME_HEIGHT = 60;  // percent of the seat's height
    static constexpr double PICTURE_SIZE = 88;  // percent of the frame
    static constexpr double PICTURE_INSET = 6;
    static constexpr double NAME_TEXT = 14;  // percent of the seat's height
    static constexpr double SCORE_TEXT = 16;
    static constexpr double LABEL_GAP = 10;      // percent of the frame's width
    static constexpr double ARROW_HEIGHT = 3.5;  // percent of the screen's height
    static constexpr double BOB_DUR = 0.5;
    static constexpr double BOB_X = 7;          // percent of the seat's width
    static constexpr double BOB_Y = 10;         // percent of the seat's height
    static constexpr double BUBBLE_HEIGHT = 8;  // percent of the screen's height
    static constexpr double GIFT_SIZE = 40;     // percent of the seat's height
    static constexpr double SCORE_FADE = 0.5;
    static constexpr double ARROW_FADE = 0.2;
    // The mask follows a picture being drawn in until shortly after it shows.
    static constexpr double MASK_SETTLE = 0.05;
    static constexpr std::uint32_t LEVEL_COLOUR = 0x1A912B;

    // `layoutRect` is the seat's rectangle in stage units (only its size counts), `direction` the
    // unit vector from the seat towards the table's centre, `arrowRotation` the turn arrow's turn.
    KingPlayerAvatar(display::Rectangle layoutRect, display::Point direction, float arrowRotation);
    ~KingPlayerAvatar() override;

    // The King model and the chat model, when they are services.
    void inject(di::Injector& in) override;
    void create() override;
    // Shows the seat and follows it; raises UPDATED on it once so that its zones learn whether it
    // is the seat's turn.
    void bindTo(const std::shared_ptr<KingPlayerModel>& seat);
    void update(const KingPlayerModel& seat);

    const std::shared_ptr<KingPlayerModel>& seat() const { return seat_; }
    display::Point direction() const { return dir_; }
    // Where the arrow rests: the seat's edge towards the table's centre.
    display::Point arrowHome() const;

    const std::shared_ptr<ui::Label>& nameLabel() const { return name_; }
    const std::shared_ptr<ui::Label>& scoreLabel() const { return score_; }
    const std::shared_ptr<ui::Label>& levelLabel() const { return level_; }
    const std::shared_ptr<display::Image>& frame() const { return frame_; }
    const std::shared_ptr<display::Image>& star() const { return star_; }
    const std::shared_ptr<display::Image>& arrow() const { return arrow_; }
    const std::shared_ptr<display::Sprite>& pictureGroup() const { return group_; }
    const std::shared_ptr<ImageLoader>& picture() const { return picture_; }
    const std::shared_ptr<ImageLoader>& giftPicture() const { return gift_; }
    const std::shared_ptr<BaseComponent>& speechBubble() const { return bubble_; }
    bool isMirrored() const { return dir_.x < 0; }
    const std::string& lastBubbleText() const { return lastBubble_; }

    std::shared_ptr<KingModel> kingModel;
    std::shared_ptr<ChatModel> chatModel;

    // A gift notice on the bus: the receiver's database id and the gift's id.
    static constexpr const char* GIFT_USER_KEY = "userDbId";
    static constexpr const char* GIFT_ID_KEY = "gift";

    void destroy() override;

private:
    void onSeatUpdated(PlayerEvent& e);
    void onChat(di::Event& e);
    void onGift(di::Event& e);
    void onTouch(display::TouchEvent& e);
    void showGift(std::int32_t giftId);
    bool stateIs(std::string_view s) const;

    display::Rectangle box_;
    display::Point dir_;
    float arrowRotation_;
    std::shared_ptr<KingPlayerModel> seat_;
    std::shared_ptr<display::Sprite> group_;
    std::shared_ptr<display::Image> frame_;
    std::shared_ptr<display::PixelMaskSprite> masked_;
    std::shared_ptr<ImageLoader> picture_;
    std::shared_ptr<ui::Label> name_;
    std::shared_ptr<ui::Label> score_;
    std::shared_ptr<display::Image> star_;
    std::shared_ptr<ui::Label> level_;
    std::shared_ptr<display::Image> arrow_;
    std::shared_ptr<BaseComponent> bubble_;
    double nameSize_ = 0;
    std::shared_ptr<ImageLoader> gift_;
    std::string lastBubble_;
};
