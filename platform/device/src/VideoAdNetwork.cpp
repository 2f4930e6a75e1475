/*
 * Simulates a video advert network with timers and a drawn screen. load waits for a set time and
 * then makes one advert ready or reports failure; show uses that advert up and counts it down
 * through tick. Both ways out, the countdown's end and the close button, meet in end, which sends
 * FINISHED or CLOSED and starts the next load. The delayed calls are registered under this object
 * so that they can be cancelled with it.
 */
#include "device/VideoAdNetwork.h"

#include <algorithm>
#include <cmath>

#include "display/Quad.h"
#include "runtime/Log.h"
#include "tween/Manager.h"
#include "ui/Button.h"
#include "ui/Label.h"

namespace device {
namespace {

double secondsOption(const runtime::DeviceProfile& profile, const char* key, double fallback) {
    auto text = profile.option(key);
    if (!text) return fallback;
    try {
        double v = std::stod(*text);
        // Accepts 0 to 600. stod throws on text without a leading number and accepts "inf" and
        // "nan", hence the finite check; a rejected value ends in the trace and the default.
        if (std::isfinite(v) && v >= 0 && v <= 600) return v;
    } catch (const std::exception&) {
    }
    runtime::trace(std::string("adverts: option ") + key + " is not a number of seconds; using the default");
    return fallback;
}

}  // namespace

VideoAdNetwork::Options VideoAdNetwork::Options::fromProfile(const runtime::DeviceProfile& profile) {
    Options o;
    // Only the exact value "fail" makes loads fail.
    o.loadFails = profile.option("videoAds.load") == std::optional<std::string>("fail");
    o.loadSeconds = secondsOption(profile, "videoAds.loadSeconds", o.loadSeconds);
    o.adSeconds = secondsOption(profile, "videoAds.seconds", o.adSeconds);
    return o;
}

VideoAdNetwork::VideoAdNetwork(Options options) : options_(options) {}

VideoAdNetwork::~VideoAdNetwork() {
    // The pending load and tick calls capture this object and must not run after it is gone.
    tween::Manager::current().killDelayedCallsTo(this);
    if (screen_) screen_->removeFromParent();
}

// Does nothing while an advert is ready or on its way, so repeated calls are harmless. Success
// sends no event; only failure does.
void VideoAdNetwork::load() {
    if (ready_ || loading_) return;
    loading_ = true;
    tween::delayedCall(options_.loadSeconds,
                       [this] {
                           loading_ = false;
                           if (options_.loadFails) {
                               runtime::trace("adverts: the network has no advert to show (load failed)");
                               dispatchEventWith(LOAD_FAILED);
                               return;
                           }
                           ready_ = true;
                       },
                       {this, "load"});
}

// Returns false, changing nothing, when no advert is ready or one is already on the stage.
bool VideoAdNetwork::show(display::Stage& stage) {
    if (!ready_ || screen_) return false;
    ready_ = false;
    const float w = std::max(1.0f, stage.stageWidth()), h = std::max(1.0f, stage.stageHeight());
    screen_ = std::make_shared<display::Sprite>();
    screen_->setName("videoAd");
    // The advert's own picture: a dark frame with a bright band, as a video player would show.
    screen_->addChild(std::make_shared<display::Quad>(w, h, 0x101018));
    auto band = std::make_shared<display::Quad>(w * 0.8f, h * 0.5f, 0x2E6BD8);
    band->setPosition(w * 0.1f, h * 0.25f);
    band->setTouchable(false);
    screen_->addChild(band);
    auto title = std::make_shared<ui::Label>("AD", ui::TextFormat{"MyriadBold", h * 0.2f, 0xFFFFFF, true},
                                             w * 0.8f, h * 0.5f);
    title->setPosition(w * 0.1f, h * 0.25f);
    screen_->addChild(title);

    left_ = options_.adSeconds;
    // Rounded up, so the last part of a second still shows 1 and not 0.
    countdown_ = std::make_shared<ui::Label>(std::to_string(static_cast<int>(std::ceil(left_))),
                                             ui::TextFormat{"MyriadBold", h * 0.06f, 0xFFFFFF, true},
                                             h * 0.1f, h * 0.1f);
    countdown_->setName("videoAdCountdown");
    countdown_->setPosition(h * 0.03f, h * 0.03f);
    screen_->addChild(countdown_);

    auto closeSkin = std::make_shared<display::Quad>(h * 0.1f, h * 0.1f, 0x000000);
    closeSkin->setAlpha(0.6f);
    auto closeBut = std::make_shared<ui::Button>(closeSkin, "X");
    closeBut->setLabelFormat(ui::TextFormat{"MyriadBold", h * 0.06f, 0xFFFFFF, true});
    closeBut->setName("videoAdClose");
    closeBut->setPosition(w - h * 0.13f, h * 0.03f);
    closeBut->on(
        display::Event::TRIGGERED, [this](di::Event&) { close(); }, this);
    screen_->addChild(closeBut);

    stage.addChild(screen_);
    // The last step may be shorter than a second: 2.5 seconds tick after 1, 1 and 0.5, showing 3,
    // 2 and 1.
    tween::delayedCall(std::min(1.0, left_), [this] { tick(); }, {this, "tick"});
    return true;
}

void VideoAdNetwork::tick() {
    left_ = std::max(0.0, left_ - 1.0);
    // The small margin absorbs rounding errors from the repeated subtraction, which could
    // otherwise cause one more tiny step.
    if (left_ <= 1e-9) {
        end(true);
        return;
    }
    countdown_->setText(std::to_string(static_cast<int>(std::ceil(left_))));
    tween::delayedCall(std::min(1.0, left_), [this] { tick(); }, {this, "tick"});
}

void VideoAdNetwork::close() {
    if (screen_) end(false);
}

void VideoAdNetwork::end(bool watched) {
    // A tick left running would use the countdown label that is released below.
    tween::Manager::current().killDelayedCallsTo(tween::CallKey{this, "tick"});
    // The button that closes is a child of the screen: let go of it after its own handler.
    auto screen = std::move(screen_);
    countdown_.reset();
    screen->removeFromParent();
    tween::delayedCall(0, [screen] {}, {this, "release"});
    runtime::trace(watched ? "adverts: advert watched to the end" : "adverts: advert closed before its end");
    // Sent once screen_ is empty and before the next load begins, so a listener that calls show at
    // once gets false unless an advert was loaded meanwhile.
    dispatchEventWith(watched ? FINISHED : CLOSED);
    load();
}

}  // namespace device
