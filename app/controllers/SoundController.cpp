#include "controllers/SoundController.h"

#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>
#include <vector>

#include "constants/C_Local.h"
#include "controllers/AssetsController.h"
#include "controllers/LocalDataController.h"
#include "di/ServiceContainer.h"
#include "models/AppModel.h"
#include "runtime/Log.h"
#include "tween/Manager.h"

namespace {
// Shared with SDL_mixer's audio thread: the generation of each channel's current play, and the
// finishes reported since the frame loop last looked.
struct ChannelState {
    std::mutex mutex;
    std::vector<std::uint64_t> generation;
    std::vector<std::pair<int, std::uint64_t>> finished;
    bool hooked = false;
};

// Never destroyed: sounds cached until the process exits are freed after the statics of this file,
// and freeing a sound that plays makes SDL_mixer report its channel as finished.
ChannelState& channels() {
    static ChannelState* state = new ChannelState;
    return *state;
}

void onChannelFinished(int channel) {
    ChannelState& s = channels();
    std::lock_guard lock(s.mutex);
    if (channel < 0) return;
    const auto c = static_cast<std::size_t>(channel);
    // Runs on the audio thread, so it only queues. A channel without a counter reports 0, which
    // matches no record because recorded generations start at 1.
    s.finished.emplace_back(channel, c < s.generation.size() ? s.generation[c] : 0);
}

bool audioOpen() {
    // Mix_QuerySpec returns how many times the device has been opened, so 0 means there is no
    // audio to work with.
    return Mix_QuerySpec(nullptr, nullptr, nullptr) != 0;
}

std::optional<double> parseVolume(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    try {
        std::size_t used = 0;
        double v = std::stod(*text, &used);
        // `stod` stops at the first unusable character and also accepts "nan" and "inf". So "0.4x"
        // and "nan" are refused here, while "3" passes and is clamped to 1.
        if (used != text->size() || !std::isfinite(v)) return std::nullopt;
        return std::clamp(v, 0.0, 1.0);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}
}  // namespace

SoundController::SoundController() = default;

SoundController::~SoundController() {
    // Unhooked before the mutex is taken, in the same lock order as in `start`. Clearing `hooked`
    // lets a later controller install the callback again; the generations are kept and go on
    // rising.
    if (audioOpen()) Mix_ChannelFinished(nullptr);
    std::lock_guard lock(channels().mutex);
    channels().hooked = false;
    channels().finished.clear();
}

void SoundController::inject(di::Injector& in) {
    BaseController::inject(in);
    // Without the asset lookup (a container wired for other tests) every play is silent.
    try {
        in.inject(assets);
    } catch (const di::ServiceNotFound&) {
        runtime::trace("sound: no AssetsController; sounds are not played");
    }
    // The model is optional as well: a container without it does not stop the set-up.
    try {
        in.inject(appModel);
    } catch (const di::ServiceNotFound&) {
    }
}

void SoundController::postConstruct() {
    if (!localData) return;
    if (localData->getValue(C_Local::SND_VALS_INITIALIZED, false) == std::optional<std::string>("yes")) {
        auto stored = parseVolume(localData->getValue(C_Local::SND_VOL, false));
        if (!stored) runtime::trace("sound: the stored volume is not a number; sound is on");
        volume_ = stored.value_or(VOLUME_ON);
        return;
    }
    volume_ = VOLUME_ON;
    localData->saveValue(C_Local::SND_VOL, "0.4", false);
    localData->saveValue(C_Local::MUSIC_VOL, MUSIC_VOLUME, false);
    // The marker is written last, so a first start that is cut short before this point stores the
    // defaults again next time.
    localData->saveValue(C_Local::SND_VALS_INITIALIZED, "yes", false);
}

void SoundController::setSound(bool soundOn) {
    volume_ = soundOn ? VOLUME_ON : 0.0;
    if (localData) localData->saveValue(C_Local::SND_VOL, soundOn ? "0.4" : "0", false);
}

std::optional<int> SoundController::start(Mix_Chunk* chunk, int loops) {
    if (!chunk || !audioOpen()) return std::nullopt;
    ChannelState& s = channels();
    bool hook = false;
    {
        std::lock_guard lock(s.mutex);
        // Testing and setting the flag under one lock lets a single caller install the callback.
        hook = !s.hooked;
        s.hooked = true;
    }
    // Outside our lock: SDL_mixer takes the audio lock here, and its thread holds that lock while
    // it calls onChannelFinished, which takes ours.
    if (hook) Mix_ChannelFinished(&onChannelFinished);
    // SDL_mixer's count is of repeats after the first play.
    const int repeats = std::max(loops, 1) - 1;
    int channel = Mix_PlayChannel(-1, chunk, repeats);
    if (channel < 0) {
        // All channels busy: one more, so that an effect is not lost to a long loop.
        Mix_AllocateChannels(Mix_AllocateChannels(-1) + 1);
        channel = Mix_PlayChannel(-1, chunk, repeats);
    }
    if (channel < 0) return std::nullopt;
    // Silent plays are still started (volume 0): they keep their place and their finish.
    Mix_Volume(channel, static_cast<int>(std::lround(volume_ * MIX_MAX_VOLUME)));
    Mix_SetPanning(channel, 255, 255);
    std::lock_guard lock(s.mutex);
    const auto c = static_cast<std::size_t>(channel);
    if (s.generation.size() <= c) s.generation.resize(c + 1, 0);
    // From here on, records and timed stops made for an earlier play on this channel no longer
    // match.
    ++s.generation[c];
    return channel;
}

bool SoundController::stale(const Playing& p) const {
    ChannelState& s = channels();
    {
        std::lock_guard lock(s.mutex);
        const auto c = static_cast<std::size_t>(p.channel);
        if (c >= s.generation.size() || s.generation[c] != p.generation) return true;
    }
    // The generation still fits, but the play may have ended with its finish not yet handled, or
    // the device may have been closed.
    return !audioOpen() || Mix_Playing(p.channel) == 0;
}

void SoundController::processFinishedChannels() {
    std::vector<std::pair<int, std::uint64_t>> done;
    {
        std::lock_guard lock(channels().mutex);
        // Swapping takes the whole queue in one short step, so the audio thread does not wait
        // while records are erased.
        done.swap(channels().finished);
    }
    for (const auto& finished : done)
        std::erase_if(oneOnly_, [&](const auto& kv) {
            // A late finish cannot remove a newer record: finish 6 on channel 3 leaves a record of
            // generation 7 there, while finish 7 removes it.
            return kv.second.channel == finished.first && kv.second.generation <= finished.second;
        });
}

runtime::StepHandle SoundController::attach(runtime::FrameLoop& loop) {
    // The step holds a bare `this`, so it must be gone from the loop before the controller is
    // destroyed.
    return loop.add(
        runtime::FramePhase::EnterFrame, [this](double) { processFinishedChannels(); }, "sound");
}

std::optional<int> SoundController::playSound(const std::string& soundId, int loops, bool allowOneOnly) {
    if (allowOneOnly) {
        processFinishedChannels();
        auto it = oneOnly_.find(soundId);
        if (it != oneOnly_.end()) {
            // Only one-only plays are recorded, so an ordinary play of the same id neither blocks
            // this one nor is blocked by it.
            if (!stale(it->second)) return std::nullopt;
            oneOnly_.erase(it);
        }
    }
    display::SoundPtr sound = assets ? assets->getSound(soundId) : nullptr;
    if (!sound) return std::nullopt;
    auto channel = start(sound.get(), loops);
    if (allowOneOnly && channel) {
        // The lock is for reading the generation, since the audio thread uses the same vector.
        std::lock_guard lock(channels().mutex);
        oneOnly_[soundId] = {*channel, channels().generation[static_cast<std::size_t>(*channel)]};
    }
    return channel;
}

std::optional<int> SoundController::playSoundForTime(const std::string& soundId, double time) {
    display::SoundPtr sound = assets ? assets->getSound(soundId) : nullptr;
    if (!sound) return std::nullopt;
    auto channel = start(sound.get(), FOR_TIME_LOOPS);
    if (!channel) return std::nullopt;
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(channels().mutex);
        generation = channels().generation[static_cast<std::size_t>(*channel)];
    }
    const int ch = *channel;
    tween::Manager::current().delayedCall(
        std::max(time, 0.0),
        [ch, generation] {
            // Only this play: the channel may have been handed to another sound meanwhile.
            bool same = false;
            {
                std::lock_guard lock(channels().mutex);
                const auto c = static_cast<std::size_t>(ch);
                same = c < channels().generation.size() && channels().generation[c] == generation;
            }
            // Called with the mutex released: halting a channel runs the finish callback, which
            // takes that same mutex and would deadlock.
            if (same && audioOpen()) Mix_HaltChannel(ch);
        },
        this);
    return channel;
}
