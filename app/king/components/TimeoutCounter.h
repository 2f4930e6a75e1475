// The local player's turn timer: the seconds left to choose a contract or a card, shown only
// after the first 5 s of a turn and only while a game is on. When a turn ran out and the bot
// moved for the player, a short notice says so, white on a dark band. The table keeps the timer
// over all else it draws, so neither the countdown nor the notice can hide under a card or the
// chat panel.
#pragma once

#include <cstdint>
#include <memory>

#include "components/BaseComponent.h"

class KingModel;
class Countdown;
namespace ui {
class Label;
}

class TimeoutCounter : public BaseComponent {
public:
    static constexpr double SHOW_DELAY = 5.0;
    static constexpr double FADE_IN = 0.2;
    static constexpr double NOTICE_HOLD = 3.0;
    static constexpr double NOTICE_FADE = 0.5;
    static constexpr const char* PLAYED_FOR_YOU = "T_TurnPlayedForYou";
    static constexpr double NOTICE_TEXT_SIZE = 3.5;
    // The notice's box, in percent of the table area; the bands round the seconds and the notice
    // keep these margins, in percent of the screen.
    static constexpr display::Rectangle NOTICE_RECT{20, 64, 60, 6};
    static constexpr double BAND_MARGIN_X = 1.5, BAND_MARGIN_Y = 0.5;

    // `tableArea` is the table area in stage units; the label sits in its top-left corner.
    explicit TimeoutCounter(display::Rectangle tableArea);
    ~TimeoutCounter() override;

    void inject(di::Injector& in) override;
    // Builds the label and follows the injected model's countdown, if there is one.
    void create() override;
    // Follows this model's turn countdown instead.
    void bindTo(const std::shared_ptr<KingModel>& model);

    const std::shared_ptr<ui::Label>& label() const { return label_; }
    const std::shared_ptr<ui::Label>& notice() const { return notice_; }
    std::int32_t secondsRemaining() const { return _secondsRemaining; }

    std::shared_ptr<KingModel> kingModel;

    void destroy() override;

private:
    void onCountdown(di::Event& e);
    void onPlayedForYou(di::Event& e);
    void hideNow();
    // The seconds and their band fade in together after `delay`.
    void showCountdown(double delay);
    // Sizes `band` to the text of `label` and its margins.
    void hugText(display::DisplayObject& band, const ui::Label& label) const;
    void unbind();

    std::shared_ptr<ui::Label> label_;
    std::shared_ptr<display::DisplayObject> countBand_;
    std::shared_ptr<ui::Label> notice_;
    // The notice with its band; it fades as one.
    std::shared_ptr<display::Sprite> noticeBox_;
    std::shared_ptr<display::DisplayObject> band_;
    float noticeSize_ = 0;
    std::shared_ptr<Countdown> countdown_;
    std::int32_t _secondsRemaining = 0;
    // The countdown at the turn's first event, from which the quiet seconds are counted.
    std::int32_t turnTop_ = 0;
};
