// The whole app as the king executable starts it, on a headless window whose frame loop the test
// steps by hand; and the small things every end-to-end test needs around it.
#pragma once

#include <SDL2/SDL_image.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "Orlenta.h"
#include "di/ServiceContainer.h"
#include "display/Window.h"
#include "runtime/AppFolder.h"
#include "runtime/FrameLoop.h"
#include "runtime/Lifecycle.h"
#include "tween/Manager.h"
#include "views/BaseMain.h"

namespace e2e {

inline display::WindowOptions headlessWindow() {
    display::WindowOptions o;
    o.headless = true;
    return o;
}

struct HeadlessApp {
    tween::ScopedManager tweens;
    runtime::FrameLoop loop;
    runtime::Lifecycle lifecycle;
    display::Window window{headlessWindow()};
    runtime::StepHandle steps[2];
    std::unique_ptr<Orlenta> app;

    explicit HeadlessApp(runtime::DeviceProfile device = {}) {
        steps[0] = loop.add(runtime::FramePhase::Tweens, [this](double dt) { tweens.advance(dt); });
        steps[1] = loop.add(runtime::FramePhase::EnterFrame, [this](double dt) {
            if (app && app->gpuDisplay().running) window.stage().advanceFrame(dt);
        });
        NativeStage native{window, loop, lifecycle, std::move(device), runtime::AppFolder::get().root()};
        app = std::make_unique<Orlenta>(native);
        lifecycle.activate();
    }
    BaseMain& root() { return *app->gpuDisplay().root; }
    di::ServiceContainer* container() { return app->gpuDisplay().root ? root().serviceContainer() : nullptr; }
    display::DisplayObject* find(const char* name) {
        return app->gpuDisplay().root ? root().findByName(name) : nullptr;
    }
    // A tap on the middle of an object, where the player would put a finger.
    void tapOn(const display::DisplayObject& obj) {
        const auto b = obj.getBounds(nullptr);
        window.stage().touchProcessor().tap(b.x + b.width / 2, b.y + b.height / 2);
    }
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

// A copy of the packaged folder (links to its contents) whose client configuration points at the
// test's server.
inline std::filesystem::path makeAppFolder(const std::filesystem::path& dir, std::uint16_t port,
                                           const std::filesystem::path& packaged) {
    namespace fs = std::filesystem;
    const fs::path app = dir / "app";
    fs::create_directories(app);
    for (const auto& entry : fs::directory_iterator(packaged)) {
        if (entry.path().filename() == "server-config.xml") continue;
        fs::create_directory_symlink(entry.path(), app / entry.path().filename());
    }
    std::ofstream(app / "server-config.xml") << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                             << "<ServerClientConfig>\n  <ip>127.0.0.1</ip>\n  <port>" << port
                                             << "</port>\n  <zone>King</zone>\n  <debug>false</debug>\n"
                                             << "  <httpPort>1</httpPort>\n  <useTunnel>false</useTunnel>\n"
                                             << "  <tunnelPollingRate>500</tunnelPollingRate>\n"
                                             << "</ServerClientConfig>\n";
    return app;
}

}  // namespace e2e
