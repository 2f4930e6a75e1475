/*
 * Turns finger movement into a spin that ends on a chosen sector. touchMoved turns the wheel and
 * keeps the last change of angle as angularSpeed_; touchEnded then either sends the wheel back
 * through resetWheel or sets final_, and update moves it once a frame. final_ also selects the
 * mode: non-zero means gliding to that angle, zero means coasting at angularSpeed_. create must
 * run before finishCreate, which adds to wheel_ and reads the sector lists of appModel. Touch
 * stays off from the finger's release until resetWheel has finished.
 */
#include "minigames/LuckyWheel.h"

#include <cmath>
#include <string>

#include "controllers/AssetsController.h"
#include "controllers/LayoutController.h"
#include "controllers/SoundController.h"
#include "di/ServiceContainer.h"
#include "display/Events.h"
#include "display/Image.h"
#include "models/AppModel.h"
#include "tween/Manager.h"

namespace {
constexpr int kLamps = 13;
constexpr double kEase = 0.7, kClickGap = 0.01, kResetTime = 1;
// A landing falls between 0.1 and 0.9 of a sector's width, so the wheel does not stop on a border.
constexpr double kPrizeInset = 0.35, kLandStart = 0.1, kLandSpread = 0.8;
}  // namespace

void LuckyWheel::inject(di::Injector& in) {
    BaseComponent::inject(in);
    in.inject(appModel);
}

void LuckyWheel::create() {
    wheel_ = std::make_shared<display::Sprite>();
    wheel_->setName("rotatingPart");
    auto back = assets->getImage("wheelBack");
    back->setName("wheelBack");
    back->setPivot(back->width() / 2, back->height() / 2);
    wheel_->addChild(back);
    addChild(wheel_);
    // Touch angles are measured round this point, in stage coordinates.
    origin_ = {static_cast<float>(layout->relX(50)), static_cast<float>(layout->relY(100))};
    wheel_->on(display::Event::TOUCH, this, &LuckyWheel::onTouch);
}

void LuckyWheel::finishCreate() {
    // Thirteen lamps, 15 degrees apart, span the upper half: lamp 0 at -90, lamp 6 at 0, lamp 12
    // at 90. Each goes in at index 0, behind the wheel.
    for (int i = kLamps - 1; i >= 0; --i) {
        auto lamp = assets->getImage("wheel_lamp");
        lamp->setName("lamp" + std::to_string(i));
        lamp->setPivot(lamp->width() / 2, lamp->height());
        lamp->setRotation(static_cast<float>(-PI / 2 + SECTOR_ANGLE * i));
        lamp->setTouchable(false);
        addChildAt(lamp, 0);
    }
    const auto& sectors = appModel->wheelSectors;
    const auto& rewards = appModel->sectorRewards;
    for (std::size_t i = 0; i < sectors.size(); ++i) {
        const int sym = sectors[i];
        auto pic = assets->getImage("wheel_symbol_" + std::to_string(sym));
        pic->setName("sector" + std::to_string(i));
        pic->setPivot(pic->width() / 2, pic->height() / 2);
        // Its own height: once turned, its bounds grow taller, and the digits would start out on
        // the symbol.
        const float symbolHeight = pic->height();
        pic->setRotation(static_cast<float>(SECTOR_ANGLE * static_cast<double>(i)));
        wheel_->addChild(pic);
        // A symbol without an entry in the rewards counts as no prize: its picture stays but gets
        // no text.
        const int reward = sym >= 0 && static_cast<std::size_t>(sym) < rewards.size()
                               ? rewards[static_cast<std::size_t>(sym)]
                               : 0;
        if (reward <= 0) continue;
        auto text = prizeText(reward, symbolHeight);
        text->setName("prize" + std::to_string(i));
        // Half a sector further than the symbol: for sector 2 the picture is turned by 30 degrees
        // and the text by 37.5.
        text->setRotation(static_cast<float>(SECTOR_ANGLE * (static_cast<double>(i) + 0.5)));
        wheel_->addChild(text);
    }
    auto centre = assets->getImage("wheelCenter");
    centre->setName("wheelCenter");
    centre->setPivot(centre->width() / 2, centre->height() / 2);
    centre->setTouchable(false);
    addChild(centre);
}

std::shared_ptr<display::Sprite> LuckyWheel::prizeText(int reward, float symbolHeight) const {
    auto text = std::make_shared<display::Sprite>();
    text->setTouchable(false);
    float y = 0;
    // Puts each picture under the one before, centred on x = 0; y carries the height used so far.
    auto stack = [&](const std::string& id) {
        auto pic = assets->getImage(id);
        pic->setPosition(-pic->width() / 2, y);
        y += pic->height();
        text->addChild(pic);
        return pic;
    };
    for (char digit : std::to_string(reward)) stack(std::string("wheel_digit_") + digit);
    stack("wheel_digit_dollar");
    // The digits are centred on the sector's middle line; the pivot is their top on that line.
    text->setPivot(0, static_cast<float>(kPrizeInset * symbolHeight));
    return text;
}

double LuckyWheel::angleOf(display::Point p) const {
    // Zero is left of the origin and -PI/2 straight above it, so the angle falls as the finger
    // goes clockwise over the top. That is why rotations are taken as start minus current.
    return std::atan2(p.y - origin_.y, origin_.x - p.x);
}

void LuckyWheel::onTouch(display::TouchEvent& e) {
    const display::Touch* touch = e.getTouch(*wheel_);
    if (!touch) return;
    switch (touch->phase) {
        case display::TouchPhase::BEGAN:
            touchBegan({touch->globalX, touch->globalY});
            break;
        case display::TouchPhase::MOVED:
            touchMoved({touch->previousGlobalX, touch->previousGlobalY});
            break;
        case display::TouchPhase::ENDED:
            touchEnded();
            break;
        default:
            break;
    }
}

void LuckyWheel::touchBegan(display::Point global) {
    final_ = 0;
    // The drag sets the rotation from this angle alone, without adding an earlier one. That fits
    // because touch comes back only after resetWheel has turned the wheel to 0.
    startAngle_ = angleOf(global);
}

void LuckyWheel::touchMoved(display::Point previousGlobal) {
    const double current = angleOf(previousGlobal);
    // Must come before the rotation is overwritten: going from 0.30 to 0.36 gives a speed of 0.06,
    // which touchEnded turns into one extra turn.
    angularSpeed_ = (startAngle_ - current) - rotation_;
    setWheelRotation(startAngle_ - current);
}

void LuckyWheel::touchEnded() {
    wheel_->setTouchable(false);
    setUpdating(true);
    const int turns = extraTurns(angularSpeed_);
    if (turns == 0) {
        resetWheel();
        return;
    }
    clicksAllowed_ = true;
    const double u = random();
    final_ = finalAngleFor(rotation_, turns, appModel ? appModel->finalSector : 0, u);
}

int LuckyWheel::extraTurns(double speed) {
    // Written as a negation so that NaN, like a slow or anticlockwise flick, gives no spin.
    if (!(speed >= MIN_FLICK)) return 0;
    if (speed < 0.08) return 1;
    if (speed < 0.15) return 2;
    return 3;
}

double LuckyWheel::finalAngleFor(double r, int turns, int finalSector, double u) {
    // Whole turns already made are kept and the part turn is dropped. With r = 0.3, one turn,
    // sector 20 and u = 0.5, the end is 6.283 + 3 * 0.262 + 0.131 = 7.199. Sectors are laid out
    // clockwise, so this brings the middle of sector 20 exactly to the top.
    return r - std::fmod(r, 2 * PI) + 2 * PI * turns + (SECTORS - 1 - finalSector) * SECTOR_ANGLE +
           kLandStart * SECTOR_ANGLE + u * kLandSpread * SECTOR_ANGLE;
}

double LuckyWheel::spinStep(double rotation, double final, double speed) {
    const double remaining = final - rotation;
    const double ratio = final != 0 ? remaining / final : 0;
    // A step past the end (or a ratio that is not a plain fraction) would raise a negative
    // number to a fractional power: the spin ends on the final angle instead.
    if (!(ratio > 0)) return final;
    // The step shrinks with the share of the way left: at speed 0.06, halfway to 7.2, it is 0.06 *
    // 0.616 = 0.037.
    const double step = speed * std::pow(ratio, kEase);
    if (!(step < remaining)) return final;
    return rotation + step;
}

void LuckyWheel::setUpdating(bool on) {
    // Keeps the frame listener from being added twice, as when touchEnded and then resetWheel both
    // switch updating on.
    if (on == updating_) return;
    updating_ = on;
    if (on)
        this->on(display::Event::ENTER_FRAME, this, &LuckyWheel::onFrame);
    else
        off(display::Event::ENTER_FRAME, this, &LuckyWheel::onFrame);
}

void LuckyWheel::onFrame(di::Event&) {
    update();
}

void LuckyWheel::update() {
    if (!updating_ || destroyed()) return;
    double step;
    if (final_ != 0) {
        if (final_ - rotation_ < STOP_ANGLE) {
            // Switched off before the handler runs, so that a handler calling resetWheel can
            // switch it on again.
            setUpdating(false);
            if (spinComplete_) spinComplete_();
            return;
        }
        const double next = spinStep(rotation_, final_, angularSpeed_);
        step = next - rotation_;
        setWheelRotation(next);
    } else {
        step = angularSpeed_;
        setWheelRotation(rotation_ + angularSpeed_);
    }
    if (clicksAllowed_ && step > 0) {
        if (audio) audio->playSound("wheelClick");
        clicksAllowed_ = false;
        // The pause is an angle divided by the step, so clicks thin out as the wheel slows: 0.2 s
        // at a step of 0.05, 1 s at 0.01. The check for a positive step also keeps the division
        // valid.
        addTween(
            tween::delayedCall(kClickGap / step, [this] { clicksAllowed_ = true; }, {this, "wheelClick"}));
    }
}

void LuckyWheel::resetWheel() {
    clicksAllowed_ = false;
    // Coasting back, not landing: a finished spin must not end a second time.
    final_ = 0;
    // A click call still pending would set clicksAllowed_ again during the coast.
    tween::killDelayedCallsTo(tween::CallKey(this, "wheelClick"));
    setUpdating(true);
    auto self = shared_from_this();
    addTween(tween::to(self, kResetTime, {{"angularSpeed", 0}}));
    tween::Vars back;
    back.delay = kResetTime;
    // Waits until the speed has reached 0; before that, update still adds the speed each frame and
    // would work against this tween.
    addTween(tween::to(self, kResetTime, {{"wheelRotation", 0}}, back));
    // Runs when both tweens have had their time, 2 s after the reset began, and lets the finger
    // take the wheel again.
    addTween(tween::delayedCall(2 * kResetTime,
                                [this] {
                                    final_ = 0;
                                    setUpdating(false);
                                    if (wheel_) wheel_->setTouchable(true);
                                },
                                {this, "wheelReset"}));
}

void LuckyWheel::setWheelRotation(double r) {
    // Kept unwrapped, beyond 2 * PI, because the spin compares it with a final angle that includes
    // the whole turns.
    rotation_ = r;
    if (wheel_) wheel_->setRotation(static_cast<float>(r));
}

bool LuckyWheel::tweenGet(std::string_view property, double& out) const {
    // These names must match the ones resetWheel gives its tweens; others go to the base class.
    if (property == "angularSpeed") {
        out = angularSpeed_;
        return true;
    }
    if (property == "wheelRotation") {
        out = rotation_;
        return true;
    }
    return BaseComponent::tweenGet(property, out);
}

bool LuckyWheel::tweenSet(std::string_view property, double value) {
    if (property == "angularSpeed") {
        angularSpeed_ = value;
        return true;
    }
    if (property == "wheelRotation") {
        // Through the setter, so that the sprite turns along with the stored value.
        setWheelRotation(value);
        return true;
    }
    return BaseComponent::tweenSet(property, value);
}
