/*
 * Shows a chat line in a stretching bubble. create() builds the hidden background and label and
 * records their resting measures; showText() works from those records, so a line cut short does
 * not affect the next one's layout. One timeline runs the whole showing and is kept so that the
 * next line can stop it. Before create(), showText() does nothing.
 */
#include "components/SpeechBubble.h"

#include <algorithm>

#include "controllers/LayoutController.h"
#include "controllers/LocaleController.h"
#include "controllers/UserInterfaceFactory.h"
#include "display/SliceImage.h"
#include "ui/Label.h"

namespace {
constexpr double kTextSize = 0.38, kTextHeight = 0.56, kTextTop = 0.28;
constexpr double kTextWidth = 20, kTextGap = 0.5;
}  // namespace

SpeechBubble::SpeechBubble(double height, bool mirror) : height_(height), mirror_(mirror) {}

void SpeechBubble::create() {
    bg_ = uiFactory->getS9Img("speechBubble");
    bg_->setName("bubbleBg");
    const double h = layout->relHeight(height_);
    // Falling back to h avoids a division by zero and makes the scale 1.
    const double texHeight = bg_->height() > 0 ? bg_->height() : h;
    restWidth_ = bg_->width() * h / texHeight;
    bg_->setHeight(static_cast<float>(h));
    bg_->setWidth(static_cast<float>(restWidth_));
    if (mirror_) bg_->setScaleX(-bg_->scaleX());
    bg_->setAlpha(0);
    bg_->setVisible(false);
    addChild(bg_);

    double leftCap = 0, rightCap = 0;
    if (auto grid = UserInterfaceFactory::getScale9Rect("speechBubble")) {
        leftCap = grid->x * h / texHeight;
        // The caps are scaled like the bubble: a 100 wide texture with its grid at x 20 and 60
        // wide has a right cap of 20, or 30 at scale 1.5.
        if (bg_->texture()) rightCap = (bg_->texture()->width() - grid->x - grid->width) * h / texHeight;
    }
    textOffset_ = leftCap + layout->relWidth(kTextGap);
    textEndGap_ = rightCap + layout->relWidth(kTextGap);
    label_ = uiFactory->getLabel("", kTextSize * height_, kTextWidth, kTextHeight * height_, nullptr,
                                 "MyriadBoldCond", TEXT_COLOUR, mirror_ ? "right" : "left", false, "bold");
    label_->setName("bubbleText");
    // Kept because fitting a long line can shrink the font; showText() restores this size before
    // each fit, or later short lines would stay small.
    textSize_ = label_->format().size;
    label_->setY(static_cast<float>(kTextTop * h));
    placeText(label_->width());
    label_->setAlpha(0);
    label_->setVisible(false);
    addChild(label_);
}

void SpeechBubble::showText(const std::string& text) {
    if (!bg_ || !label_) return;
    // A new line replaces the one showing: its animation stops and the new one starts from the rest.
    if (showing_) showing_->kill();
    // The background's alpha is left alone, so a bubble already on screen does not blink when its
    // line is replaced.
    bg_->setWidth(static_cast<float>(restWidth_));
    label_->setAlpha(0);
    label_->setVisible(false);
    label_->setText(text);
    // Arabic reads from the right: its lines start at the bubble's right side.
    const bool rightToLeft = locale && locale->currentLocale() == "ar";
    label_->setAlign(rightToLeft || mirror_ ? ui::Align::Right : ui::Align::Left);

    std::size_t chars = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++chars;
    targetWidth_ = restWidth_ + layout->relWidth(std::min(MAX_WIDEN, static_cast<double>(chars)));
    // The text gets the whole inside of the widened bubble, and a text wider than that (wide
    // letters, or more than the widening's cap) shrinks rather than be cut off at the bubble.
    placeText(std::max(1.0, targetWidth_ - textOffset_ - textEndGap_));
    label_->setFontSize(static_cast<float>(textSize_));
    fitText(*label_);

    // Times count from the start of the showing: widening starts at 0.15 s, text appears from 0.55
    // to 0.7 s and fades from 3 s, and the bubble narrows from 3.15 s and is gone at 3.7 s.
    auto tl = tween::timeline();
    tl->to(bg_, BUB_FADE_IN, {{"autoAlpha", 1}}, {}, 0.0);
    tl->to(bg_, EXP_DUR, {{"width", targetWidth_}}, {.ease = tween::ease::cubicOut}, BUB_FADE_DUR);
    tl->to(label_, TEXT_FADE_DUR, {{"autoAlpha", 1}}, {}, BUB_FADE_DUR + EXP_DUR);
    tl->to(label_, TEXT_FADE_DUR, {{"autoAlpha", 0}}, {}, HOLD_MSG);
    tl->to(bg_, EXP_DUR, {{"width", restWidth_}}, {.ease = tween::ease::cubicIn}, HOLD_MSG + TEXT_FADE_DUR);
    tl->to(bg_, BUB_FADE_DUR, {{"autoAlpha", 0}}, {}, HOLD_MSG + TEXT_FADE_DUR + EXP_DUR);
    showing_ = tl;
    addTween(tl);
}

void SpeechBubble::placeText(double width) {
    label_->setWidth(static_cast<float>(width));
    // A mirrored bubble lies left of its origin: with offset 10 and width 50 the label starts at
    // -60 and ends at -10.
    label_->setX(static_cast<float>(mirror_ ? -textOffset_ - width : textOffset_));
}
