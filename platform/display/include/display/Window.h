// The SDL window and renderer of the app, and its stage. A normal window uses an accelerated renderer
// where the machine has one; headless (the flag, or KING_HEADLESS=1 in the environment) uses SDL's
// offscreen or dummy video driver with the software renderer. The frame loop calls handleEvent for
// each SDL event and render once per frame; renderToPng saves the current frame at any moment.
#pragma once

#include <SDL2/SDL.h>

#include <memory>
#include <string>

#include "display/Renderer.h"
#include "display/Stage.h"

namespace display {

struct WindowOptions {
    int width = 1280, height = 720;
    std::string title = "King";
    bool headless = false;
    bool resizable = true;
    // Empty: SDL's choice. "software", "opengl", ... (SDL_HINT_RENDER_DRIVER).
    std::string renderDriver;
    bool vsync = true;
};

class Window {
public:
    // Throws std::runtime_error when SDL cannot make a window or renderer.
    explicit Window(const WindowOptions& opts = {});
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    Stage& stage() { return *stage_; }
    const StagePtr& stagePtr() const { return stage_; }
    Renderer& renderer() { return *renderer_; }
    SDL_Window* sdlWindow() const { return window_; }
    SDL_Renderer* sdlRenderer() const { return sdlRenderer_; }
    bool headless() const { return headless_; }
    std::string rendererName() const;

    // Pointer events go to the stage's touch processor, size changes resize the stage. Returns true
    // when the event was used.
    bool handleEvent(const SDL_Event& e);
    // Draws the stage and presents it.
    void render();
    // Draws the stage now and writes it as a PNG. False (with a log line) on failure.
    bool renderToPng(const std::string& path);
    // Draws the stage now and returns its pixels as RGBA bytes, row by row.
    std::vector<std::uint8_t> readPixels(int* w = nullptr, int* h = nullptr);

private:
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
    StagePtr stage_;
    bool headless_ = false;
    bool ownsVideo_ = false;
};

}  // namespace display
