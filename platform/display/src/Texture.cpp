/*
 * Builds textures from files, memory, raw pixels or surfaces, makes render targets, cuts regions
 * out of existing textures and reads pixels back. The decoding paths all end in one surface
 * upload, which wraps the SDL texture in a shared root. Regions share that root and differ in
 * source rectangle, so releasing it empties every texture cut from it. Creation needs a current
 * renderer and gives null on failure. Source rectangles are in pixels, while sizes and regions
 * passed by callers are in points, scaled by the texture's scale.
 */
#include "display/Texture.h"

#include <SDL2/SDL_image.h>

#include <cmath>

#include "Log.h"
#include "display/Renderer.h"

namespace display {

namespace {

constexpr int kMaxSide = 16384;

SDL_Renderer* currentSdl(const char* what) {
    Renderer* r = Renderer::current();
    if (!r) logLine(std::string(what) + ": no renderer exists yet");
    return r ? r->sdl() : nullptr;
}

}  // namespace

// Without an explicit owner the root belongs to the renderer current at creation. The owner is
// given a raw pointer to this root, which is why the destructor has to unregister it.
TextureRoot::TextureRoot(SDL_Texture* t, int w, int h, bool target, Renderer* o)
    : tex(t),
      owner(o ? o : Renderer::current()),
      serial(nextSerial()),
      width(w),
      height(h),
      isTarget(target) {
    if (owner) owner->registerRoot(this);
}

TextureRoot::~TextureRoot() {
    release();
    if (owner) owner->unregisterRoot(this);
}

std::uint64_t TextureRoot::nextSerial() {
    static std::uint64_t next = 0;  // textures are made on the frame loop's thread only
    return ++next;
}

// Clearing the pointer makes a second call harmless, as happens when the destructor runs after an
// explicit dispose.
void TextureRoot::release() {
    if (tex) SDL_DestroyTexture(tex);
    tex = nullptr;
}

// A zero, negative, infinite or NaN scale becomes 1, so later code can divide by it.
Texture::Texture(std::shared_ptr<TextureRoot> root, SDL_FRect src, float scale)
    : root_(std::move(root)), src_(src), scale_(scale > 0 && std::isfinite(scale) ? scale : 1) {}

// The caller keeps ownership of the surface and must free it, whether or not a texture comes back.
std::shared_ptr<Texture> Texture::fromSurface(SDL_Surface* surface, float scale) {
    if (!surface) return nullptr;
    SDL_Renderer* r = currentSdl("texture");
    if (!r) return nullptr;
    if (surface->w <= 0 || surface->h <= 0 || surface->w > kMaxSide || surface->h > kMaxSide) {
        logLine("texture of " + std::to_string(surface->w) + "x" + std::to_string(surface->h) +
                " pixels refused");
        return nullptr;
    }
    SDL_Texture* tex = SDL_CreateTextureFromSurface(r, surface);
    if (!tex) {
        logLine(std::string("cannot create a texture: ") + SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    auto root = std::make_shared<TextureRoot>(tex, surface->w, surface->h, false);
    // Opaque requires at least that the surface has no alpha mask and no colour key.
    root->opaque = surface->format->Amask == 0 && !SDL_HasColorKey(surface) &&
                   !(surface->format->palette && SDL_ISPIXELFORMAT_ALPHA(surface->format->format));
    SDL_FRect src{0, 0, static_cast<float>(surface->w), static_cast<float>(surface->h)};
    return std::shared_ptr<Texture>(new Texture(std::move(root), src, scale));
}

std::shared_ptr<Texture> Texture::fromFile(const std::string& path, float scale) {
    // Checked before decoding, so no work is spent on a picture that could not be uploaded.
    if (!currentSdl("texture")) return nullptr;
    SDL_Surface* s = IMG_Load(path.c_str());
    if (!s) {
        logLine("cannot load texture \"" + path + "\": " + IMG_GetError());
        return nullptr;
    }
    auto t = fromSurface(s, scale);
    SDL_FreeSurface(s);
    return t;
}

std::shared_ptr<Texture> Texture::fromMemory(const void* data, std::size_t size, float scale) {
    // The upper limit is the largest int, because SDL takes the length as an int.
    if (!data || size == 0 || size > 0x7fffffff) {
        logLine("cannot decode a picture of " + std::to_string(size) + " bytes");
        return nullptr;
    }
    if (!currentSdl("texture")) return nullptr;
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
    // The 1 tells SDL_image to close the stream itself, even when decoding fails, so it must not
    // be closed again here.
    SDL_Surface* s = rw ? IMG_Load_RW(rw, 1) : nullptr;
    if (!s) {
        logLine(std::string("cannot decode a picture: ") + IMG_GetError());
        return nullptr;
    }
    auto t = fromSurface(s, scale);
    SDL_FreeSurface(s);
    return t;
}

std::shared_ptr<Texture> Texture::fromPixels(int w, int h, const std::uint8_t* rgba, float scale) {
    if (!rgba || w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) {
        logLine("texture from pixels: bad size " + std::to_string(w) + "x" + std::to_string(h));
        return nullptr;
    }
    // The surface borrows the caller's buffer instead of copying it, and freeing the surface
    // leaves the buffer alone. The upload finishes before this method returns, so the buffer need
    // not outlive the call. Rows must be tightly packed, four bytes a pixel.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(rgba), w, h, 32, w * 4,
                                                        SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    auto t = fromSurface(s, scale);
    SDL_FreeSurface(s);
    return t;
}

std::shared_ptr<Texture> Texture::createTarget(float width, float height, float scale) {
    Renderer* r = Renderer::current();
    if (!r) {
        logLine("render target: no renderer exists yet");
        return nullptr;
    }
    if (!(scale > 0) || !std::isfinite(scale)) scale = 1;
    // Sizes round up to whole pixels: 33.3 points at scale 1.5 is 49.95, which becomes 50. The
    // check is written as a negated range so that NaN fails it as well.
    double pw = std::ceil(width * scale), ph = std::ceil(height * scale);
    if (!(pw >= 1 && ph >= 1 && pw <= kMaxSide && ph <= kMaxSide)) {
        logLine("render target: bad size " + std::to_string(width) + "x" + std::to_string(height));
        return nullptr;
    }
    int w = static_cast<int>(pw), h = static_cast<int>(ph);
    SDL_Texture* tex = SDL_CreateTexture(r->sdl(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!tex) {
        logLine(std::string("cannot create a render target: ") + SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    auto root = std::make_shared<TextureRoot>(tex, w, h, true);
    // A new target's contents are undefined, so it is cleared to full transparency before anyone
    // can draw it. Push and pop must stay paired to restore the previous target.
    r->pushTarget(*root);
    SDL_SetRenderDrawColor(r->sdl(), 0, 0, 0, 0);
    SDL_RenderClear(r->sdl());
    r->popTarget();
    return std::shared_ptr<Texture>(new Texture(std::move(root), {0, 0, float(w), float(h)}, scale));
}

std::shared_ptr<Texture> Texture::fromTexture(const std::shared_ptr<Texture>& parent, const Rectangle& region,
                                              std::optional<Rectangle> frame, bool rotated) {
    if (!parent) return nullptr;
    float s = parent->scale_;
    const SDL_FRect& p = parent->src_;
    if (parent->rotated_) logLine("a region of a turned region is taken as not turned");
    // With a parent at pixel (10, 20) sized 100x50 and scale 2, the region (30, 5, 40, 10) becomes
    // (70, 30, 80, 20). Its right edge, 150, is then clamped to 110, leaving a width of 40. A
    // region wholly outside ends up with zero size, not null.
    SDL_FRect src{p.x + region.x * s, p.y + region.y * s, region.width * s, region.height * s};
    // Keep the region inside its parent.
    float x0 = std::clamp(src.x, p.x, p.x + p.w), y0 = std::clamp(src.y, p.y, p.y + p.h);
    float x1 = std::clamp(src.x + src.w, p.x, p.x + p.w), y1 = std::clamp(src.y + src.h, p.y, p.y + p.h);
    src = {x0, y0, x1 - x0, y1 - y0};
    auto t = std::shared_ptr<Texture>(new Texture(parent->root_, src, s));
    t->rotated_ = rotated;
    // A frame without a positive size is dropped, and width and height then fall back to the
    // region.
    if (frame && frame->width > 0 && frame->height > 0) t->frame_ = frame;
    return t;
}

float Texture::width() const {
    return frame_ ? frame_->width : regionWidth();
}
float Texture::height() const {
    return frame_ ? frame_->height : regionHeight();
}

// Frees the pixels for all textures on the same root, not just this one. The root object itself
// lives on until its last holder goes.
void Texture::dispose() {
    if (root_) root_->release();
}

// Gives tightly packed RGBA rows of the source region as it is stored, without applying rotation
// or frame. An empty result means there was nothing to read or the read failed.
std::vector<std::uint8_t> Texture::readPixels() const {
    std::vector<std::uint8_t> out;
    Renderer* r = Renderer::current();
    if (!r || !valid()) return out;
    int w = static_cast<int>(src_.w), h = static_cast<int>(src_.h);
    if (w <= 0 || h <= 0) return out;
    out.resize(static_cast<std::size_t>(w) * h * 4);
    if (root_->isTarget) {
        r->pushTarget(*root_);
        SDL_Rect rect{static_cast<int>(src_.x), static_cast<int>(src_.y), w, h};
        if (SDL_RenderReadPixels(r->sdl(), &rect, SDL_PIXELFORMAT_RGBA32, out.data(), w * 4) != 0)
            out.clear();
        r->popTarget();
        return out;
    }
    // SDL reads pixels only from the current render target, so an ordinary texture is first drawn
    // into a borrowed one. The target is popped before it is handed back.
    auto target = r->acquireTarget(w, h);
    if (!target) return {};
    r->pushTarget(*target);
    SDL_SetRenderDrawColor(r->sdl(), 0, 0, 0, 0);
    SDL_RenderClear(r->sdl());
    SDL_Texture* tex = root_->tex;
    // Copy the pixels as they are, alpha included.
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex, 255);
    SDL_FRect dst{0, 0, src_.w, src_.h};
    SDL_Rect src{static_cast<int>(src_.x), static_cast<int>(src_.y), w, h};
    SDL_RenderCopyF(r->sdl(), tex, &src, &dst);
    // The root's recorded blend and modulation must match what was just set on the SDL texture, or
    // later code relying on the record would draw with the wrong state.
    root_->blend = SDL_BLENDMODE_NONE;
    root_->colorMod = 0xFFFFFF;
    root_->alphaMod = 255;
    SDL_Rect rect{0, 0, w, h};
    if (SDL_RenderReadPixels(r->sdl(), &rect, SDL_PIXELFORMAT_RGBA32, out.data(), w * 4) != 0) out.clear();
    r->popTarget();
    r->releaseTarget(std::move(target));
    return out;
}

}  // namespace display
