/*
 * Owns one SDL window together with its renderer and stage, and brings them up and down as a unit.
 * The constructor starts SDL video, creates the window and then a renderer on it, and throws if
 * one of these steps fails. After that, events go into handleEvent, which resizes the stage or
 * passes input to its touch processor, and render draws the stage and presents it. readPixels
 * draws the same stage but reads the frame back instead of presenting it, and renderToPng builds
 * on that.
 */
#include "display/Window.h"

#include <SDL2/SDL_image.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "Log.h"

namespace display {

namespace {

// Unset, empty and exactly "0" mean off; any other text turns it on, so even "false" counts as
// headless.
bool envHeadless() {
    const char* v = std::getenv("KING_HEADLESS");
    return v && *v && std::string(v) != "0";
}

}  // namespace

Window::Window(const WindowOptions& opts) {
    headless_ = opts.headless || envHeadless();
    // SDL reads this hint while video starts, so it has to be set before the init call. A driver
    // chosen through the environment is left alone.
    if (headless_ && !std::getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen,dummy");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        throw std::runtime_error(std::string("SDL video: ") + SDL_GetError());
    ownsVideo_ = true;
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);

    bool wantGl = opts.renderDriver == "opengl" || opts.renderDriver == "opengles2";
    Uint32 flags = headless_ ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    if (opts.resizable && !headless_) flags |= SDL_WINDOW_RESIZABLE;
    if (wantGl) flags |= SDL_WINDOW_OPENGL;
    window_ = SDL_CreateWindow(opts.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, opts.width,
                               opts.height, flags);
    if (!window_) {
        // Copied before the cleanup, since later SDL calls may replace the message. The cleanup is
        // done by hand because a destructor does not run when its constructor throws.
        std::string err = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw std::runtime_error("SDL window: " + err);
    }
    // The software renderer draws into the window's surface. Left to itself, SDL backs the
    // offscreen driver's surface with a texture of a hidden OpenGL renderer and uploads the whole
    // frame to it on every present, for a window nobody sees (without a GPU: a second software
    // rasteriser copying the full screen). The driver's own framebuffer takes no such copy.
    const char* video = SDL_GetCurrentVideoDriver();
    if (video && std::string(video) == "offscreen") SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    Uint32 rflags = SDL_RENDERER_TARGETTEXTURE;
    if (!opts.renderDriver.empty()) {
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, opts.renderDriver.c_str());
        rflags |= opts.renderDriver == "software" ? SDL_RENDERER_SOFTWARE : SDL_RENDERER_ACCELERATED;
    } else if (headless_) {
        rflags |= SDL_RENDERER_SOFTWARE;
    } else {
        // vsync counts only here: a named driver or headless mode ignores it.
        rflags |= SDL_RENDERER_ACCELERATED | (opts.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    }
    sdlRenderer_ = SDL_CreateRenderer(window_, -1, rflags);
    // Only the automatic choice falls back to software. A driver named in the options that cannot
    // start ends in the exception below.
    if (!sdlRenderer_ && opts.renderDriver.empty() && !headless_) {
        logLine(std::string("no accelerated renderer (") + SDL_GetError() + "); using the software one");
        sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    }
    // Hints are process-wide, so a renderer created later would otherwise inherit this choice.
    if (!opts.renderDriver.empty()) SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
    if (!sdlRenderer_) {
        std::string err = SDL_GetError();
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw std::runtime_error("SDL renderer: " + err);
    }
    SDL_SetRenderDrawBlendMode(sdlRenderer_, SDL_BLENDMODE_BLEND);
    renderer_ = std::make_unique<Renderer>(sdlRenderer_);
    stage_ = std::make_shared<Stage>(static_cast<float>(opts.width), static_cast<float>(opts.height));
}

Window::~Window() {
    renderer_.reset();  // lets go of every texture first
    // The renderer goes before the window it draws into, and video shuts down last.
    if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (ownsVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

std::string Window::rendererName() const {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(sdlRenderer_, &info) != 0) return "?";
    return info.name;
}

bool Window::handleEvent(const SDL_Event& e) {
    if (e.type == SDL_WINDOWEVENT && e.window.windowID == SDL_GetWindowID(window_)) {
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            stage_->setSize(static_cast<float>(e.window.data1), static_cast<float>(e.window.data2));
            return true;
        }
        return false;
    }
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    // Window units per stage unit: a 1600 wide window over an 800 wide stage gives 2. A stage
    // without size gives 1 and avoids dividing by zero.
    float sx = stage_->stageWidth() > 0 ? ww / stage_->stageWidth() : 1;
    float sy = stage_->stageHeight() > 0 ? wh / stage_->stageHeight() : 1;
    return stage_->touchProcessor().handleSdlEvent(e, sx, sy);
}

void Window::render() {
    renderer_->makeCurrent();
    renderer_->renderStage(*stage_);
    SDL_RenderPresent(sdlRenderer_);
}

std::vector<std::uint8_t> Window::readPixels(int* outW, int* outH) {
    // Draws afresh and reads before any present, because the back buffer's contents are undefined
    // after one.
    renderer_->makeCurrent();
    renderer_->renderStage(*stage_);
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(sdlRenderer_, &w, &h);
    // Four bytes per pixel, rows tightly packed: 100 x 50 takes 20000 bytes.
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
    if (w <= 0 || h <= 0 ||
        SDL_RenderReadPixels(sdlRenderer_, nullptr, SDL_PIXELFORMAT_RGBA32, px.data(), w * 4) != 0) {
        logLine(std::string("cannot read the frame: ") + SDL_GetError());
        px.clear();
        w = h = 0;
    }
    if (outW) *outW = w;
    if (outH) *outH = h;
    return px;
}

bool Window::renderToPng(const std::string& path) {
    int w = 0, h = 0;
    auto px = readPixels(&w, &h);
    if (px.empty()) return false;
    // The surface borrows the pixels without copying them, so px must outlive it; freeing the
    // surface leaves them to the vector.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(px.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) return false;
    bool ok = IMG_SavePNG(s, path.c_str()) == 0;
    if (!ok) logLine("cannot write \"" + path + "\": " + IMG_GetError());
    SDL_FreeSurface(s);
    return ok;
}

}  // namespace display
