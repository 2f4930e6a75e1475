// Base of every button of the app: a tap plays the click sound, shines the skin and reports
// "triggered" 0.35 s later; the button takes no touches in between, and a button that leaves the
// stage in that time never reports the tap.
#pragma once

#include <any>
#include <memory>
#include <string>

#include "display/Filter.h"
#include "tween/Manager.h"
#include "ui/Button.h"

class SoundController;

class BaseButton : public ui::Button {
public:
    static constexpr double TRIGGER_DELAY = 0.35;
    static constexpr double SHINE_DURATION = 0.15;
    static constexpr double SHINE_INTENSITY = 2;

    BaseButton() = default;
    explicit BaseButton(display::DisplayObjectPtr defaultSkin) : ui::Button(std::move(defaultSkin)) {}
    ~BaseButton() override;

    // Keeps `label` and adds it as a child of the button.
    void setLabel(std::shared_ptr<ui::Label> label);
    using ui::Button::setLabel;
    const std::shared_ptr<ui::Label>& labelTF() const { return labelTF_; }

    // Whether a tap is waiting for its report.
    bool tapPending() const { return pending_ != nullptr; }

    // A free payload of the owner's.
    std::any data;
    // Set by whoever makes the button (the factory: the sound service and "click"); not injected.
    std::shared_ptr<SoundController> audio;
    std::string clickSoundId;

    void dispose() override;

protected:
    void trigger() override;

private:
    void report();
    void cancelTap();
    void endTap();

    std::shared_ptr<ui::Label> labelTF_;
    std::shared_ptr<display::SimpleShineFilter> shine_;
    tween::TweenPtr shineTween_, pending_;
    di::ListenerToken stageToken_ = 0;
};

using BaseButtonPtr = std::shared_ptr<BaseButton>;
