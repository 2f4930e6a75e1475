// A picture on the GPU, or a region of one. Textures made from files, encoded bytes, raw pixels or
// render targets own their SDL texture; sub-textures (atlas regions) share their parent's. A texture
// knows its scale: its size in points is its size in pixels divided by the scale.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "display/Geom.h"

namespace display {

class Renderer;

// The SDL texture behind a family of textures, with the render state last set on it so that
// redundant SDL calls can be skipped.
struct TextureRoot {
    // Registers with `owner` (default: the current renderer), which releases it before it dies.
    TextureRoot(SDL_Texture* t, int w, int h, bool target, Renderer* owner = nullptr);
    ~TextureRoot();
    TextureRoot(const TextureRoot&) = delete;
    TextureRoot& operator=(const TextureRoot&) = delete;
    void release();
    static std::uint64_t nextSerial();

    SDL_Texture* tex;
    Renderer* owner;
    // Unique over the program's life (an address can come back for another texture).
    std::uint64_t serial;
    int width, height;
    bool isTarget;
    // A target that takes a new serial whenever it is drawn again (a flattened sprite's picture), so
    // that copies kept from it, keyed by the serial, never show an old drawing.
    bool newSerialPerDrawing = false;
    // A flattened sprite's picture: held in the renderer's list, and the last frame it was drawn.
    bool heldAsFlattened = false;
    std::uint64_t lastDrawnFrame = 0;
    // No alpha channel: every pixel is opaque, so drawing it at full alpha needs no blending.
    bool opaque = false;
    std::uint32_t colorMod = 0xFFFFFF;
    std::uint8_t alphaMod = 255;
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    bool linear = true;
};

class Texture {
public:
    // Null (with a log line) when the file is missing or not a PNG/JPEG, or no renderer exists.
    static std::shared_ptr<Texture> fromFile(const std::string& path, float scale = 1);
    // From encoded PNG/JPEG bytes (a downloaded picture).
    static std::shared_ptr<Texture> fromMemory(const void* data, std::size_t size, float scale = 1);
    // From RGBA pixels, 4 bytes per pixel (R, G, B, A in memory order), rows packed.
    static std::shared_ptr<Texture> fromPixels(int width, int height, const std::uint8_t* rgba,
                                               float scale = 1);
    static std::shared_ptr<Texture> fromSurface(SDL_Surface* surface, float scale = 1);
    // A transparent texture that can be rendered into; size in points.
    static std::shared_ptr<Texture> createTarget(float width, float height, float scale = 1);
    // A region of `parent`, in the parent's points. `frame` (points) places a trimmed region inside
    // its untrimmed size: the region is drawn at (-frame.x, -frame.y) within frame.width x height.
    // `rotated`: the region holds the picture turned a quarter turn clockwise.
    static std::shared_ptr<Texture> fromTexture(const std::shared_ptr<Texture>& parent,
                                                const Rectangle& region,
                                                std::optional<Rectangle> frame = std::nullopt,
                                                bool rotated = false);

    virtual ~Texture() = default;

    // Size in points (the untrimmed frame's size when there is one).
    float width() const;
    float height() const;
    float scale() const { return scale_; }
    // The region on the SDL texture, in pixels, as stored (turned when rotated).
    const SDL_FRect& sourceRect() const { return src_; }
    // The region's size in points as the picture stands (not turned).
    float regionWidth() const { return (rotated_ ? src_.h : src_.w) / scale_; }
    float regionHeight() const { return (rotated_ ? src_.w : src_.h) / scale_; }
    bool rotated() const { return rotated_; }
    const std::optional<Rectangle>& frame() const { return frame_; }
    SDL_Texture* sdl() const { return root_ ? root_->tex : nullptr; }
    TextureRoot* root() const { return root_.get(); }
    bool valid() const { return sdl() != nullptr; }
    // Frees the SDL texture for this texture and every region of it.
    void dispose();

    // The pixels of the region as RGBA bytes (reads back from the GPU; for tests and tools).
    std::vector<std::uint8_t> readPixels() const;

protected:
    friend class RenderTexture;
    Texture(std::shared_ptr<TextureRoot> root, SDL_FRect src, float scale);

    std::shared_ptr<TextureRoot> root_;
    SDL_FRect src_;
    float scale_;
    std::optional<Rectangle> frame_;
    bool rotated_ = false;
};

using TexturePtr = std::shared_ptr<Texture>;

}  // namespace display
