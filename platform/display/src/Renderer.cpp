#include "display/Renderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Log.h"
#include "ScreenBlend.h"
#include "display/Filter.h"
#include "display/Sprite.h"
#include "display/Stage.h"

namespace display {

namespace {

Renderer* g_current = nullptr;

// Kept copies of the software renderer: made at most this many a frame (a hand that lands at once
// spreads its copies over a few frames), dropped after this many frames without a draw, and at
// most this many pixels in all.
constexpr int kCopiesPerFrame = 8;
constexpr std::uint64_t kCopyKeepFrames = 30;
constexpr std::size_t kCopyPixelBudget = std::size_t{8} << 20;
// The smallest picture at 1:1 kept as a copy while it fades: drawn by the renderer then (see
// copyOnScreen), SDL's way costs several times as much.
constexpr int kFadingCopyMinPixels = 128 * 128;
constexpr std::size_t kSeenSlots = 512;
// Drawn this many times in one frame, a copy is kept at once.
constexpr int kSameFrameTimes = 3;
// Pictures stretched to at least twice their area and this large on the screen are looked at once
// for being one colour; at most this many answers are kept.
constexpr int kUniformMinPixels = 128 * 128;
constexpr std::size_t kUniformKept = 256;

SDL_Color toColor(std::uint32_t rgb, float alpha) {
    auto a = static_cast<Uint8>(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 255));
    return {static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8), static_cast<Uint8>(rgb), a};
}

}  // namespace

Renderer::Renderer(SDL_Renderer* sdl) : sdl_(sdl) {
    g_current = this;
    targets_.push_back({nullptr, {}});
    // Colours stay (textures are not premultiplied); only the destination's alpha changes.
    eraseMode_ = SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD,
                                            SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA,
                                            SDL_BLENDOPERATION_ADD);
    maskMode_ =
        SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD,
                                   SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
    if (SDL_Texture* probe =
            SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 1, 1)) {
        customBlend_ = SDL_SetTextureBlendMode(probe, eraseMode_) == 0;
        SDL_DestroyTexture(probe);
    }
    SDL_RendererInfo info;
    software_ = SDL_GetRendererInfo(sdl_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    if (software_) seen_.resize(kSeenSlots);
}

Renderer::~Renderer() {
    releaseAll();
    if (g_current == this) g_current = nullptr;
}

Renderer* Renderer::current() {
    return g_current;
}

void Renderer::makeCurrent() {
    g_current = this;
}

void Renderer::releaseAll() {
    pool_.clear();
    copies_.clear();
    copyPixels_ = 0;
    flats_.clear();
    uniform_.clear();
    checkedSurface_ = nullptr;
    for (TextureRoot* r : roots_) {
        r->release();
        r->owner = nullptr;
    }
    roots_.clear();
}

SDL_BlendMode Renderer::sdlBlend(BlendMode m) const {
    switch (m) {
        case BlendMode::ADD:
            return SDL_BLENDMODE_ADD;
        case BlendMode::MULTIPLY:
            return SDL_BLENDMODE_MOD;
        case BlendMode::NONE:
            return SDL_BLENDMODE_NONE;
        case BlendMode::ERASE:
            return customBlend_ ? eraseMode_ : SDL_BLENDMODE_BLEND;
        case BlendMode::MASK:
            return customBlend_ ? maskMode_ : SDL_BLENDMODE_BLEND;
        default:
            return SDL_BLENDMODE_BLEND;
    }
}

void Renderer::applyState(TextureRoot& root, float alpha, std::uint32_t color, bool smoothing,
                          SDL_BlendMode mode) {
    auto a = static_cast<std::uint8_t>(alpha >= 1 ? 255 : std::lround(std::max(0.0f, alpha) * 255));
    if (root.alphaMod != a) {
        SDL_SetTextureAlphaMod(root.tex, a);
        root.alphaMod = a;
    }
    if (root.colorMod != color) {
        SDL_SetTextureColorMod(root.tex, static_cast<Uint8>(color >> 16), static_cast<Uint8>(color >> 8),
                               static_cast<Uint8>(color));
        root.colorMod = color;
    }
    if (root.blend != mode) {
        SDL_SetTextureBlendMode(root.tex, mode);
        root.blend = mode;
    }
    if (root.linear != smoothing) {
        SDL_SetTextureScaleMode(root.tex, smoothing ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
        root.linear = smoothing;
    }
}

void Renderer::renderStage(Stage& stage) {
    resetCounters();
    flatDrawings_ = 0;
    ++frame_;
    dropUnusedCopies();
    dropUnusedFlattened();
    while (targets_.size() > 1) popTarget();
    blend_ = BlendMode::NORMAL;
    caching_ = 0;
    untracked_ = false;
    occluder_ = nullptr;
    occluderPath_.clear();
    bool shown = stage.visible() && stage.alpha() > 0;
    if (shown) {
        SDL_Point size = targetSize();
        findOccluder(stage, stage.transformationMatrix(), stage.alpha(),
                     {0, 0, float(size.x), float(size.y)});
    }
    if (occluder_) {
        for (const DisplayObject* o = occluder_->parent(); o; o = o->parent()) occluderPath_.push_back(o);
    } else {
        // An occluder paints every pixel: the clear would be drawn over.
        std::uint32_t c = stage.color();
        SDL_SetRenderDrawColor(sdl_, Uint8(c >> 16), Uint8(c >> 8), Uint8(c), 255);
        SDL_RenderClear(sdl_);
    }
    if (!shown) {
        SDL_RenderFlush(sdl_);
        return;
    }
    hiding_ = occluder_ != nullptr;
    stage.render(*this, stage.transformationMatrix(), stage.alpha());
    hiding_ = false;
    occluder_ = nullptr;
    // SDL queues draws until something needs them done. A caller that does not present (a
    // benchmark, a test drawing into memory) would otherwise pile up frame after frame, and the
    // frame that finally switches targets would run them all.
    SDL_RenderFlush(sdl_);
}

SDL_Point Renderer::targetSize() const {
    const TextureRoot* t = targets_.back().target;
    if (t) return {t->width, t->height};
    SDL_Point p{0, 0};
    SDL_GetRendererOutputSize(sdl_, &p.x, &p.y);
    return p;
}

void Renderer::findOccluder(DisplayObject& container, const Matrix& world, float alpha,
                            const Rectangle& area) {
    for (const auto& child : static_cast<Sprite&>(container).children()) {
        DisplayObject& c = *child;
        if (!c.visible() || c.alpha() <= 0 || c.filter()) continue;
        // Other blend modes do not simply paint over what is under them.
        if (c.blendMode() != BlendMode::AUTO && c.blendMode() != BlendMode::NORMAL) continue;
        Matrix m = world * c.transformationMatrix();
        float a = alpha * c.alpha();
        if (c.coversOpaque(m, a, area))
            occluder_ = &c;
        else if (c.isContainer() && c.drawsChildrenInPlace() && !static_cast<Sprite&>(c).clipRect())
            findOccluder(c, m, a, area);
    }
}

bool Renderer::onOccluderPath(const DisplayObject& obj) const {
    return std::find(occluderPath_.begin(), occluderPath_.end(), &obj) != occluderPath_.end();
}

bool Renderer::beginCache() {
    bool outer = untracked_;
    untracked_ = false;
    ++caching_;
    ++cacheRedraws_;
    return outer;
}

bool Renderer::endCache(bool outer) {
    bool met = untracked_;
    --caching_;
    // A cache inside a cache: the outer one is as stale as the inner one.
    untracked_ = outer || met;
    return met;
}

void Renderer::drawObject(DisplayObject& obj, const Matrix& world, float parentAlpha) {
    if (!obj.visible() || obj.alpha() <= 0) return;
    bool holdsOccluder = false;
    if (hiding_ && targets_.size() == 1) {
        if (&obj == occluder_) {
            hiding_ = false;
        } else if (!(holdsOccluder = onOccluderPath(obj))) {
            ++hidden_;
            return;
        }
    }
    if (caching_ > 0 && (obj.filter() || !obj.tracksChanges())) untracked_ = true;
    float a = parentAlpha * obj.alpha();
    BlendMode saved = blend_;
    if (obj.blendMode() != BlendMode::AUTO) blend_ = obj.blendMode();
    if (obj.filter())
        drawFiltered(obj, world, a);
    else
        obj.render(*this, world, a);
    blend_ = saved;
    // The occluder was not drawn after all (a layout that ran while drawing moved or hid it):
    // what comes after it is drawn.
    if (holdsOccluder) hiding_ = false;
}

void Renderer::drawTexture(const Texture& tex, const Rectangle& local, const Matrix& world, float alpha,
                           std::uint32_t color, bool smoothing) {
    TextureRoot* root = tex.root();
    if (!root || !root->tex) return;
    Rectangle dst = local;
    if (tex.frame()) {
        const Rectangle& f = *tex.frame();
        float sx = f.width > 0 ? local.width / f.width : 1, sy = f.height > 0 ? local.height / f.height : 1;
        dst = {local.x - f.x * sx, local.y - f.y * sy, tex.regionWidth() * sx, tex.regionHeight() * sy};
    }
    if (!tex.rotated()) {
        drawTexturePart(*root, tex.sourceRect(), dst, world, alpha, color, smoothing);
        return;
    }
    // A turned region maps the picture's corners to the stored rectangle's corners one place on.
    const SDL_FRect& s = tex.sourceRect();
    float iw = 1.0f / root->width, ih = 1.0f / root->height;
    SDL_FPoint uvTL{(s.x + s.w) * iw, s.y * ih}, uvTR{(s.x + s.w) * iw, (s.y + s.h) * ih},
        uvBR{s.x * iw, (s.y + s.h) * ih}, uvBL{s.x * iw, s.y * ih};
    SDL_Color col = toColor(color, alpha);
    Point p0 = world.apply(dst.x, dst.y), p1 = world.apply(dst.right(), dst.y),
          p2 = world.apply(dst.right(), dst.bottom()), p3 = world.apply(dst.x, dst.bottom());
    SDL_Vertex v[4] = {{{p0.x, p0.y}, col, uvTL},
                       {{p1.x, p1.y}, col, uvTR},
                       {{p2.x, p2.y}, col, uvBR},
                       {{p3.x, p3.y}, col, uvBL}};
    static const int idx[6] = {0, 1, 2, 0, 2, 3};
    drawTriangles(root, v, 4, idx, 6, smoothing);
}

void Renderer::drawTexturePart(TextureRoot& root, const SDL_FRect& src, const Rectangle& local,
                               const Matrix& m, float alpha, std::uint32_t color, bool smoothing) {
    if (!root.tex) return;
    float dot = m.a * m.c + m.b * m.d;
    float sx2 = m.a * m.a + m.b * m.b, sy2 = m.c * m.c + m.d * m.d;
    if (std::fabs(dot) <= 1e-4f * (sx2 + sy2)) {
        // Rotation and scale only (no skew): one copy call.
        SDL_BlendMode mode = sdlBlend(blend_);
        bool upright = m.b == 0 && m.c == 0 && m.a > 0 && m.d > 0;
        // An opaque picture at full strength looks the same unblended, and SDL's software blitter
        // copies it many times faster. Turned copies keep blending: their corners are empty.
        if (upright && mode == SDL_BLENDMODE_BLEND && root.opaque && alpha >= 1 && color == 0xFFFFFF)
            mode = SDL_BLENDMODE_NONE;
        // The copy calls take whole source pixels.
        SDL_Rect srcPx{static_cast<int>(std::lround(src.x)), static_cast<int>(std::lround(src.y)),
                       static_cast<int>(std::lround(src.w)), static_cast<int>(std::lround(src.h))};
        bool flip = m.a * m.d - m.b * m.c < 0;
        double angle = 0;
        SDL_FRect dst;
        if (upright) {
            dst = {m.a * local.x + m.tx, m.d * local.y + m.ty, m.a * local.width, m.d * local.height};
        } else {
            float sx = std::sqrt(sx2), sy = std::sqrt(sy2);
            angle = std::atan2(m.b, m.a) * (180.0 / std::numbers::pi);
            Point c = m.apply(local.x + local.width * 0.5f, local.y + local.height * 0.5f);
            float w = local.width * sx, h = local.height * sy;
            dst = {c.x - w * 0.5f, c.y - h * 0.5f, w, h};
        }
        // Blended copies at 1:1 have a fast path in the software blitter; scaled or turned ones are
        // done pixel by pixel, so a copy drawn the same way frame after frame is kept ready-made.
        bool oneToOne = upright && std::fabs(dst.w - srcPx.w) < 0.5f && std::fabs(dst.h - srcPx.h) < 0.5f;
        // At 1:1 too while a large picture fades on the screen: then the blitter has no fast path
        // (copyOnScreen).
        bool fadingLarge = alpha < 1 && targets_.size() == 1 &&
                           static_cast<long long>(srcPx.w) * srcPx.h >= kFadingCopyMinPixels;
        // The software renderer's own ways with a blended copy (kept copies, blending on the screen).
        const bool ours = software_ && keepCopies_ && mode == SDL_BLENDMODE_BLEND;
        // Stretched and one colour all over (a window's middle): a fill of that colour.
        if (ours && upright && !oneToOne && targets_.size() == 1 && !root.isTarget && dst.w >= 1 && dst.h >= 1 &&
            static_cast<double>(dst.w) * dst.h >= kUniformMinPixels &&
            static_cast<double>(dst.w) * dst.h >= 2.0 * srcPx.w * srcPx.h) {
            std::uint32_t argb = 0;
            if (uniformColour(root, srcPx, argb)) {
                // SDL's own order: the colour and the alpha set on the copy first, then the blend.
                const auto mod = static_cast<std::uint32_t>(alpha >= 1 ? 255 : std::lround(std::max(0.0f, alpha) * 255));
                const auto ch = [&](int shift) {
                    return static_cast<Uint8>(((argb >> shift) & 255) * ((color >> shift) & 255) / 255);
                };
                SDL_Color c{ch(16), ch(8), ch(0), static_cast<Uint8>((argb >> 24) * mod / 255)};
                if (c.a == 0 || fillOnScreen(dst, c)) {
                    ++drawCalls_;
                    return;
                }
            }
        }
        if (ours && (!root.isTarget || root.newSerialPerDrawing) && (!oneToOne || fadingLarge) &&
            drawCopy(root, srcPx, dst, angle, flip, alpha, color, smoothing)) {
            ++drawCalls_;
            return;
        }
        // A target drawn again for every frame (a tilted zone's piece) fading at 1:1: its pixels
        // read back and blended here cost less than SDL's copy with an alpha set on it.
        if (ours && oneToOne && alpha < 1 && color == 0xFFFFFF && root.isTarget && !root.newSerialPerDrawing &&
            static_cast<int>(dst.w) == srcPx.w && static_cast<int>(dst.h) == srcPx.h &&
            blendTargetOnScreen(root, srcPx, dst, toColor(0, alpha).a)) {
            ++drawCalls_;
            return;
        }
        applyState(root, alpha, color, smoothing, mode);
        if (upright)
            SDL_RenderCopyF(sdl_, root.tex, &srcPx, &dst);
        else
            SDL_RenderCopyExF(sdl_, root.tex, &srcPx, &dst, angle, nullptr,
                              flip ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE);
        ++drawCalls_;
        return;
    }
    float iw = 1.0f / root.width, ih = 1.0f / root.height;
    SDL_Color col = toColor(color, alpha);
    Point p0 = m.apply(local.x, local.y), p1 = m.apply(local.right(), local.y),
          p2 = m.apply(local.right(), local.bottom()), p3 = m.apply(local.x, local.bottom());
    SDL_Vertex v[4] = {{{p0.x, p0.y}, col, {src.x * iw, src.y * ih}},
                       {{p1.x, p1.y}, col, {(src.x + src.w) * iw, src.y * ih}},
                       {{p2.x, p2.y}, col, {(src.x + src.w) * iw, (src.y + src.h) * ih}},
                       {{p3.x, p3.y}, col, {src.x * iw, (src.y + src.h) * ih}}};
    static const int idx[6] = {0, 1, 2, 0, 2, 3};
    drawTriangles(&root, v, 4, idx, 6, smoothing);
}

std::size_t Renderer::CopyKeyHash::operator()(const CopyKey& k) const {
    std::uint64_t h = k.root * 0x9E3779B97F4A7C15ull;
    for (std::int64_t v : {std::int64_t(k.sx), std::int64_t(k.sy), std::int64_t(k.sw), std::int64_t(k.sh),
                           std::int64_t(k.w), std::int64_t(k.h), std::int64_t(k.w8), std::int64_t(k.h8),
                           std::int64_t(k.angle), std::int64_t(k.color), std::int64_t(k.flip) * 2 + k.linear})
        h = (h ^ static_cast<std::uint64_t>(v)) * 0x100000001B3ull;
    return static_cast<std::size_t>(h ^ (h >> 29));
}

bool Renderer::drawCopy(TextureRoot& root, const SDL_Rect& src, const SDL_FRect& dst, double angle, bool flip,
                        float alpha, std::uint32_t color, bool smoothing) {
    if (!(dst.w >= 1 && dst.h >= 1 && dst.w <= 4096 && dst.h <= 4096) || !std::isfinite(dst.x) ||
        !std::isfinite(dst.y) || std::fabs(dst.x) > 1e6f || std::fabs(dst.y) > 1e6f)
        return false;
    // SDL's software renderer truncates the rectangle to whole pixels; a turned copy turns about the
    // exact centre, so its key also keeps the size finer than that.
    int iw = static_cast<int>(dst.w), ih = static_cast<int>(dst.h);
    bool turned = angle != 0 || flip;
    CopyKey key{root.serial,
                src.x,
                src.y,
                src.w,
                src.h,
                iw,
                ih,
                turned ? static_cast<int>(std::lround(dst.w * 8)) : 0,
                turned ? static_cast<int>(std::lround(dst.h * 8)) : 0,
                static_cast<int>(std::lround(angle * 100)),
                color,
                flip,
                smoothing};
    auto it = copies_.find(key);
    if (it == copies_.end()) {
        SeenCopy& seen = seen_[CopyKeyHash{}(key) % seen_.size()];
        // Seen in the frame before: a copy that moves from frame to frame is never kept. Twice in
        // one frame says nothing (a cached drawing draws its subtree again); three times is a pile
        // of the same picture (the backs of a deck, the faces' backgrounds of a hand turned up).
        if (seen.key == key && seen.frame == frame_) {
            if (++seen.times < kSameFrameTimes) return false;
        } else {
            bool again = seen.key == key && seen.frame + 1 == frame_;
            seen = {key, frame_, 1};
            if (!again) return false;
        }
        if (copiesMade_ >= kCopiesPerFrame) return false;
        // The copy is drawn with SDL's own call into a transparent target, whole pixels away from
        // where it goes on the screen, so what lands there is the same.
        int w = iw, h = ih, ox = 0, oy = 0;
        if (turned) {
            double r = angle * (std::numbers::pi / 180.0), c = std::fabs(std::cos(r)),
                   s = std::fabs(std::sin(r));
            int hx = static_cast<int>(std::ceil(0.5 * (dst.w * c + dst.h * s))) + 2;
            int hy = static_cast<int>(std::ceil(0.5 * (dst.w * s + dst.h * c))) + 2;
            w = 2 * hx;
            h = 2 * hy;
            ox = hx - iw / 2;
            oy = hy - ih / 2;
        }
        std::size_t px = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
        if (copyPixels_ + px > kCopyPixelBudget) return false;
        SDL_Texture* tex = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
        if (!tex) return false;
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        KeptCopy kept;
        kept.tex = std::make_shared<TextureRoot>(tex, w, h, true, this);
        kept.width = w;
        kept.height = h;
        kept.offsetX = ox;
        kept.offsetY = oy;
        kept.lastFrame = frame_;
        applyState(*kept.tex, 1, 0xFFFFFF, false, SDL_BLENDMODE_BLEND);
        pushTarget(*kept.tex);
        SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 0);
        SDL_RenderClear(sdl_);
        // Copied as it is. SDL's software renderer turns an unblended picture through a mask of
        // its own and several more passes, several times what a blended one costs: a turned copy is
        // blended onto the empty target and its colours taken back out of the alpha.
        applyState(root, 1, color, smoothing, turned ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
        SDL_FRect at{float(ox), float(oy), dst.w, dst.h};
        if (turned) {
            SDL_FPoint centre{dst.w * 0.5f, dst.h * 0.5f};
            SDL_RenderCopyExF(sdl_, root.tex, &src, &at, angle, &centre,
                              flip ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE);
        } else {
            SDL_RenderCopyF(sdl_, root.tex, &src, &at);
        }
        popTarget();
        if (turned) {
            if (!readCopy(kept)) return false;
            screenblend::unpremultiply(kept.pixels.data(), kept.pixels.size());
        }
        copyPixels_ += px;
        ++copiesMade_;
        it = copies_.emplace(key, std::move(kept)).first;
    }
    KeptCopy& k = it->second;
    k.lastFrame = frame_;
    SDL_Rect whole{0, 0, k.width, k.height};
    SDL_Rect out{static_cast<int>(dst.x) - k.offsetX, static_cast<int>(dst.y) - k.offsetY, k.width, k.height};
    // A fading picture keeps its copy: alpha is applied to the 1:1 copy.
    if (copyOnScreen(k, out, toColor(0, alpha).a)) return true;
    TextureRoot* t = copyTexture(k);
    if (!t) return false;
    applyState(*t, alpha, 0xFFFFFF, false, SDL_BLENDMODE_BLEND);
    SDL_RenderCopy(sdl_, t->tex, &whole, &out);
    return true;
}

bool Renderer::blendTargetOnScreen(TextureRoot& root, const SDL_Rect& src, const SDL_FRect& dst, std::uint8_t alpha) {
    ScreenArea screen;
    if (!screenArea(screen)) return false;
    // SDL's 1:1 copy lands at the rectangle's whole pixels.
    SDL_Rect out{static_cast<int>(dst.x), static_cast<int>(dst.y), src.w, src.h}, r;
    if (!SDL_IntersectRect(&out, &screen.clip, &r)) return true;
    // Only what shows is read.
    SDL_Rect part{src.x + (r.x - out.x), src.y + (r.y - out.y), r.w, r.h};
    scratchPixels_.resize(static_cast<std::size_t>(r.w) * static_cast<std::size_t>(r.h));
    pushTarget(root);
    int read = SDL_RenderReadPixels(sdl_, &part, SDL_PIXELFORMAT_ARGB8888, scratchPixels_.data(), r.w * 4);
    popTarget();
    if (read != 0) return false;
    screenblend::copy(screen.pixels + static_cast<std::ptrdiff_t>(r.y) * screen.pitch + r.x, screen.pitch,
                      scratchPixels_.data(), r.w, r.w, r.h, alpha);
    ++screenCopies_;
    return true;
}

bool Renderer::readCopy(KeptCopy& k) {
    if (!k.pixels.empty()) return true;
    if (k.unreadable || !k.tex) return false;
    std::vector<std::uint32_t> px(static_cast<std::size_t>(k.width) * static_cast<std::size_t>(k.height));
    pushTarget(*k.tex);
    int read = SDL_RenderReadPixels(sdl_, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), k.width * 4);
    popTarget();
    if (read != 0) {
        k.unreadable = true;
        return false;
    }
    k.pixels = std::move(px);
    k.tex.reset();
    return true;
}

TextureRoot* Renderer::copyTexture(KeptCopy& k) {
    if (k.tex) return k.tex.get();
    if (k.pixels.empty()) return nullptr;
    SDL_Texture* tex = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, k.width, k.height);
    if (!tex) return nullptr;
    SDL_UpdateTexture(tex, nullptr, k.pixels.data(), k.width * 4);
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    k.tex = std::make_shared<TextureRoot>(tex, k.width, k.height, false, this);
    return k.tex.get();
}

bool Renderer::screenArea(ScreenArea& out) {
    if (!software_ || !keepCopies_ || targets_.size() != 1) return false;
    SDL_Window* window = SDL_RenderGetWindow(sdl_);
    SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
    if (!surface) return false;
    // What SDL has queued lands first.
    SDL_RenderFlush(sdl_);
    if (surface != checkedSurface_ || surface->w != checkedW_ || surface->h != checkedH_) {
        checkedSurface_ = surface;
        checkedW_ = surface->w;
        checkedH_ = surface->h;
        surfaceOk_ = false;
        SDL_Point size = targetSize();
        const Uint32 format = surface->format->format;
        if ((format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888) && surface->pixels &&
            !SDL_MUSTLOCK(surface) && surface->pitch % 4 == 0 && size.x == surface->w && size.y == surface->h &&
            surface->w > 0 && surface->h > 0) {
            // A pixel written here must be what SDL reads back from the screen.
            auto* first = static_cast<std::uint32_t*>(surface->pixels);
            const std::uint32_t saved = *first;
            *first = 0xFF5A3C1Eu;
            std::uint32_t got = 0;
            SDL_Rect one{0, 0, 1, 1};
            surfaceOk_ = SDL_RenderReadPixels(sdl_, &one, SDL_PIXELFORMAT_ARGB8888, &got, 4) == 0 &&
                         (got & 0xFFFFFFu) == 0x5A3C1Eu;
            *first = saved;
        }
    }
    if (!surfaceOk_) return false;
    out.pixels = static_cast<std::uint32_t*>(surface->pixels);
    out.pitch = surface->pitch / 4;
    out.clip = {0, 0, surface->w, surface->h};
    const auto& clips = targets_.back().clips;
    if (!clips.empty()) {
        // The same pixels as the clip SDL is given (applyClip).
        const Rectangle& c = clips.back();
        int x0 = static_cast<int>(std::floor(c.x)), y0 = static_cast<int>(std::floor(c.y));
        int x1 = static_cast<int>(std::ceil(c.right())), y1 = static_cast<int>(std::ceil(c.bottom()));
        SDL_Rect r{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
        if (!SDL_IntersectRect(&out.clip, &r, &out.clip)) out.clip = {0, 0, 0, 0};
    }
    return true;
}

bool Renderer::copyOnScreen(KeptCopy& k, const SDL_Rect& out, std::uint8_t alpha) {
    ScreenArea screen;
    if (!screenArea(screen) || !readCopy(k)) return false;
    SDL_Rect r;
    if (SDL_IntersectRect(&out, &screen.clip, &r))
        screenblend::copy(screen.pixels + static_cast<std::ptrdiff_t>(r.y) * screen.pitch + r.x, screen.pitch,
                          k.pixels.data() + static_cast<std::ptrdiff_t>(r.y - out.y) * k.width + (r.x - out.x),
                          k.width, r.w, r.h, alpha);
    ++screenCopies_;
    return true;
}

std::size_t Renderer::UniformKeyHash::operator()(const UniformKey& k) const {
    std::uint64_t h = k.root * 0x9E3779B97F4A7C15ull;
    for (int v : {k.x, k.y, k.w, k.h}) h = (h ^ static_cast<std::uint32_t>(v)) * 0x100000001B3ull;
    return static_cast<std::size_t>(h ^ (h >> 29));
}

bool Renderer::uniformColour(TextureRoot& root, const SDL_Rect& src, std::uint32_t& argb) {
    const UniformKey key{root.serial, src.x, src.y, src.w, src.h};
    auto it = uniform_.find(key);
    if (it == uniform_.end()) {
        if (uniform_.size() >= kUniformKept) {
            std::erase_if(uniform_, [this](const auto& e) { return e.second.lastFrame + kCopyKeepFrames < frame_; });
            if (uniform_.size() >= kUniformKept) uniform_.clear();
        }
        Uniformity u;
        // The picture's pixels: copied as they are into a target and read back.
        if (src.w > 0 && src.h > 0 && static_cast<long long>(src.w) * src.h <= (1 << 22)) {
            if (auto t = acquireTarget(src.w, src.h)) {
                std::vector<std::uint32_t> px(static_cast<std::size_t>(src.w) * static_cast<std::size_t>(src.h));
                SDL_Rect at{0, 0, src.w, src.h};
                pushTarget(*t);
                // At 1:1 the scale mode does not matter; it is left as it is.
                applyState(root, 1, 0xFFFFFF, root.linear, SDL_BLENDMODE_NONE);
                bool read = SDL_RenderCopy(sdl_, root.tex, &src, &at) == 0 &&
                            SDL_RenderReadPixels(sdl_, &at, SDL_PIXELFORMAT_ARGB8888, px.data(), src.w * 4) == 0;
                popTarget();
                releaseTarget(std::move(t));
                if (read) {
                    u.argb = px.front();
                    u.uniform = std::all_of(px.begin(), px.end(), [&](std::uint32_t p) { return p == u.argb; });
                }
            }
        }
        it = uniform_.emplace(key, u).first;
    }
    it->second.lastFrame = frame_;
    argb = it->second.argb;
    return it->second.uniform;
}

void Renderer::setKeepsCopies(bool on) {
    keepCopies_ = on;
    if (on) return;
    copies_.clear();
    copyPixels_ = 0;
}

void Renderer::dropUnusedCopies() {
    for (auto it = copies_.begin(); it != copies_.end();) {
        KeptCopy& k = it->second;
        if (k.lastFrame + kCopyKeepFrames < frame_) {
            copyPixels_ -= static_cast<std::size_t>(k.width) * static_cast<std::size_t>(k.height);
            it = copies_.erase(it);
            continue;
        }
        ++it;
    }
}

void Renderer::useFlattened(const std::shared_ptr<TextureRoot>& picture) {
    picture->lastDrawnFrame = frame_;
    if (picture->heldAsFlattened) return;
    picture->heldAsFlattened = true;
    flats_.push_back(picture);
}

void Renderer::dropUnusedFlattened() {
    std::erase_if(flats_, [this](const std::weak_ptr<TextureRoot>& w) {
        auto t = w.lock();
        if (!t) return true;
        if (t->tex && t->lastDrawnFrame + kFlatKeepFrames >= frame_) return false;
        t->release();
        t->heldAsFlattened = false;
        return true;
    });
}

void Renderer::drawRect(const Rectangle& local, const Matrix& m, float alpha, std::uint32_t color,
                        const std::uint32_t* colors, const float* alphas) {
    if (!colors && !alphas && m.b == 0 && m.c == 0) {
        SDL_Color c = toColor(color, alpha);
        SDL_BlendMode mode = sdlBlend(blend_);
        // An opaque fill looks the same unblended, and SDL's software renderer blends a fill pixel
        // by pixel even at full alpha.
        if (mode == SDL_BLENDMODE_BLEND && c.a == 255) mode = SDL_BLENDMODE_NONE;
        float x0 = m.a * local.x + m.tx, x1 = m.a * local.right() + m.tx;
        float y0 = m.d * local.y + m.ty, y1 = m.d * local.bottom() + m.ty;
        SDL_FRect r{std::min(x0, x1), std::min(y0, y1), std::fabs(x1 - x0), std::fabs(y1 - y0)};
        ++drawCalls_;
        if (mode == SDL_BLENDMODE_BLEND && fillOnScreen(r, c)) return;
        SDL_SetRenderDrawBlendMode(sdl_, mode);
        SDL_SetRenderDrawColor(sdl_, c.r, c.g, c.b, c.a);
        SDL_RenderFillRectF(sdl_, &r);
        return;
    }
    Point p[4] = {m.apply(local.x, local.y), m.apply(local.right(), local.y),
                  m.apply(local.right(), local.bottom()), m.apply(local.x, local.bottom())};
    SDL_Vertex v[4];
    for (int i = 0; i < 4; ++i) {
        float a = alpha * (alphas ? alphas[i] : 1.0f);
        v[i] = {{p[i].x, p[i].y}, toColor(colors ? colors[i] : color, a), {0, 0}};
    }
    static const int idx[6] = {0, 1, 2, 0, 2, 3};
    drawTriangles(nullptr, v, 4, idx, 6);
}

bool Renderer::fillOnScreen(const SDL_FRect& r, SDL_Color c) {
    if (!(std::fabs(r.x) < 1e6f && std::fabs(r.y) < 1e6f && r.w < 1e5f && r.h < 1e5f)) return false;
    ScreenArea screen;
    if (!screenArea(screen)) return false;
    // The fill's own pixels: SDL cuts each of the rectangle's numbers to a whole pixel, and fills
    // at least one.
    SDL_Rect own{static_cast<int>(r.x), static_cast<int>(r.y), std::max(static_cast<int>(r.w), 1),
                 std::max(static_cast<int>(r.h), 1)};
    SDL_Rect at;
    if (SDL_IntersectRect(&own, &screen.clip, &at))
        screenblend::fill(screen.pixels + static_cast<std::ptrdiff_t>(at.y) * screen.pitch + at.x, screen.pitch,
                          at.w, at.h, (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b, c.a);
    ++screenFills_;
    return true;
}

void Renderer::drawTriangles(TextureRoot* root, const SDL_Vertex* v, int nv, const int* idx, int ni,
                             bool smoothing) {
    SDL_BlendMode mode = sdlBlend(blend_);
    if (root) {
        if (!root->tex) return;
        // Colour and alpha travel in the vertices.
        applyState(*root, 1, 0xFFFFFF, smoothing, mode);
    } else {
        SDL_SetRenderDrawBlendMode(sdl_, mode);
    }
    SDL_RenderGeometry(sdl_, root ? root->tex : nullptr, v, nv, idx, ni);
    ++drawCalls_;
    ++geometryCalls_;
}

void Renderer::pushTarget(TextureRoot& target) {
    targets_.push_back({&target, {}});
    SDL_SetRenderTarget(sdl_, target.tex);
    applyClip();
}

void Renderer::popTarget() {
    if (targets_.size() <= 1) return;
    targets_.pop_back();
    TextureRoot* t = targets_.back().target;
    SDL_SetRenderTarget(sdl_, t ? t->tex : nullptr);
    applyClip();
}

void Renderer::pushClip(const Rectangle& r) {
    auto& clips = targets_.back().clips;
    clips.push_back(clips.empty() ? r : clips.back().intersection(r));
    applyClip();
}

void Renderer::popClip() {
    auto& clips = targets_.back().clips;
    if (!clips.empty()) clips.pop_back();
    applyClip();
}

void Renderer::applyClip() {
    auto& clips = targets_.back().clips;
    if (clips.empty()) {
        SDL_RenderSetClipRect(sdl_, nullptr);
        return;
    }
    const Rectangle& c = clips.back();
    int x0 = static_cast<int>(std::floor(c.x)), y0 = static_cast<int>(std::floor(c.y));
    int x1 = static_cast<int>(std::ceil(c.right())), y1 = static_cast<int>(std::ceil(c.bottom()));
    // SDL treats an empty clip as "no clip"; a one-pixel clip far outside stands for nothing.
    SDL_Rect r = x1 > x0 && y1 > y0 ? SDL_Rect{x0, y0, x1 - x0, y1 - y0} : SDL_Rect{-10, -10, 1, 1};
    SDL_RenderSetClipRect(sdl_, &r);
}

void Renderer::renderInto(TextureRoot& target, DisplayObject& obj, const Matrix& m, float alpha,
                          BlendMode mode) {
    if (!target.tex || !obj.visible() || obj.alpha() * alpha <= 0) return;
    pushTarget(target);
    BlendMode saved = blend_;
    blend_ = obj.blendMode() != BlendMode::AUTO ? obj.blendMode()
                                                : (mode == BlendMode::AUTO ? BlendMode::NORMAL : mode);
    float a = alpha * obj.alpha();
    if (obj.filter())
        drawFiltered(obj, m, a);
    else
        obj.render(*this, m, a);
    blend_ = saved;
    popTarget();
}

void Renderer::clearOutside(const SDL_Rect& area, const DisplayObject& mask, const Matrix& m) {
    // The GPU draws a pixel of the mask only where the pixel's centre lies inside it: an area
    // taken from the mask's bounds and rounded out to whole pixels keeps a row or column the mask
    // never drew over, which the blend above leaves as it was. What lies outside is cleared.
    Rectangle b;
    bool has = false;
    mask.collectBounds(m, b, has);
    const int x0 = has ? std::clamp(static_cast<int>(std::ceil(b.x - 0.5f)), area.x, area.x + area.w) : area.x;
    const int y0 = has ? std::clamp(static_cast<int>(std::ceil(b.y - 0.5f)), area.y, area.y + area.h) : area.y;
    const int x1 = has ? std::clamp(static_cast<int>(std::ceil(b.right() - 0.5f)), x0, area.x + area.w) : x0;
    const int y1 = has ? std::clamp(static_cast<int>(std::ceil(b.bottom() - 0.5f)), y0, area.y + area.h) : y0;
    const SDL_Rect strips[] = {{area.x, area.y, area.w, y0 - area.y},
                               {area.x, y1, area.w, area.y + area.h - y1},
                               {area.x, y0, x0 - area.x, y1 - y0},
                               {x1, y0, area.x + area.w - x1, y1 - y0}};
    SDL_BlendMode before;
    SDL_GetRenderDrawBlendMode(sdl_, &before);
    SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 0);
    for (const SDL_Rect& r : strips)
        if (r.w > 0 && r.h > 0) SDL_RenderFillRect(sdl_, &r);
    SDL_SetRenderDrawBlendMode(sdl_, before);
}

void Renderer::applyMask(TextureRoot& target, const SDL_Rect& area, DisplayObject& mask, const Matrix& m,
                         float alpha, bool keep) {
    if (!target.tex || area.w <= 0 || area.h <= 0) return;
    float a = mask.visible() ? alpha * mask.alpha() : 0;
    if (a <= 0 && !keep) return;
    BlendMode saved = blend_;
    if (customBlend_ && a > 0) {
        // The blend scales the destination's alpha under the mask's drawn pixels; the area is
        // expected to be covered by them (callers take it from the mask's bounds).
        pushTarget(target);
        pushClip({float(area.x), float(area.y), float(area.w), float(area.h)});
        blend_ = keep ? BlendMode::MASK : BlendMode::ERASE;
        mask.render(*this, m, a);
        blend_ = saved;
        popClip();
        if (keep) clearOutside(area, mask, m);
        popTarget();
        return;
    }
    // Pixels: draw the mask alone, then scale the target's alpha by it.
    std::vector<std::uint32_t> maskPx(static_cast<std::size_t>(area.w) * area.h, 0);
    if (a > 0) {
        auto tmp = acquireTarget(area.w, area.h);
        if (!tmp) return;
        pushTarget(*tmp);
        SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 0);
        SDL_RenderClear(sdl_);
        blend_ = BlendMode::NORMAL;
        mask.render(*this, Matrix::translation(float(-area.x), float(-area.y)) * m, a);
        blend_ = saved;
        SDL_Rect r0{0, 0, area.w, area.h};
        SDL_RenderReadPixels(sdl_, &r0, SDL_PIXELFORMAT_ARGB8888, maskPx.data(), area.w * 4);
        popTarget();
        releaseTarget(std::move(tmp));
    }
    std::vector<std::uint32_t> px(maskPx.size(), 0);
    pushTarget(target);
    SDL_RenderReadPixels(sdl_, &area, SDL_PIXELFORMAT_ARGB8888, px.data(), area.w * 4);
    popTarget();
    for (std::size_t i = 0; i < px.size(); ++i) {
        std::uint32_t ma = maskPx[i] >> 24;
        if (!keep) ma = 255 - ma;
        std::uint32_t da = px[i] >> 24;
        px[i] = (px[i] & 0x00FFFFFFu) | (((da * ma + 127) / 255) << 24);
    }
    SDL_UpdateTexture(target.tex, &area, px.data(), area.w * 4);
}

std::shared_ptr<TextureRoot> Renderer::acquireTarget(int w, int h) {
    w = std::clamp(w, 1, 8192);
    h = std::clamp(h, 1, 8192);
    auto best = pool_.end();
    for (auto it = pool_.begin(); it != pool_.end(); ++it) {
        if ((*it)->width >= w && (*it)->height >= h &&
            (best == pool_.end() || (*it)->width * (*it)->height < (*best)->width * (*best)->height))
            best = it;
    }
    std::shared_ptr<TextureRoot> t;
    if (best != pool_.end()) {
        t = *best;
        pool_.erase(best);
    } else if (!ensureTarget(t, w, h)) {
        return nullptr;
    }
    return t;
}

void Renderer::releaseTarget(std::shared_ptr<TextureRoot> t) {
    if (t && t->tex && pool_.size() < 8) pool_.push_back(std::move(t));
}

bool Renderer::ensureTarget(std::shared_ptr<TextureRoot>& t, int w, int h) {
    if (t && t->tex && t->width >= w && t->height >= h) return true;
    t.reset();
    int pw = (std::clamp(w, 1, 8192) + 63) / 64 * 64, ph = (std::clamp(h, 1, 8192) + 63) / 64 * 64;
    SDL_Texture* tex = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, pw, ph);
    if (!tex) {
        logLine(std::string("cannot create a render target: ") + SDL_GetError());
        return false;
    }
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    t = std::make_shared<TextureRoot>(tex, pw, ph, true, this);
    return true;
}

void Renderer::drawFiltered(DisplayObject& obj, const Matrix& world, float alpha) {
    Rectangle b;
    bool has = false;
    obj.collectBounds(Matrix{}, b, has);
    if (!has || b.isEmpty()) return;
    float s = std::clamp(std::sqrt(std::fabs(world.determinant())), 0.05f, 4.0f);
    s = std::min(s, 4000.0f / std::max(b.width, b.height));
    const int pad = 2;
    Filter& f = *obj.filter();
    Filter::Cache& c = f.cache;
    Filter::Params params = f.params();
    bool fresh = c.target && c.target->tex && c.owner == &obj && c.bounds == b && c.scale == s &&
                 c.params == params && !c.volatileContent && !obj.contentDirty();
    if (!fresh) {
        int w = static_cast<int>(std::ceil(b.width * s)) + 2 * pad,
            h = static_cast<int>(std::ceil(b.height * s)) + 2 * pad;
        if (!ensureTarget(c.target, w, h)) {
            c = {};
            obj.render(*this, world, alpha);
            return;
        }
        pushTarget(*c.target);
        SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 0);
        SDL_RenderClear(sdl_);
        BlendMode saved = blend_;
        blend_ = BlendMode::NORMAL;
        Matrix m = Matrix::translation(pad, pad) * Matrix::scaling(s, s) * Matrix::translation(-b.x, -b.y);
        bool outer = beginCache();
        obj.render(*this, m, 1.0f);
        c.volatileContent = endCache(outer) || !obj.tracksChanges();
        f.apply(*this, *c.target, w, h);
        blend_ = saved;
        popTarget();
        obj.clearContentDirty();
        c.owner = &obj;
        c.bounds = b;
        c.scale = s;
        c.width = w;
        c.height = h;
        c.params = params;
    }
    SDL_FRect src{0, 0, static_cast<float>(c.width), static_cast<float>(c.height)};
    Rectangle local{b.x - pad / s, b.y - pad / s, c.width / s, c.height / s};
    drawTexturePart(*c.target, src, local, world, alpha, 0xFFFFFF, true);
}

}  // namespace display
