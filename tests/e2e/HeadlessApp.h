// The whole app as the king executable starts it, on a headless window whose frame loop the test
// steps by hand; and the small things every end-to-end test needs around it.
#pragma once

#include <SDL2/SDL_events.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "Orlenta.h"
#include "constants/C_Local.h"
#include "controllers/LocalDataController.h"
#include "di/ServiceContainer.h"
#include "display/Window.h"
#include "runtime/AppFolder.h"
#include "runtime/FrameLoop.h"
#include "runtime/Lifecycle.h"
#include "runtime/Settings.h"
#include "tween/Manager.h"
#include "views/BaseMain.h"

namespace e2e {

// The first shown object of that name under `from` (rows and windows keep every button, shown or not).
inline display::DisplayObject* shownByName(display::DisplayObject& from, const std::string& name) {
    if (!from.visible()) return nullptr;
    if (from.name() == name) return &from;
    if (auto* sprite = dynamic_cast<display::Sprite*>(&from)) {
        for (const auto& child : sprite->children())
            if (auto* hit = shownByName(*child, name)) return hit;
    }
    return nullptr;
}

inline display::WindowOptions headlessWindow() {
    display::WindowOptions o;
    o.headless = true;
    return o;
}

// The app's frames, every one drawn and presented as the king executable's loop does, so that draws
// never pile up however fast a test drives the clock.
struct HeadlessApp {
    static constexpr double kFrame = 1.0 / 60;
    // The longest frame of a scaled clock: a slow frame (a screenshot written, a sanitizer build)
    // must not make a double tap's two taps look far apart.
    static constexpr double kMaxScaledFrame = 0.25;

    enum class Clock {
        BackToBack,  // each frame 1/60 s of app time, run as fast as they go
        // For a server at roomTimeScale s: each frame the real time since the last one divided by
        // s (at most kMaxScaledFrame), so app and server wait alike whatever a frame costs.
        Scaled,
        // Each frame 1/60 s of app time, paced at 60 / s frames a second (60 Hz at s = 1).
        Paced,
    };

    explicit HeadlessApp(Clock clock = Clock::BackToBack, double timeScale = 1,
                         const display::WindowOptions& options = headlessWindow(),
                         runtime::DeviceProfile device = {})
        : window(options), clock(clock), timeScale(timeScale) {
        if (clock == Clock::Paced) loop.setTargetFps(60 / timeScale);
        steps[0] = loop.add(runtime::FramePhase::Tweens, [this](double dt) { tweens.advance(dt); });
        steps[1] = loop.add(runtime::FramePhase::EnterFrame, [this](double dt) {
            if (app && app->gpuDisplay().running) window.stage().advanceFrame(dt);
        });
        steps[2] = loop.add(runtime::FramePhase::Render, [this](double) {
            if (app && app->gpuDisplay().running && !app->gpuDisplay().renderingSuspended) window.render();
        });
        // The item shop that the first lobby on a device opens would stand over what the tests
        // tap; the device has seen it (the shop's own tests open the windows they look at).
        LocalDataController().saveValue(C_Local::SHOP_SHOWN, "1");
        NativeStage native{window, loop, lifecycle, std::move(device), runtime::AppFolder::get().root()};
        app = std::make_unique<Orlenta>(native);
        lifecycle.activate();
    }
    // Back-to-back frames on the given device (the phone's simulated facilities).
    explicit HeadlessApp(runtime::DeviceProfile device)
        : HeadlessApp(Clock::BackToBack, 1, headlessWindow(), std::move(device)) {}
    ~HeadlessApp() { app.reset(); }

    tween::ScopedManager tweens;
    runtime::FrameLoop loop;
    runtime::Lifecycle lifecycle;
    display::Window window;
    runtime::StepHandle steps[3];
    std::unique_ptr<Orlenta> app;
    Clock clock;
    double timeScale;
    std::chrono::steady_clock::time_point lastStep{};

    // One frame; returns its dt (app seconds).
    double step() {
        double dt = kFrame;
        if (clock == Clock::Paced) {
            loop.stepPaced(dt);
            return dt;
        }
        if (clock == Clock::Scaled) {
            const auto now = std::chrono::steady_clock::now();
            if (lastStep != std::chrono::steady_clock::time_point{})
                dt = std::min(std::chrono::duration<double>(now - lastStep).count() / timeScale,
                              kMaxScaledFrame);
            lastStep = now;
        }
        loop.step(dt);
        return dt;
    }
    // Steps frames until `done` holds or `seconds` of app time have gone.
    template <class F>
    bool runUntil(F done, double seconds) {
        for (double t = 0; t < seconds;) {
            t += step();
            if (done()) return true;
        }
        return false;
    }
    void run(double seconds) {
        runUntil([] { return false; }, seconds);
    }

    BaseMain& root() { return *app->gpuDisplay().root; }
    di::ServiceContainer* container() { return app->gpuDisplay().root ? root().serviceContainer() : nullptr; }
    display::DisplayObject* find(const char* name) {
        return app->gpuDisplay().root ? root().findByName(name) : nullptr;
    }
    // Typing as a keyboard does it: one text event per character through SDL's own queue, which
    // the app's frame loop reads at the next frame.
    void type(const std::string& utf8) {
        for (std::size_t i = 0; i < utf8.size();) {
            std::size_t n = 1;
            while (i + n < utf8.size() && (static_cast<unsigned char>(utf8[i + n]) & 0xC0) == 0x80) ++n;
            SDL_Event e{};
            e.type = SDL_TEXTINPUT;
            std::memcpy(e.text.text, utf8.data() + i, std::min(n, sizeof e.text.text - 1));
            SDL_PushEvent(&e);
            i += n;
        }
        step();
    }
    void pressKey(SDL_Keycode key) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        e.key.keysym.sym = key;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
        SDL_PushEvent(&e);
        e.type = SDL_KEYUP;
        e.key.state = SDL_RELEASED;
        SDL_PushEvent(&e);
        step();
    }
    // A tap on the middle of an object, where the player would put a finger.
    void tapOn(const display::DisplayObject& obj) {
        const auto b = obj.getBounds(nullptr);
        window.stage().touchProcessor().tap(b.x + b.width / 2, b.y + b.height / 2);
    }
};

// For its lifetime, the app talks to the test's own server (the "gameServerPort" platform setting,
// and "gameServerHttpPort" for its HTTP front when given) and keeps the player's data in the test's
// folder.
class ServerSettings {
public:
    // `promptAnswered`: the device answered the Facebook prompt before, so a guest's lobby is not
    // covered by it (the friends test asks for the prompt).
    ServerSettings(std::uint16_t port, const std::filesystem::path& dataFolder, std::uint16_t httpPort = 0,
                   bool promptAnswered = true) {
        auto& settings = runtime::Settings::global();
        settings.set(runtime::Settings::DATA_FOLDER, dataFolder.string());
        settings.set("gameServerPort", std::to_string(port));
        if (httpPort) settings.set("gameServerHttpPort", std::to_string(httpPort));
        if (promptAnswered) LocalDataController().saveValue("SHOW_FB_PROMPT", "");
    }
    ~ServerSettings() {
        runtime::Settings::global().unset("gameServerPort");
        runtime::Settings::global().unset("gameServerHttpPort");
        runtime::Settings::global().unset(runtime::Settings::DATA_FOLDER);
    }
    ServerSettings(const ServerSettings&) = delete;
    ServerSettings& operator=(const ServerSettings&) = delete;
};

// Distinct colours on a grid of a PNG file (a blank screen has a handful); 0 when it can't be read.
inline std::size_t colourCount(const std::string& path, int step = 9) {
    SDL_Surface* raw = IMG_Load(path.c_str());
    if (!raw) return 0;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    if (!s) return 0;
    std::set<std::uint32_t> colours;
    for (int y = 0; y < s->h; y += step) {
        for (int x = 0; x < s->w; x += step) {
            const auto* p = static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch + x * 4;
            colours.insert((p[0] << 16) | (p[1] << 8) | p[2]);
        }
    }
    SDL_FreeSurface(s);
    return colours.size();
}

}  // namespace e2e
