// Each mini-game before, during and after play, in Turkish, English and Arabic, on a 16:9 and a
// 19.5:9 screen, saved as PNGs under the build folder for people to look at.
#include <filesystem>
#include <string>

#include "MiniGameKit.h"
#include "constants/C_CommType.h"
#include "controllers/LocaleController.h"
#include "display/Stage.h"
#include "display/Window.h"
#include "events/AppEvent.h"
#include "minigames/LuckyWheel.h"
#include "minigames/Reel.h"
#include "minigames/ScratchCard.h"
#include "minigames/ScratchGameView.h"
#include "minigames/SlotGameView.h"
#include "minigames/SlotSpinButton.h"
#include "minigames/WheelGameView.h"
#include "models/AppModel.h"
#include "tween/Manager.h"

namespace navtest {
namespace {

// Plays three games in turn on a new app for each pair of screen shape and language and saves a
// picture at set moments, ten per app and sixty in all. The pictures are not compared with
// anything; the test fails when a screen does not open or a picture cannot be written. Shots ties
// an app to the suffix that keeps its files apart from those of the other apps. Each game is left
// for the lobby before the next reply is sent.
struct Shots {
    NavApp& app;
    std::string suffix;

    void frames(double seconds) { navtest::frames(app, seconds); }
    void shot(const std::string& name) {
        const std::filesystem::path dir = std::filesystem::path(KING_TEST_OUTPUT_DIR) / "screenshots";
        std::filesystem::create_directories(dir);
        const auto path = dir / ("minigame_" + name + "_" + suffix + ".png");
        // ASSERT leaves only this method, so after a failed picture the test goes on to the next
        // one.
        ASSERT_TRUE(app.screenWindow->renderToPng(path.string())) << path;
    }
};

TEST(MiniGameShots, EachGameBeforeDuringAndAfterInEveryLanguageAndShape) {
    for (const Screen& screen : {Screen{1280, 720, ""}, Screen{1560, 720, ""}}) {
        for (int lang = 0; lang < 3; ++lang) {
            // Kept to the program's end, as every app of the kit: its services hold each other.
            auto* app = new NavApp(true, screen);
            ASSERT_TRUE(app->connected());
            app->assetsLoaded();
            app->login(apptest::fullLoginReply());
            app->container->get<LocaleController>()->setLocale(lang);
            app->model->localPlayer->money = 50'000;
            Shots s{*app, std::string(LocaleController::LOCALES[static_cast<std::size_t>(lang)]) + "_" +
                              std::to_string(screen.width) + "x" + std::to_string(screen.height)};

            // Symbol 4 lies under cards 0, 2 and 6, and prize 4 is 750, the reward sent.
            auto scratch = play<ScratchGameView>(
                *app, C_CommType::SCRATCH_GAME_RESP,
                common(750)
                    .putIntArray("scratchPrizes", {100, 200, 300, 500, 750, 1000, 2500, 5000})
                    .putIntArray("scratchSymbols", {4, 1, 4, 0, 2, 6, 4, 7, 3})
                    .putIntArray("scratchWinSymIndexes", {0, 2, 6}));
            ASSERT_TRUE(scratch);
            s.frames(3.5);
            s.shot("scratch_before");
            // Card 0 is one of the three winning cards, so scratching it together with card 4
            // cannot bring the win yet. The strokes run from (0.1, 0.25) to (0.9, 0.65) in units
            // of the picture's width.
            for (int c : {0, 4}) {
                auto& card = *scratch->cards()[static_cast<std::size_t>(c)];
                const float u = card.symbol()->texture()->width();
                for (float t = 0.1f; t <= 0.9f; t += 0.05f) card.scratch({t * u, (0.2f + 0.5f * t) * u});
            }
            s.frames(0.3);
            s.shot("scratch_during");
            scratch->openAll();
            s.frames(2);
            s.shot("scratch_after");
            // Without this the old overlay would still have children, play would stop waiting at
            // once and its cast to the next screen's type would give null.
            app->bus->dispatchEventWith(AppEvent::GOTO_LOBBY_REQ);

            auto slot = play<SlotGameView>(
                *app, C_CommType::SLOT_GAME_RESP,
                common(250)
                    .putIntArray("slotSymbols", {3, 3, 3})
                    .putIntArray("slotPrizes", {50, 100, 150, 250, 400, 600, 1000, 2000, 5000, 10000}));
            ASSERT_TRUE(slot);
            s.frames(0.5);
            s.shot("slot_before");
            int stopped = 0;
            for (const auto& reel : slot->reels())
                reel->on(Reel::STOP, [&stopped](di::Event&) { ++stopped; });
            slot->spinButton()->press();
            s.frames(2.5);
            s.shot("slot_during");
            // At most 600 frames, so reels that do not stop end the loop instead of hanging the
            // test.
            for (int i = 0; i < 60 * 10 && stopped < 3; ++i) s.frames(1.0 / 60);
            s.frames(1.5);  // the win's logo glow at its brightest
            s.shot("slot_glow");
            // Now 6 s after the last stop: the glow's twelve passes end at 1.2 + 12 x 0.3 = 4.8 s.
            s.frames(4.5);
            s.shot("slot_after");
            app->bus->dispatchEventWith(AppEvent::GOTO_LOBBY_REQ);

            auto wheel = play<WheelGameView>(
                *app, C_CommType::WHEEL_GAME_RESP,
                common(1000)
                    .putIntArray("wheelSectors",
                                 {1, 2, 0, 3, 1, 4, 2, 5, 1, 0, 3, 6, 2, 1, 4, 0, 3, 2, 7, 1, 0, 2, 5, 3})
                    .putIntArray("sectorRewards", {0, 50, 100, 250, 500, 1000, 2500, 10000})
                    .putInt("finalSector", 5));
            ASSERT_TRUE(wheel);
            s.frames(1.5);
            s.shot("wheel_before");
            auto& w = *wheel->wheel();
            // A flick without moves: the speed is set by hand and touchEnded acts on it; 0.2 is
            // enough for three extra turns.
            w.touchBegan({100, 300});
            w.setAngularSpeed(0.2);
            w.touchEnded();
            s.frames(1.5);
            s.shot("wheel_during");
            for (int i = 0; i < 60 * 40 && w.updating(); ++i) s.frames(1.0 / 60);
            // After a win the buttons come about 3 s after the landing, so they are in this
            // picture.
            s.frames(3.5);
            s.shot("wheel_after");
            app->bus->dispatchEventWith(AppEvent::GOTO_LOBBY_REQ);
        }
    }
}

}  // namespace
}  // namespace navtest
