// A chat line shown beside a seat: the bubble fades in, widens to fit the text, holds it for 3 s,
// then narrows and fades out. A new line while one shows starts the showing again.
#pragma once

#include <memory>
#include <string>

#include "components/BaseComponent.h"

namespace display {
class NineSliceImage;
}
namespace ui {
class Label;
}

class SpeechBubble : public BaseComponent {
public:
    static constexpr double HOLD_MSG = 3;
    static constexpr double EXP_DUR = 0.4;
    static constexpr double TEXT_FADE_DUR = 0.15;
    static constexpr double BUB_FADE_DUR = 0.15;
    static constexpr double BUB_FADE_IN = 0.2;
    // Each character widens the bubble by one percent of the screen width, up to this many.
    static constexpr double MAX_WIDEN = 30;
    static constexpr std::uint32_t TEXT_COLOUR = 0x333333;

    // `height` in percent of the screen height; a mirrored bubble opens to the left.
    SpeechBubble(double height, bool mirror);

    void create() override;
    void showText(const std::string& text);

    const std::shared_ptr<display::NineSliceImage>& background() const { return bg_; }
    const std::shared_ptr<ui::Label>& label() const { return label_; }
    double restWidth() const { return restWidth_; }
    double targetWidth() const { return targetWidth_; }

private:
    void placeText(double width);
    double height_;
    bool mirror_;
    std::shared_ptr<display::NineSliceImage> bg_;
    std::shared_ptr<ui::Label> label_;
    double restWidth_ = 0;
    double targetWidth_ = 0;
    // Where the text starts inside the bubble and how far before its end it stops; its size.
    double textOffset_ = 0, textEndGap_ = 0, textSize_ = 0;
    tween::TimelinePtr showing_;
};
