// Frame time of the card table at its busiest moments and at rest, at 1280 x 720 and 1920 x 1080, on
// the software renderer and on the offscreen OpenGL renderer (skipped with a message where there is
// none). A frame is what the app's loop does: the tweens and the stage move by 1/60 s, the stage is
// drawn and presented, and on OpenGL the loop waits for the GPU to finish it. The update that starts
// a moment is counted in its first frame; the app time before it is drawn too, untimed. One iteration plays
// the whole moment; the counters are the median and the worst frame over all iterations, against the 16.7 ms
// of 60 frames a second.
//
// --check-budget makes a worst frame above 16.7 ms fail the run (CI runs without it: its machine is
// shared and noisy). --png DIR writes each case's last frame to DIR/<case>.png; --direct-copies
// turns off the software renderer's kept copies (to compare the two pictures).
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "KingTable.h"
#include "NavKit.h"
#include "display/AssetStore.h"
#include "display/Renderer.h"
#include "display/Window.h"
#include "king/controllers/KingController.h"
#include "models/AppModel.h"
#include "models/ShortPlayer.h"
#include "net/ServerEvents.h"

namespace {

constexpr double kFrame = 1.0 / 60;
constexpr double kBudgetMs = 1000.0 / 60;

struct Kit {
    navtest::NavApp app;
    kingtest::Table table;
    std::vector<std::int32_t> ids;
    void (*finishGpu)() = nullptr;

    explicit Kit(const navtest::Screen& screen) : app(true, screen) {
        if (app.screenWindow->rendererName().rfind("opengl", 0) == 0)
            finishGpu = reinterpret_cast<void (*)()>(SDL_GL_GetProcAddress("glFinish"));
        app.connected();
        app.assetsLoaded();
        app.login(apptest::fullLoginReply());
        app.model->ENTRY_FEES.assign(12, 10);
        app.model->PRIZES.assign(12, 40);
        auto room = std::make_shared<net::GameRoom>();
        room->id = 17;
        net::RoomJoinEvent joined(room);
        app.server->dispatchEvent(joined);
        app.advance(0.5);
        const auto& user = *app.model->localPlayer->user;
        table.seats[0].userId = user.id;
        table.seats[0].username = user.name;
        table.state = "WAITING_FOR_PLAYERS";
        for (const char* s : {"C", "D", "H", "S"})
            for (const char* v : {"2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K", "A"})
                ids.push_back(table.add(std::string(v) + s, table.deckId));
        reply("INIT_GAME");
        app.advance(1);
    }
    // This kit's window draws and its tweens run (several kits live in one program).
    void use() {
        tween::Manager::setCurrent(&*app.tweens);
        app.screenWindow->renderer().makeCurrent();
    }
    void reply(const std::string& command) {
        net::ExtensionResponseEvent e(command, table.snapshot(), 17);
        app.server->dispatchEvent(e);
    }
    void frame() {
        app.tweens.advance(kFrame);
        app.screenWindow->stage().advanceFrame(kFrame);
        app.screenWindow->render();
        if (finishGpu) finishGpu();
    }
    // Untimed app time, drawn frame by frame like the app's own: whatever the renderer keeps from
    // frame to frame is there when the timed moment starts, as it is in the app.
    void rest(double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += kFrame) {
            app.server->poll();
            app.peer.poll();
            frame();
        }
    }
    // Back to a full deck and an empty table, without a score sheet open or on its way. Windows
    // are closed as a player closes them, so that the controller knows the sheet has gone and
    // opens it again at the next game's end.
    void collect() {
        for (auto id : ids) table.move(id, table.deckId);
        table.state = "WAITING_FOR_PLAYERS";
        reply("MODEL_UPDATED");
        for (const auto& w : app.game->windows()) w->close();
        rest(2);
    }
    void deal() {
        for (std::size_t i = 0; i < ids.size(); ++i) table.move(ids[i], table.seats[i % 4].handId);
        table.state = "SELECT_CONTRACT";
        reply("MODEL_UPDATED");
    }
    // The first card of each hand into the trick, then the trick to seat 1's pile.
    void playTrick() {
        for (int s = 0; s < 4; ++s) table.move(table.inZone(table.seats[s].handId).front(), table.playId);
        table.state = "GAME_RUNNING";
        reply("MODEL_UPDATED");
    }
    void sweep() {
        for (auto id : table.inZone(table.playId)) table.move(id, table.seats[1].trickId);
        reply("MODEL_UPDATED");
    }
    // Every card won: the game ends and its score sheet is on its way.
    void endGame() {
        for (std::size_t i = 0; i < ids.size(); ++i) table.move(ids[i], table.seats[i % 4].trickId);
        table.state = "GAME_COMPLETE";
        reply("MODEL_UPDATED");
    }
};

std::map<navtest::Screen, std::unique_ptr<Kit>> g_kits;
std::map<std::string, double> g_worst;
std::string g_pngDir;
bool g_directCopies = false;

Kit* kitFor(const navtest::Screen& screen) {
    auto it = g_kits.find(screen);
    if (it != g_kits.end()) return it->second.get();
    std::unique_ptr<Kit> kit;
    try {
        kit = std::make_unique<Kit>(screen);
    } catch (const std::exception& e) {
        std::printf("skipping the %s renderer: %s\n", screen.renderDriver.c_str(), e.what());
    }
    if (kit && kit->app.screenWindow->rendererName() != screen.renderDriver) {
        std::printf("skipping the %s renderer: SDL gave \"%s\"\n", screen.renderDriver.c_str(),
                    kit->app.screenWindow->rendererName().c_str());
        kit.reset();
    }
    return (g_kits[screen] = std::move(kit)).get();
}

struct Moment {
    const char* name;
    int frames;
    void (*prepare)(Kit&);        // untimed, before the first frame
    void (*at)(Kit&, int frame);  // in the frame, timed
};

const Moment kMoments[] = {
    // 52 cards leave the deck, 13 fan out in the own hand.
    {"deal", 90, [](Kit&) {},
     [](Kit& k, int f) {
         if (f == 0) k.deal();
     }},
    // The trick lies 1.2 s, then sweeps: 1.1 s wait, 0.4 s turn, 0.5 s flight.
    {"trickFlight", 200,
     [](Kit& k) {
         k.deal();
         k.rest(2);
     },
     [](Kit& k, int f) {
         if (f == 0) k.playTrick();
         if (f == 72) k.sweep();
     }},
    // The sheet opens 3 s after the game's end: the last 0.1 s before it and its fade-in.
    {"scoreSheet", 60,
     [](Kit& k) {
         k.deal();
         k.rest(2);
         k.endGame();
         k.rest(KingController::END_WINDOW_DELAY - 0.1);
     },
     [](Kit&, int) {}},
    // 13 cards in each hand and four in the trick, nothing moving.
    {"tableAtRest", 60,
     [](Kit& k) {
         k.deal();
         k.rest(2);
         k.playTrick();
         k.rest(2);
     },
     [](Kit&, int) {}},
};

void BM_Moment(benchmark::State& st, navtest::Screen screen, const Moment* m, std::string key) {
    Kit* k = kitFor(screen);
    if (!k) {
        st.SkipWithError("renderer unavailable");
        return;
    }
    k->use();
    k->app.screenWindow->renderer().setKeepsCopies(!g_directCopies);
    std::vector<double> ms;
    int draws = 0;
    for (auto _ : st) {
        st.PauseTiming();
        k->collect();
        m->prepare(*k);
        st.ResumeTiming();
        for (int f = 0; f < m->frames; ++f) {
            const auto t0 = std::chrono::steady_clock::now();
            m->at(*k, f);
            k->frame();
            draws = std::max(draws, k->app.screenWindow->renderer().drawCalls());
            ms.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        }
    }
    if (ms.empty()) return;
    if (!g_pngDir.empty()) {
        std::string file = key;
        std::replace(file.begin(), file.end(), '/', '_');
        k->app.screenWindow->renderToPng(g_pngDir + "/" + file + ".png");
    }
    std::sort(ms.begin(), ms.end());
    st.counters["median_ms"] = ms[ms.size() / 2];
    st.counters["worst_ms"] = ms.back();
    st.counters["frames"] = static_cast<double>(ms.size());
    st.counters["max_draws"] = draws;
    g_worst[key] = ms.back();
}

}  // namespace

int main(int argc, char** argv) {
    // Google Benchmark sees the arguments without the gate's flag.
    std::vector<char*> args(argv, argv + argc);
    const auto gate = std::remove_if(args.begin(), args.end(),
                                     [](const char* a) { return std::strcmp(a, "--check-budget") == 0; });
    const bool check = gate != args.end();
    args.erase(gate, args.end());
    for (auto it = args.begin() + 1; it != args.end();) {
        if (std::strcmp(*it, "--png") == 0 && it + 1 != args.end()) {
            g_pngDir = *(it + 1);
            it = args.erase(it, it + 2);
        } else if (std::strcmp(*it, "--direct-copies") == 0) {
            g_directCopies = true;
            it = args.erase(it);
        } else {
            ++it;
        }
    }
    int n = static_cast<int>(args.size());
    if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    benchmark::Initialize(&n, args.data());
    for (const char* driver : {"software", "opengl"})
        for (auto [w, h] : {std::pair{1280, 720}, std::pair{1920, 1080}})
            for (const Moment& m : kMoments) {
                const std::string key =
                    std::string(m.name) + "/" + driver + "/" + std::to_string(w) + "x" + std::to_string(h);
                benchmark::RegisterBenchmark(key.c_str(), BM_Moment, navtest::Screen{w, h, driver}, &m, key)
                    ->Unit(benchmark::kMillisecond);
            }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bool over = false;
    for (const auto& [key, worst] : g_worst) {
        if (worst <= kBudgetMs) continue;
        std::printf("%s: worst frame %.2f ms, above the %.1f ms budget\n", key.c_str(), worst, kBudgetMs);
        over = true;
    }
    // The apps hold each other and their windows; the process ends with them.
    for (auto& [screen, kit] : g_kits) kit.release();
    std::fflush(stdout);
    return check && over ? 1 : 0;
}
