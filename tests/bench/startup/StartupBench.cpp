// The app's start-up on a headless window, frame by frame as the frame loop runs it at 60 frames a
// second: each frame is the loop's step and a render, the next one starts at the next 1/60 s tick
// (at once when a frame ran late), and the app's clock advances by the real time between frames.
// Reports the time to the first frame, to "ASSETS_LOADED" less the loading screen's fixed 1.5 s
// wait, and the longest frame in between, at 1280 x 720 and 1920 x 1080.
// `--check` fails the run when the first frame takes 200 ms or more, the load 1 s or more, or a
// frame while loading 50 ms or more.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "Orlenta.h"
#include "di/ServiceContainer.h"
#include "display/Window.h"
#include "events/AppEvent.h"
#include "runtime/AppFolder.h"
#include "runtime/FrameLoop.h"
#include "runtime/Lifecycle.h"
#include "tween/Manager.h"
#include "views/BaseMain.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0, Clock::time_point t1) {
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

constexpr double kLoadedWait = 1.5;  // s between the last progress report and "ASSETS_LOADED"
constexpr double kFirstFrameLimit = 200, kLoadLimit = 1000, kFrameLimit = 50;  // ms

struct Figures {
    double firstFrame = 0, load = 0, worstFrame = 0;
    int frames = 0;
    bool loaded = false;
};

Figures startOnce(int w, int h) {
    Figures f;
    const auto t0 = Clock::now();
    tween::ScopedManager tweens;
    runtime::FrameLoop loop;
    runtime::Lifecycle lifecycle;
    display::WindowOptions o;
    o.width = w;
    o.height = h;
    o.headless = true;
    display::Window window(o);
    std::unique_ptr<Orlenta> app;
    auto advance = loop.add(runtime::FramePhase::Tweens, [&](double dt) { tweens.advance(dt); });
    auto frame = loop.add(runtime::FramePhase::EnterFrame, [&](double dt) {
        if (app && app->gpuDisplay().running) window.stage().advanceFrame(dt);
    });
    auto render = loop.add(runtime::FramePhase::Render, [&](double) { window.render(); });
    NativeStage native{window, loop, lifecycle, runtime::DeviceProfile{}, runtime::AppFolder::get().root()};
    app = std::make_unique<Orlenta>(native);
    lifecycle.activate();

    bool listening = false;
    const double tick = 1.0 / 60;
    auto last = Clock::now();
    auto nextTick = last;
    // A minute of app time at most: a load that never ends shows as not loaded.
    while (!f.loaded && msSince(t0, Clock::now()) < 60000) {
        std::this_thread::sleep_until(nextTick);
        const auto start = Clock::now();
        loop.step(std::chrono::duration<double>(start - last).count());
        last = start;
        const auto end = Clock::now();
        ++f.frames;
        if (f.frames == 1)
            f.firstFrame = msSince(t0, end);
        else
            f.worstFrame = std::max(f.worstFrame, msSince(start, end));
        nextTick = std::max(
            end, nextTick + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(tick)));
        if (!listening && app->gpuDisplay().root && app->gpuDisplay().root->serviceContainer()) {
            listening = true;
            app->gpuDisplay().root->serviceContainer()->eventBus()->on(
                AppEvent::ASSETS_LOADED, [&](di::Event&) {
                    f.loaded = true;
                    f.load = msSince(t0, Clock::now()) - kLoadedWait * 1000;
                });
        }
    }
    return f;
}

std::vector<Figures> g_runs;

void BM_Startup(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    Figures worst;
    for (auto _ : state) {
        Figures f = startOnce(w, h);
        worst.firstFrame = std::max(worst.firstFrame, f.firstFrame);
        worst.load = std::max(worst.load, f.loaded ? f.load : 1e9);
        worst.worstFrame = std::max(worst.worstFrame, f.worstFrame);
        worst.frames = std::max(worst.frames, f.frames);
    }
    worst.loaded = worst.load < 1e9;
    state.counters["first_frame_ms"] = worst.firstFrame;
    state.counters["loaded_ms"] = worst.load;
    state.counters["worst_frame_ms"] = worst.worstFrame;
    state.counters["frames"] = worst.frames;
    g_runs.push_back(worst);
}

BENCHMARK(BM_Startup)->Args({1280, 720})->Args({1920, 1080})->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    bool check = false;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--check") == 0)
            check = true;
        else
            args.push_back(argv[i]);
    }
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bool ok = !g_runs.empty();
    for (const auto& f : g_runs) {
        bool good =
            f.loaded && f.firstFrame < kFirstFrameLimit && f.load < kLoadLimit && f.worstFrame < kFrameLimit;
        if (!good)
            std::fprintf(stderr,
                         "start-up over its limits: first frame %.1f ms, load %.1f ms, worst frame %.1f ms\n",
                         f.firstFrame, f.load, f.worstFrame);
        ok = ok && good;
    }
    return check && !ok ? 1 : 0;
}
