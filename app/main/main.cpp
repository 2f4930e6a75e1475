// The desktop runner of the app: a window (or a headless stage), the frame loop and the entry
// object. The options exist for people and tests that look at the app without a screen.
#include <SDL2/SDL.h>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

#include "Orlenta.h"
#include "ScriptedTaps.h"
#include "display/Window.h"
#include "events/AppEvent.h"
#include "runtime/AppFolder.h"
#include "runtime/DeviceProfile.h"
#include "runtime/FrameLoop.h"
#include "runtime/Lifecycle.h"
#include "tween/Manager.h"
#include "views/BaseMain.h"

namespace {

struct Options {
    bool headless = false;
    std::string shotFile;
    double shotAfter = -1;       // seconds of app time
    double shotAtProgress = -1;  // loading ratio
    double quitAfter = -1;
    bool quitOnAssetsLoaded = false;
    std::string scriptFile;
    int width = 1280, height = 720;
};

void usage() {
    std::cout
        << "king [--headless] [--size WxH] [--shot FILE (--after SECONDS | --at-progress RATIO)]\n"
           "     [--quit-after SECONDS] [--quit-on-assets-loaded] [--script FILE]\n"
           "Headless runs advance the app by 1/60 s per frame, so SECONDS are app time.\n"
           "A script taps what it names, one step a line (app/main/ScriptedTaps.h), and quits at its end.\n";
}

std::optional<Options> parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc) return std::nullopt;
            return std::string(argv[++i]);
        };
        try {
            if (a == "--headless") {
                o.headless = true;
            } else if (a == "--shot") {
                auto v = next();
                if (!v) return std::nullopt;
                o.shotFile = *v;
            } else if (a == "--after") {
                auto v = next();
                if (!v) return std::nullopt;
                o.shotAfter = std::stod(*v);
            } else if (a == "--at-progress") {
                auto v = next();
                if (!v) return std::nullopt;
                o.shotAtProgress = std::stod(*v);
            } else if (a == "--quit-after") {
                auto v = next();
                if (!v) return std::nullopt;
                o.quitAfter = std::stod(*v);
            } else if (a == "--script") {
                auto v = next();
                if (!v) return std::nullopt;
                o.scriptFile = *v;
            } else if (a == "--quit-on-assets-loaded") {
                o.quitOnAssetsLoaded = true;
            } else if (a == "--size") {
                auto v = next();
                if (!v) return std::nullopt;
                auto x = v->find('x');
                if (x == std::string::npos) return std::nullopt;
                o.width = std::stoi(v->substr(0, x));
                o.height = std::stoi(v->substr(x + 1));
                if (o.width < 64 || o.height < 64 || o.width > 8192 || o.height > 8192) return std::nullopt;
            } else {
                return std::nullopt;
            }
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    auto parsed = parse(argc, argv);
    if (!parsed) {
        usage();
        return 2;
    }
    Options opt = *parsed;
    std::optional<ScriptedTaps> script;
    if (!opt.scriptFile.empty()) {
        std::string error;
        script = ScriptedTaps::load(opt.scriptFile, error);
        if (!script) {
            std::cerr << "king: " << error << "\n";
            return 2;
        }
    }

    // The app's own clock of tweens and delayed calls rather than the process-wide default: at the
    // end its animations are let go while the app's objects still exist, whatever order the statics
    // go in (a window still fading in holds the game controller, which cancels its delayed calls as
    // it goes).
    tween::ScopedManager tweenClock;
    runtime::FrameLoop loop;
    runtime::Lifecycle lifecycle;
    display::WindowOptions wo;
    wo.width = opt.width;
    wo.height = opt.height;
    wo.headless = opt.headless;
    std::unique_ptr<display::Window> window;
    try {
        window = std::make_unique<display::Window>(wo);
    } catch (const std::exception& e) {
        std::cerr << "king: cannot open the display: " << e.what() << "\n";
        return 1;
    }

    std::unique_ptr<Orlenta> app;
    auto tweens =
        loop.add(runtime::FramePhase::Tweens, [](double dt) { tween::Manager::current().advance(dt); });
    auto frame = loop.add(runtime::FramePhase::EnterFrame, [&](double dt) {
        if (app && app->gpuDisplay().running) window->stage().advanceFrame(dt);
    });
    // A GPU driver may take the draws of several frames ahead while the present returns at once;
    // waiting for the GPU after each present keeps at most one frame of draws in flight.
    void (*finishGpu)() = nullptr;
    if (window->rendererName().rfind("opengl", 0) == 0)
        finishGpu = reinterpret_cast<void (*)()>(SDL_GL_GetProcAddress("glFinish"));
    SDL_RendererInfo info{};
    loop.setVsync(SDL_GetRendererInfo(window->sdlRenderer(), &info) == 0 &&
                  (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0);
    auto render = loop.add(runtime::FramePhase::Render, [&](double) {
        if (opt.headless || (app && app->gpuDisplay().renderingSuspended)) return;
        window->render();
        if (finishGpu) finishGpu();
    });

    NativeStage native{*window, loop, lifecycle, runtime::DeviceProfile::fromEnvironment(),
                       runtime::AppFolder::get().root()};
    app = std::make_unique<Orlenta>(native);
    lifecycle.activate();

    bool assetsLoaded = false;
    bool shotTaken = false;
    di::ListenerToken loadedToken = 0;
    std::shared_ptr<di::EventBus> bus;
    auto watch = loop.add(runtime::FramePhase::Render, [&](double) {
        auto& root = app->gpuDisplay().root;
        if (!bus && root && root->serviceContainer()) {
            bus = root->serviceContainer()->eventBus();
            loadedToken = bus->on(AppEvent::ASSETS_LOADED, [&](di::Event&) {
                assetsLoaded = true;
                std::cout << "ASSETS_LOADED at " << loop.elapsed() << " s" << std::endl;
            });
        }
        if (!opt.shotFile.empty() && !shotTaken) {
            bool due = (opt.shotAfter >= 0 && loop.elapsed() >= opt.shotAfter) ||
                       (opt.shotAtProgress >= 0 && root && root->loadingProgress() >= opt.shotAtProgress);
            if (due) {
                shotTaken = window->renderToPng(opt.shotFile);
                std::cout << (shotTaken ? "wrote " : "could not write ") << opt.shotFile << " at "
                          << loop.elapsed() << " s" << std::endl;
                if (opt.quitAfter < 0 && !opt.quitOnAssetsLoaded) loop.quit();
            }
        }
        if (script) {
            script->frame(*window, loop.elapsed());
            if (script->finished()) loop.quit();
        }
        if (opt.quitAfter >= 0 && loop.elapsed() >= opt.quitAfter) loop.quit();
        if (opt.quitOnAssetsLoaded && assetsLoaded && (opt.shotFile.empty() || shotTaken)) loop.quit();
    });

    if (opt.headless) {
        const double dt = 1.0 / 60;
        // A headless run must end: an hour of app time at most.
        while (!loop.quitRequested() && loop.elapsed() < 3600) loop.step(dt);
    } else {
        loop.run();
    }
    if (bus && loadedToken) bus->off(loadedToken);
    tweenClock->releaseAll();
    app.reset();
    tweenClock->releaseAll();
    if (script && script->failed()) return 1;
    return opt.shotFile.empty() || shotTaken ? 0 : 1;
}
