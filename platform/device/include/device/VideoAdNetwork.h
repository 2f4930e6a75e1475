// The rewarded-video advert network of the device. On this desktop build it is simulated: an
// advert becomes ready a moment after it is asked for, plays full screen over the app with a
// countdown and a close button, and raises FINISHED only when it ran to its end. A closed advert
// raises CLOSED alone. Every answer comes later, on the frame loop (delayed calls of the tweening
// facility), as from the real network.
#pragma once

#include <memory>
#include <string>

#include "di/EventDispatcher.h"
#include "display/Sprite.h"
#include "display/Stage.h"
#include "runtime/DeviceProfile.h"

namespace ui {
class Label;
}

namespace device {

class VideoAdNetwork : public di::EventDispatcher {
public:
    static constexpr const char* FINISHED = "videoAdFinished";
    static constexpr const char* CLOSED = "videoAdClosed";
    static constexpr const char* LOAD_FAILED = "videoAdLoadFailed";

    // Profile options: "videoAds.load" ("fail" makes every load fail), "videoAds.loadSeconds"
    // (default 1.5) and "videoAds.seconds" (the advert's length, default 5).
    struct Options {
        bool loadFails = false;
        double loadSeconds = 1.5;
        double adSeconds = 5;
        static Options fromProfile(const runtime::DeviceProfile& profile);
    };

    explicit VideoAdNetwork(Options options);
    ~VideoAdNetwork() override;

    // Asks for the next advert; it is ready after loadSeconds, or the load fails with one trace.
    void load();
    bool isReady() const { return ready_; }
    bool isShowing() const { return static_cast<bool>(screen_); }

    // Plays the ready advert over everything on `stage`; false (and nothing shown) when none is
    // ready. The next advert is loaded when this one ends.
    bool show(display::Stage& stage);
    // What the player's tap on the close button does.
    void close();

    const Options& options() const { return options_; }

private:
    void tick();
    void end(bool watched);

    Options options_;
    bool ready_ = false;
    bool loading_ = false;
    double left_ = 0;
    std::shared_ptr<display::Sprite> screen_;
    std::shared_ptr<ui::Label> countdown_;
};

}  // namespace device
