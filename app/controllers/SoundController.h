// Sound effects by id at one effect volume, 0.4 (on) or 0 (off), with the setting stored.
//
// SDL_mixer reports finished channels on its audio thread; they are queued and handled on the
// frame loop (each frame once attached, and before every play).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "controllers/BaseController.h"
#include "runtime/FrameLoop.h"

class AssetsController;
class AppModel;
struct Mix_Chunk;

class SoundController : public BaseController {
public:
    static constexpr double VOLUME_ON = 0.4;
    static constexpr const char* MUSIC_VOLUME = "0.06";
    // One million repeats: a looping sound that only its delayed stop ends.
    static constexpr int FOR_TIME_LOOPS = 1000000;

    SoundController();
    ~SoundController() override;

    void inject(di::Injector& in) override;
    // Reads the stored volume, or stores the first-start values.
    void postConstruct() override;

    bool soundIsOn() const { return volume_ > 0; }
    double effectVolume() const { return volume_; }
    // Applies to sounds started afterwards; playing ones keep their volume.
    void setSound(bool soundOn);

    // Plays the sound `loops` times from its start. With allowOneOnly, nothing happens while an
    // earlier one-only play of the same id is still going. Returns the channel, if one was started.
    std::optional<int> playSound(const std::string& soundId, int loops = 1, bool allowOneOnly = false);
    // Loops the sound and stops it after `time` seconds (a delayed call on the tween clock).
    std::optional<int> playSoundForTime(const std::string& soundId, double time);

    // Whether a one-only play of the id is recorded as still playing.
    bool isPlayingOneOnly(const std::string& soundId) const { return oneOnly_.count(soundId) != 0; }
    // Handles the channels that finished since the last call.
    void processFinishedChannels();
    [[nodiscard]] runtime::StepHandle attach(runtime::FrameLoop& loop);

    std::shared_ptr<AssetsController> assets;
    std::shared_ptr<AppModel> appModel;

private:
    struct Playing {
        int channel;
        std::uint64_t generation;
    };
    std::optional<int> start(Mix_Chunk* chunk, int loops);
    // A record whose channel is no longer playing that play (its finish may still be queued).
    bool stale(const Playing& p) const;

    double volume_ = VOLUME_ON;
    std::map<std::string, Playing> oneOnly_;
};
