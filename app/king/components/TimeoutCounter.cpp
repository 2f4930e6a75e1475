#include "king/components/TimeoutCounter.h"

#include "controllers/LayoutController.h"
#include "controllers/LocaleController.h"
#include "controllers/UserInterfaceFactory.h"
#include "di/ServiceContainer.h"
#include "display/SliceImage.h"
#include "display/Sprite.h"
#include "events/TimeEvent.h"
#include "king/constants/C_King.h"
#include "king/models/KingModel.h"
#include "models/Countdown.h"
#include "ui/Label.h"

TimeoutCounter::TimeoutCounter(display::Rectangle tableArea) : BaseComponent(tableArea) {
    setName("turnTimer");
    setTouchable(false);
}

TimeoutCounter::~TimeoutCounter() {
    unbind();
}

void TimeoutCounter::inject(di::Injector& in) {
    BaseComponent::inject(in);
    try {
        if (auto m = in.get<KingModel>()) kingModel = m;
    } catch (const di::ServiceNotFound&) {
        // Bound later with bindTo.
    }
}

void TimeoutCounter::create() {
    if (label_ || !uiFactory || !layout) return;
    const display::Rectangle* area = layoutRect();
    // The seconds on a band of their own: they stay legible over the felt, the contract badge
    // and the chat panel's white input alike.
    countBand_ = uiFactory->getS9Img("friendMenuBg");
    countBand_->setName("turnTimerBand");
    countBand_->setAlpha(0);
    countBand_->setVisible(false);
    addChild(countBand_);
    label_ = uiFactory->getLabel("", 4, 8, 5, area);
    label_->setPosition(static_cast<float>(layout->relX(1, area)), static_cast<float>(layout->relY(3, area)));
    label_->setAlpha(0);
    label_->setVisible(false);
    addChild(label_);
    // Below the trick, above the own hand: where the player looks for the card that went.
    noticeBox_ = std::make_shared<display::Sprite>();
    noticeBox_->setName("turnNotice");
    noticeBox_->setTouchable(false);
    band_ = uiFactory->getS9Img("friendMenuBg");
    band_->setName("turnNoticeBand");
    noticeBox_->addChild(band_);
    notice_ = uiFactory->getLabel("", NOTICE_TEXT_SIZE, NOTICE_RECT.width, NOTICE_RECT.height, area);
    notice_->setName("turnNoticeText");
    noticeSize_ = notice_->format().size;
    noticeBox_->addChild(notice_);
    noticeBox_->setPosition(static_cast<float>(layout->relX(NOTICE_RECT.x, area)),
                            static_cast<float>(layout->relY(NOTICE_RECT.y, area)));
    noticeBox_->setAlpha(0);
    noticeBox_->setVisible(false);
    addChild(noticeBox_);
    if (kingModel) bindTo(kingModel);
}

void TimeoutCounter::bindTo(const std::shared_ptr<KingModel>& model) {
    // Subscribed directly, not through the listener map: binding the same model again must leave
    // the counter subscribed once, and unbind() is the one way out.
    unbind();
    kingModel = model;
    countdown_ = model ? model->timeout : nullptr;
    _secondsRemaining = 0;
    turnTop_ = 0;
    if (model) model->on(KingModel::TURN_PLAYED_FOR_YOU, this, &TimeoutCounter::onPlayedForYou);
    if (!countdown_) return;
    for (const char* t : {TimeEvent::TICK, TimeEvent::COMPLETE, TimeEvent::RESET})
        countdown_->on(t, this, &TimeoutCounter::onCountdown);
}

void TimeoutCounter::unbind() {
    if (countdown_) {
        for (const char* t : {TimeEvent::TICK, TimeEvent::COMPLETE, TimeEvent::RESET})
            countdown_->off(t, this, &TimeoutCounter::onCountdown);
    }
    if (kingModel) kingModel->off(KingModel::TURN_PLAYED_FOR_YOU, this, &TimeoutCounter::onPlayedForYou);
}

void TimeoutCounter::hideNow() {
    for (const display::DisplayObjectPtr& part : {display::DisplayObjectPtr(label_), countBand_}) {
        tween::killTweensOf(part);
        part->setAlpha(0);
        part->setVisible(false);
    }
}

void TimeoutCounter::showCountdown(double delay) {
    for (const display::DisplayObjectPtr& part : {display::DisplayObjectPtr(label_), countBand_}) {
        tween::killTweensOf(part);
        addTween(tween::to(part, FADE_IN, {{"autoAlpha", 1}}, {.delay = delay}));
    }
}

void TimeoutCounter::hugText(display::DisplayObject& band, const ui::Label& label) const {
    const display::Rectangle t = label.textBounds();
    const double mx = layout->relWidth(BAND_MARGIN_X), my = layout->relHeight(BAND_MARGIN_Y);
    band.setPosition(static_cast<float>(label.x() + t.x - mx), static_cast<float>(label.y() + t.y - my));
    band.setWidth(static_cast<float>(t.width + 2 * mx));
    band.setHeight(static_cast<float>(t.height + 2 * my));
}

void TimeoutCounter::onCountdown(di::Event&) {
    if (!label_ || !countdown_) return;
    const std::int32_t s = countdown_->getSecondsRemaining();
    const bool gameOn = kingModel && !kingModel->isState(C_King::GAME_COMPLETE) &&
                        !kingModel->isState(C_King::MATCH_COMPLETE) &&
                        !kingModel->isState(C_King::WAITING_FOR_PLAYERS);
    if (s > 0 && gameOn) {
        if (s > _secondsRemaining) {
            // A new turn: the player gets a few quiet seconds before the clock shows.
            hideNow();
            turnTop_ = s;
            showCountdown(SHOW_DELAY);
        } else if (turnTop_ - s >= static_cast<std::int32_t>(SHOW_DELAY) && !label_->visible()) {
            // The quiet seconds are counted by the turn's own clock too: when frames come slowly,
            // animation time falls behind the wall clock and the delay alone would outlast the turn.
            showCountdown(0);
        }
        label_->setText(std::to_string(s));
        hugText(*countBand_, *label_);
    } else {
        hideNow();
        label_->setText("");
    }
    _secondsRemaining = s;
}

void TimeoutCounter::onPlayedForYou(di::Event& e) {
    if (!notice_) return;
    const auto* left = std::any_cast<std::int32_t>(&e.data);
    notice_->setText(locale ? locale->getTranslation(PLAYED_FOR_YOU, {std::to_string(left ? *left : 0)})
                            : PLAYED_FOR_YOU);
    // Each text starts from the full size: a long one shrinks to its box, a later one need not.
    notice_->setFontSize(noticeSize_);
    fitText(*notice_);
    // The band hugs the text, so the count of misses left reads on it in every language.
    const display::Rectangle t = notice_->textBounds();
    const double mx = layout->relWidth(BAND_MARGIN_X), my = layout->relHeight(BAND_MARGIN_Y);
    band_->setPosition(static_cast<float>(notice_->x() + t.x - mx),
                       static_cast<float>(notice_->y() + t.y - my));
    band_->setWidth(static_cast<float>(t.width + 2 * mx));
    band_->setHeight(static_cast<float>(t.height + 2 * my));
    tween::killTweensOf(noticeBox_);
    noticeBox_->setAlpha(0);
    noticeBox_->setVisible(false);
    addTween(tween::to(noticeBox_, FADE_IN, {{"autoAlpha", 1}}));
    addTween(tween::to(noticeBox_, NOTICE_FADE, {{"autoAlpha", 0}}, {.delay = FADE_IN + NOTICE_HOLD}));
}

void TimeoutCounter::destroy() {
    if (destroyed()) return;
    unbind();
    countdown_.reset();
    BaseComponent::destroy();
}
