/*
 * Checks the sound controller against a real SDL_mixer running on the dummy audio driver. The
 * suite opens the device once; each test then writes long silent sounds, loads them through the
 * asset store and starts a controller on a fresh settings store. Results are read back from the
 * mixer's channels, as volume or playing state. Timed stops follow a hand-driven tween clock, so
 * no test waits in real time.
 */
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ShellTestKit.h"
#include "constants/C_Local.h"
#include "controllers/AssetsController.h"
#include "controllers/LocalDataController.h"
#include "controllers/SoundController.h"
#include "display/AssetStore.h"
#include "runtime/FrameLoop.h"
#include "runtime/Log.h"
#include "tween/Manager.h"

namespace {

class SoundFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The hint has to come before the audio subsystem starts, because the driver is chosen
        // there.
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
        audio_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 && Mix_OpenAudio(22050, AUDIO_S16SYS, 2, 512) == 0;
    }
    static void TearDownTestSuite() {
        if (audio_) Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    // Skips when the device did not open. Otherwise the order matters: write the files, queue the
    // folder, load until no step is left, and only then pass the store to the assets controller.
    void SetUp() override {
        if (!audio_) GTEST_SKIP() << "no audio output, even the dummy one";
        // Ten seconds of silence: it plays on for the whole test unless it is stopped.
        dir.write("audio/moneyGained.wav", shelltest::wavBytes(22050 * 10));
        dir.write("audio/click.wav", shelltest::wavBytes(22050 * 10));
        store->enqueue((dir.path() / "audio").string());
        store->loadQueue([](double) {});
        while (store->loadStep()) {
        }
        ASSERT_TRUE(store->getSound("moneyGained"));
        assets->setAssetManager(store);
    }
    void TearDown() override {
        // TearDown also runs after a skipped SetUp, hence the check. Halting every channel keeps
        // the ten-second sounds from running into the next test or outliving the store that holds
        // them.
        if (audio_) Mix_HaltChannel(-1);
    }

    // Calling it twice in one test imitates a restart, since both controllers share the same
    // settings store.
    std::shared_ptr<SoundController> start() {
        auto s = std::make_shared<SoundController>();
        s->localData = local;
        s->assets = assets;
        s->postConstruct();
        return s;
    }
    // A volume of -1 asks for the current value without changing it.
    static int volumeOf(int channel) { return Mix_Volume(channel, -1); }

    static bool audio_;
    shelltest::TempDir dir;
    std::shared_ptr<LocalDataController> local = std::make_shared<LocalDataController>(dir.path() / "store");
    std::shared_ptr<display::AssetStore> store = std::make_shared<display::AssetStore>(1.0f);
    std::shared_ptr<AssetsController> assets = std::make_shared<AssetsController>();
};
bool SoundFixture::audio_ = false;

TEST_F(SoundFixture, FirstStartStoresTheValuesAndPlaysAtPointFour) {
    auto sound = start();
    EXPECT_TRUE(sound->soundIsOn());
    EXPECT_EQ(local->getValue(C_Local::SND_VOL), "0.4");
    EXPECT_EQ(local->getValue(C_Local::MUSIC_VOL), "0.06");
    EXPECT_EQ(local->getValue(C_Local::SND_VALS_INITIALIZED), "yes");
    auto ch = sound->playSound("click");
    ASSERT_TRUE(ch);
    // 0.4 * 128 is 51.2, and the mixer takes whole steps.
    EXPECT_EQ(volumeOf(*ch), 51);  // 0.4 of 128
}

TEST_F(SoundFixture, OffSurvivesARestartAndAppliesToLaterSoundsOnly) {
    auto sound = start();
    auto before = sound->playSound("click");
    // Switching off changes only the volume given to sounds started later; the one already playing
    // keeps its 51.
    sound->setSound(false);
    auto silent = sound->playSound("click");  // started although silent
    ASSERT_TRUE(before && silent);
    EXPECT_EQ(volumeOf(*before), 51);
    EXPECT_EQ(volumeOf(*silent), 0);
    EXPECT_FALSE(start()->soundIsOn());

    local->saveValue(C_Local::SND_VOL, "loud");  // not a number: sound is on
    EXPECT_TRUE(start()->soundIsOn());
}

// The end of a sound reaches the controller in two steps: the mixer reports the halted channel,
// then the next frame of the attached loop clears the mark. Without that loop step the name would
// still count as playing.
TEST_F(SoundFixture, OneAtATimePlaysAgainOnlyAfterTheFirstFinished) {
    auto sound = start();
    runtime::FrameLoop loop;
    auto handle = sound->attach(loop);
    auto first = sound->playSound("moneyGained", 1, true);
    ASSERT_TRUE(first);
    EXPECT_FALSE(sound->playSound("moneyGained", 1, true));
    EXPECT_TRUE(sound->playSound("moneyGained"));  // without the option it always plays
    EXPECT_TRUE(sound->isPlayingOneOnly("moneyGained"));

    Mix_HaltChannel(*first);  // finished: SDL_mixer reports it
    loop.step(0.016);         // and the frame loop takes the report
    EXPECT_FALSE(sound->isPlayingOneOnly("moneyGained"));
    EXPECT_TRUE(sound->playSound("moneyGained", 1, true));
}

TEST_F(SoundFixture, UnknownSoundDoesNothingAndSaysNothing) {
    auto sound = start();
    std::vector<std::string> traces;
    runtime::setTraceSink([&](std::string_view l) { traces.emplace_back(l); });
    EXPECT_FALSE(sound->playSound("nope", 1, true));
    EXPECT_FALSE(sound->isPlayingOneOnly("nope"));
    EXPECT_FALSE(sound->playSoundForTime("nope", 4));
    // The sink refers to a local vector, so it is removed before the vector goes out of scope.
    runtime::setTraceSink({});
    EXPECT_TRUE(traces.empty());
}

// The clock moves to 3.9 and then to 4.1 seconds, either side of the 4 asked for. The file lasts
// ten seconds, so a silent channel at the end means that the timer stopped it.
TEST_F(SoundFixture, TimedLoopStopsAfterItsTime) {
    tween::ScopedManager clock;
    auto sound = start();
    auto ch = sound->playSoundForTime("click", 4);
    ASSERT_TRUE(ch);
    clock.advance(3.9);
    EXPECT_EQ(Mix_Playing(*ch), 1);
    clock.advance(0.2);
    EXPECT_EQ(Mix_Playing(*ch), 0);
}

// The timer must not halt a channel merely by its number. Here the timed sound ends early and
// another takes over its channel; a blind stop after 1 second would cut off the wrong sound.
TEST_F(SoundFixture, TimedStopLeavesAReusedChannelAlone) {
    tween::ScopedManager clock;
    auto sound = start();
    auto ch = sound->playSoundForTime("click", 1);
    ASSERT_TRUE(ch);
    Mix_HaltChannel(*ch);
    auto other = sound->playSound("moneyGained");
    ASSERT_TRUE(other);
    // The test proves something only if the channel really was reused, so it stops here otherwise.
    ASSERT_EQ(*other, *ch);  // SDL_mixer hands out the first free channel
    clock.advance(2);
    EXPECT_EQ(Mix_Playing(*other), 1);
}

}  // namespace
