// Draws the display tree with an SDL renderer. It walks the tree once per frame and issues the
// cheapest SDL call per drawable: SDL_RenderCopyExF for upright or rotated rectangles, geometry only
// for skew, perspective, per-vertex colour and turned atlas regions. It also renders subtrees into
// textures (filters, masks, render textures).
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "display/DisplayObject.h"
#include "display/Geom.h"
#include "display/Texture.h"

namespace display {

class Stage;

class Renderer {
public:
    // Does not own the SDL renderer; becomes the current renderer (textures are made on it).
    explicit Renderer(SDL_Renderer* sdl);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    static Renderer* current();
    // Textures made from now on belong to this renderer (for programs with several windows).
    void makeCurrent();
    SDL_Renderer* sdl() const { return sdl_; }
    // Whether the SDL renderer takes composed blend modes (GPU renderers do, the software one not).
    bool supportsCustomBlend() const { return customBlend_; }
    // Whether SDL draws on the CPU (its software renderer): there a blended mesh costs many times a
    // blended 1:1 copy, on a GPU about the same.
    bool software() const { return software_; }

    // Clears with the stage colour and draws the stage; does not present.
    void renderStage(Stage& stage);
    // Draws one object with its world transform: skips it when hidden or transparent, applies its
    // filter and blend mode.
    void drawObject(DisplayObject& obj, const Matrix& world, float parentAlpha);

    // Draws a texture into `local` (object space, the picture's own frame) with colour and alpha.
    void drawTexture(const Texture& tex, const Rectangle& local, const Matrix& world, float alpha,
                     std::uint32_t color = 0xFFFFFF, bool smoothing = true);
    // Draws a part of a texture: `srcPx` in the SDL texture's pixels, `local` in object space. For
    // textures that are not turned.
    void drawTexturePart(TextureRoot& root, const SDL_FRect& srcPx, const Rectangle& local,
                         const Matrix& world, float alpha, std::uint32_t color, bool smoothing);
    // A solid rectangle; `colors` gives the four corners (top-left, top-right, bottom-right,
    // bottom-left) when not null.
    void drawRect(const Rectangle& local, const Matrix& world, float alpha, std::uint32_t color,
                  const std::uint32_t* colors = nullptr, const float* alphas = nullptr);
    // Triangles in screen space (already transformed), with the current blend mode.
    void drawTriangles(TextureRoot* root, const SDL_Vertex* v, int nv, const int* idx, int ni,
                       bool smoothing = true);

    BlendMode blendMode() const { return blend_; }
    void setBlendMode(BlendMode m) { blend_ = m; }

    // Render targets. While one is pushed, drawing goes into it.
    void pushTarget(TextureRoot& target);
    void popTarget();
    // Clip to a rectangle in the current target's coordinates (intersected with the current clip).
    void pushClip(const Rectangle& r);
    void popClip();

    // Renders `obj` (with its own visibility and alpha, without its own transform: `m` is used
    // instead) into `target`. The target is not cleared.
    void renderInto(TextureRoot& target, DisplayObject& obj, const Matrix& m, float alpha, BlendMode mode);

    // Multiplies the alpha of `area` (pixels) of `target` by the alpha of `mask` drawn with `m`
    // (keep) or by its inverse (keep false: erase). Uses blending where the renderer can, pixels
    // otherwise.
    void applyMask(TextureRoot& target, const SDL_Rect& area, DisplayObject& mask, const Matrix& m,
                   float alpha, bool keep);

    // Makes `t` a transparent render target of at least w x h pixels (kept by its owner across
    // frames: caches); false when SDL cannot make one.
    bool ensureTarget(std::shared_ptr<TextureRoot>& t, int w, int h);
    // A pooled transparent target of at least w x h pixels; give it back with releaseTarget.
    std::shared_ptr<TextureRoot> acquireTarget(int w, int h);
    void releaseTarget(std::shared_ptr<TextureRoot> t);

    // Textures register here so that they let go of their SDL texture before the SDL renderer dies.
    void registerRoot(TextureRoot* r) { roots_.insert(r); }
    void unregisterRoot(TextureRoot* r) { roots_.erase(r); }
    // Called by the window before the SDL renderer is destroyed.
    void releaseAll();

    // Counters of the last frame (for tests and benchmarks): SDL draw calls, geometry calls among
    // them, objects left out because an opaque picture above covered the whole frame, and cached
    // drawings that were drawn again.
    int drawCalls() const { return drawCalls_; }
    int geometryCalls() const { return geometryCalls_; }
    int hiddenObjects() const { return hidden_; }
    int cacheRedraws() const { return cacheRedraws_; }
    // Software renderer: scaled or turned copies of pictures kept at the size they are drawn at
    // (see drawCopy), and how many of them the last frame made.
    std::size_t keptCopies() const { return copies_.size(); }
    // Off: every copy and fill is drawn directly with SDL's own call (to compare the two).
    void setKeepsCopies(bool on);
    int copiesMade() const { return copiesMade_; }
    // Translucent fills and kept copies of the last frame blended into the software renderer's
    // screen by the renderer itself (see fillOnScreen, copyOnScreen).
    int screenFills() const { return screenFills_; }
    int screenCopies() const { return screenCopies_; }
    // Pictures found to be one colour all over, drawn as fills when stretched (see uniformColour).
    std::size_t uniformPictures() const { return uniform_.size(); }
    // Flattened sprites drawn again this frame are counted: past a few, a sprite is drawn as its
    // children this once, so that a hand of cards shown at once spreads its first drawings over
    // some frames. False when this one must wait.
    bool mayDrawFlattened() { return flatDrawings_++ < kFlatDrawingsPerFrame; }
    static constexpr int kFlatDrawingsPerFrame = 4;
    // A flattened sprite's picture drawn this frame. One not drawn for kFlatKeepFrames frames (a
    // card lying face down in a pile, a face inside a tilted zone's kept drawing) lets go of its
    // pixels; its sprite draws it again when it next shows.
    void useFlattened(const std::shared_ptr<TextureRoot>& picture);
    static constexpr std::uint64_t kFlatKeepFrames = 30;
    // Flattened pictures that hold pixels now.
    std::size_t flattenedPictures() const { return flats_.size(); }
    void resetCounters() { drawCalls_ = geometryCalls_ = hidden_ = cacheRedraws_ = copiesMade_ = screenFills_ = screenCopies_ = 0; }

    // Cached drawings (tilted Sprite3Ds, filters, masks) bracket their redraw with these: between
    // them every drawn object that does not report its changes (tracksChanges) is noted, so that
    // the cache knows it must be drawn again next frame. endCache returns whether one was met.
    bool beginCache();
    bool endCache(bool outer);
    // The size in pixels of what is being drawn into (the screen or the pushed target).
    SDL_Point targetSize() const;
    // The pushed target, null for the screen.
    const TextureRoot* currentTarget() const { return targets_.back().target; }

    SDL_BlendMode sdlBlend(BlendMode m) const;

private:
    // After a blended mask: clears the pixels of `area` the mask does not reach (its bounds under `m`).
    void clearOutside(const SDL_Rect& area, const DisplayObject& mask, const Matrix& m);
    void applyState(TextureRoot& root, float alpha, std::uint32_t color, bool smoothing, SDL_BlendMode mode);
    void applyClip();
    void drawFiltered(DisplayObject& obj, const Matrix& world, float alpha);
    // Finds the last object in drawing order that hides the whole frame.
    void findOccluder(DisplayObject& container, const Matrix& world, float alpha, const Rectangle& area);
    bool onOccluderPath(const DisplayObject& obj) const;
    // A copy that SDL's software blitter scales and/or turns per pixel, drawn from a copy kept at
    // its on-screen size instead, once the same copy is seen in two frames in a row; false when
    // it must be drawn directly.
    bool drawCopy(TextureRoot& root, const SDL_Rect& src, const SDL_FRect& dst, double angle, bool flip,
                  float alpha, std::uint32_t color, bool smoothing);
    void dropUnusedCopies();
    void dropUnusedFlattened();
    // The software renderer's screen as pixels to blend into, cut to the screen's clip; false
    // while drawing into a target, on other renderers, or when the window's pixels are not those
    // SDL draws into. SDL's queued drawing is done first.
    struct ScreenArea {
        std::uint32_t* pixels = nullptr;
        int pitch = 0;  // in pixels
        SDL_Rect clip{};
    };
    bool screenArea(ScreenArea& out);
    // A translucent solid fill of the screen (a window's shade), blended here: SDL's software
    // renderer blends a fill one pixel at a time. The pixels are those SDL would fill. False when
    // it must be filled by SDL.
    bool fillOnScreen(const SDL_FRect& r, SDL_Color c);
    // Whether the pixels `src` of `root` are all one colour (a window's stretched middle), which
    // is then returned (ARGB). Found once per picture and kept.
    bool uniformColour(TextureRoot& root, const SDL_Rect& src, std::uint32_t& argb);
    struct UniformKey {
        std::uint64_t root = 0;
        int x = 0, y = 0, w = 0, h = 0;
        bool operator==(const UniformKey&) const = default;
    };
    struct UniformKeyHash {
        std::size_t operator()(const UniformKey& k) const;
    };
    struct Uniformity {
        bool uniform = false;
        std::uint32_t argb = 0;
        std::uint64_t lastFrame = 0;
    };
    struct CopyKey {
        std::uint64_t root = 0;
        int sx = 0, sy = 0, sw = 0, sh = 0;
        int w = 0, h = 0;    // on-screen size in whole pixels, as SDL takes it
        int w8 = 0, h8 = 0;  // and in 1/8 pixels for turned copies (they turn about the exact centre)
        int angle = 0;       // 1/100 degrees
        std::uint32_t color = 0;
        bool flip = false, linear = false;
        bool operator==(const CopyKey&) const = default;
    };
    struct CopyKeyHash {
        std::size_t operator()(const CopyKey& k) const;
    };
    // A copy is made as an SDL texture; once drawn on the screen (or made turned) it is held as
    // its pixels instead, and made a texture again only if it is drawn into a target.
    struct KeptCopy {
        std::shared_ptr<TextureRoot> tex;
        int width = 0, height = 0;     // pixels
        int offsetX = 0, offsetY = 0;  // where the copy's rectangle lies in it
        std::uint64_t lastFrame = 0;
        std::vector<std::uint32_t> pixels;
        bool unreadable = false;
    };
    // `src` of a render target drawn at 1:1 onto the screen at `dst` with `alpha`, from its pixels
    // read back; false when it must be drawn by SDL.
    bool blendTargetOnScreen(TextureRoot& root, const SDL_Rect& src, const SDL_FRect& dst, std::uint8_t alpha);
    // Its pixels read back from its texture (which then goes); false when SDL cannot.
    bool readCopy(KeptCopy& k);
    // Its texture, made from its pixels when it has none; null when SDL cannot.
    TextureRoot* copyTexture(KeptCopy& k);
    // A kept copy drawn on the screen from its pixels, with `alpha` over them: SDL's blitter has
    // no fast path for a picture's own alpha under an alpha set on the copy.
    bool copyOnScreen(KeptCopy& k, const SDL_Rect& out, std::uint8_t alpha);
    struct SeenCopy {
        CopyKey key;
        std::uint64_t frame = 0;
        int times = 0;  // drawn in that frame
    };

    struct TargetState {
        TextureRoot* target;
        std::vector<Rectangle> clips;
    };

    SDL_Renderer* sdl_;
    bool customBlend_ = false;
    SDL_BlendMode eraseMode_ = SDL_BLENDMODE_INVALID, maskMode_ = SDL_BLENDMODE_INVALID;
    BlendMode blend_ = BlendMode::NORMAL;
    std::vector<TargetState> targets_;  // [0] is the screen
    std::vector<std::shared_ptr<TextureRoot>> pool_;
    std::unordered_set<TextureRoot*> roots_;
    std::vector<SDL_Vertex> scratchVerts_;
    std::vector<int> scratchIdx_;
    std::vector<std::uint32_t> scratchPixels_;
    int drawCalls_ = 0, geometryCalls_ = 0, hidden_ = 0, cacheRedraws_ = 0;
    // The frame's occluder and its ancestors; objects drawn before it are left out.
    const DisplayObject* occluder_ = nullptr;
    std::vector<const DisplayObject*> occluderPath_;
    bool hiding_ = false;
    int caching_ = 0;
    bool untracked_ = false;
    bool software_ = false;
    bool keepCopies_ = true;
    std::uint64_t frame_ = 0;
    std::unordered_map<CopyKey, KeptCopy, CopyKeyHash> copies_;
    std::vector<SeenCopy> seen_;  // a small hashed table: copies drawn lately that are not kept
    std::size_t copyPixels_ = 0;
    int copiesMade_ = 0;
    int screenFills_ = 0;
    int screenCopies_ = 0;
    int flatDrawings_ = 0;
    std::vector<std::weak_ptr<TextureRoot>> flats_;
    std::unordered_map<UniformKey, Uniformity, UniformKeyHash> uniform_;
    // The window surface checked to be what SDL draws the screen into, and the answer.
    SDL_Surface* checkedSurface_ = nullptr;
    int checkedW_ = 0, checkedH_ = 0;
    bool surfaceOk_ = false;
};

}  // namespace display
