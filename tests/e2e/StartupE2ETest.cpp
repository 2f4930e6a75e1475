// The whole app started headless on its packaged assets, as the king executable starts it.
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <set>

#include "HeadlessApp.h"
#include "Orlenta.h"
#include "display/Window.h"
#include "events/AppEvent.h"
#include "runtime/AppFolder.h"
#include "runtime/FrameLoop.h"
#include "runtime/Lifecycle.h"
#include "tween/Manager.h"
#include "views/BaseMain.h"

namespace {

using App = e2e::HeadlessApp;

// Takes one app through startup in three stretches of stepped frames: until the root view and its
// container exist, until loading is half done, and until ASSETS_LOADED arrives. The listener goes
// on the event bus after the first stretch, so the event is counted from early on, and the
// half-way stop is where the screenshot and the display objects are measured.
TEST(Startup, LoadingScreenIsDrawnAndAssetsLoadedFollowsOnce) {
    App a;
    ASSERT_TRUE(a.runUntil([&] { return a.app->gpuDisplay().root && a.root().serviceContainer(); }, 1));
    int loaded = 0;
    double loadedAt = -1, lastReportAt = -1;
    a.root().serviceContainer()->eventBus()->on(AppEvent::ASSETS_LOADED, [&](di::Event&) {
        ++loaded;
        loadedAt = a.loop.elapsed();
    });

    // Half way through loading: the screen shows the logo, the bar and the percentage.
    ASSERT_TRUE(a.runUntil([&] { return a.root().loadingProgress() >= 0.5; }, 60))
        << "loading never got half way";
    std::string shot = std::string(KING_SHOT_DIR) + "/loading.png";
    ASSERT_TRUE(a.window.renderToPng(shot));
    SDL_Surface* raw = IMG_Load(shot.c_str());
    ASSERT_NE(raw, nullptr);
    // RGBA32 fixes the byte order as red, green, blue, alpha, which the pixel lambda below relies
    // on; it steps rows by pitch because a surface may pad them.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    ASSERT_EQ(s->w, 1280);
    ASSERT_EQ(s->h, 720);
    auto pixel = [&](int x, int y) {
        auto* p = static_cast<std::uint8_t*>(s->pixels) + y * s->pitch + x * 4;
        return (p[0] << 16) | (p[1] << 8) | p[2];
    };
    std::set<int> colours;
    for (int y = 0; y < s->h; y += 7)
        for (int x = 0; x < s->w; x += 7) colours.insert(pixel(x, y));
    EXPECT_GT(colours.size(), 20u) << "the loading screen looks blank";

    auto* logo = a.root().findByName("loadingLogo");
    auto* bar = a.root().findByName("loadingBar");
    auto* label = a.root().findByName("loadingLabel");
    ASSERT_TRUE(logo && bar && label);
    EXPECT_NEAR(logo->height(), 197, 1);
    EXPECT_NEAR(bar->width(), 512, 1);
    EXPECT_NEAR(bar->x() + bar->width() / 2, 640, 1);
    EXPECT_NEAR(bar->y(), logo->y() + logo->height() + 36, 1);
    EXPECT_NEAR(label->x() + label->width() / 2, 640, 1);
    EXPECT_NEAR(label->y(), bar->y() + bar->height() + 22, 1);
    // The bar is drawn where it stands: its middle row differs from the background beside it.
    int barMidY = static_cast<int>(bar->y() + bar->height() / 2);
    // With the bar 512 wide and centred on 640, its left edge is at 384, so this compares x = 392
    // with x = 40.
    EXPECT_NE(pixel(static_cast<int>(bar->x() + 8), barMidY), pixel(40, barMidY));
    SDL_FreeSurface(s);

    ASSERT_TRUE(a.runUntil(
        [&] {
            if (a.root().loadingProgress() < 1) return false;
            // Keeps the first frame that sees full progress, as the condition runs again each
            // frame until the event comes.
            if (lastReportAt < 0) lastReportAt = a.loop.elapsed();
            return loaded > 0;
        },
        60))
        << "ASSETS_LOADED never came";
    EXPECT_NEAR(loadedAt - lastReportAt, 1.5, 0.05);
    // Three more seconds of app time, so that a repeated event would raise the count.
    a.runUntil([] { return false; }, 3);
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(a.root().findByName("loadingScreen"), nullptr);
}

}  // namespace
