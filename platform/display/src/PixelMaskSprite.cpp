/*
 * Shows the children of a sprite through another object's alpha, or with that alpha cut out when
 * inverted. With a mask set, render draws from a cached picture and calls redraw first when the
 * content, the mask setting or the scale has changed. redraw paints the children into the cache
 * and then lets the renderer scale the cache's alpha by the mask. Without a mask it draws like a
 * plain sprite.
 */
#include "display/PixelMaskSprite.h"

#include <cmath>

#include "display/Renderer.h"

namespace display {

PixelMaskSprite::~PixelMaskSprite() = default;

void PixelMaskSprite::setMask(DisplayObjectPtr mask) {
    mask_ = std::move(mask);
    invalidate();
}

void PixelMaskSprite::setInverted(bool v) {
    if (inverted_ != v) inverted_ = v, invalidate();
}

DisplayObject* PixelMaskSprite::hitTest(Point local) {
    return Sprite::hitTest(local);
}

void PixelMaskSprite::collectBounds(const Matrix& m, Rectangle& acc, bool& has) const {
    // An inverted mask just takes away from the children, so their bounds still hold.
    if (!mask_ || inverted_) {
        Sprite::collectBounds(m, acc, has);
        return;
    }
    // What shows lies inside both the children and the mask.
    Rectangle kids, mb;
    bool anyKids = false, anyMask = false;
    // Both bounds are taken in this sprite's own space and intersected there; `m` comes last, as
    // it may turn the result.
    Sprite::collectBounds(Matrix{}, kids, anyKids);
    mask_->collectBounds(mask_->transformationMatrix(), mb, anyMask);
    if (!anyKids || !anyMask) return;
    Rectangle r = m.transformRect(kids.intersection(mb));
    acc = has ? acc.united(r) : r;
    has = true;
}

void PixelMaskSprite::dispose() {
    cache_.reset();
    if (mask_) mask_->dispose();
    Sprite::dispose();
}

void PixelMaskSprite::render(Renderer& r, const Matrix& world, float alpha) {
    if (!mask_) {
        Sprite::render(r, world, alpha);
        return;
    }
    // Cache pixels per unit, from the area scale: a world scale of 2 by 3 gives about 2.45.
    float s = std::clamp(std::sqrt(std::fabs(world.determinant())), 0.05f, 4.0f);
    // Small scale changes reuse the cache: one made at 1.0 serves from 0.9 to 1.1, so a slow zoom
    // does not redraw it each frame.
    bool rescaled = cacheResolution_ <= 0 || std::fabs(s - cacheResolution_) > 0.1f * cacheResolution_;
    if (dirty_ || contentDirty() || volatile_ || animated_ || !cache_ || !cache_->tex || rescaled)
        redraw(r, s);
    if (!cache_ || !cache_->tex || cacheRect_.isEmpty()) return;
    // The cache texture can be larger than the picture in it, so the used part is worked out
    // again, with the same rounding as in redraw.
    int w = static_cast<int>(std::ceil(cacheRect_.width * cacheResolution_));
    int h = static_cast<int>(std::ceil(cacheRect_.height * cacheResolution_));
    SDL_FRect src{0, 0, float(w), float(h)};
    // Uses the rounded pixel size: at resolution 1 a width of 10.3 takes 11 pixels and is drawn 11
    // wide, which avoids squeezing it.
    Rectangle local{cacheRect_.x, cacheRect_.y, w / cacheResolution_, h / cacheResolution_};
    r.drawTexturePart(*cache_, src, local, world, alpha, 0xFFFFFF, true);
}

void PixelMaskSprite::redraw(Renderer& r, float s) {
    // Cleared before drawing, so a change made while the children draw still counts for the next
    // frame.
    dirty_ = false;
    clearContentDirty();
    Rectangle kids;
    bool any = false;
    Sprite::collectBounds(Matrix{}, kids, any);
    Rectangle area = kids;
    if (any && !inverted_) {
        Rectangle mb;
        bool anyMask = false;
        mask_->collectBounds(mask_->transformationMatrix(), mb, anyMask);
        area = anyMask ? kids.intersection(mb) : Rectangle{};
    }
    cacheRect_ = any ? area : Rectangle{};
    if (cacheRect_.isEmpty()) return;
    // Keeps the longer side within 4000 pixels; large content gets a coarser cache.
    s = std::min(s, 4000.0f / std::max(cacheRect_.width, cacheRect_.height));
    cacheResolution_ = s;
    int w = static_cast<int>(std::ceil(cacheRect_.width * s)),
        h = static_cast<int>(std::ceil(cacheRect_.height * s));
    if (!r.ensureTarget(cache_, w, h)) return;
    // Moves the top left of the cached area to pixel 0, 0.
    Matrix m = Matrix::scaling(s, s) * Matrix::translation(-cacheRect_.x, -cacheRect_.y);
    r.pushTarget(*cache_);
    SDL_SetRenderDrawColor(r.sdl(), 0, 0, 0, 0);
    SDL_RenderClear(r.sdl());
    BlendMode saved = r.blendMode();
    r.setBlendMode(BlendMode::NORMAL);
    if (clipRect()) r.pushClip(m.transformRect(*clipRect()));
    // Notes whether something drawn inside can change without reporting it; `volatile_` then
    // forces a redraw each time. `outer` must go back to endCache so that an enclosing cache
    // learns of it too.
    bool outer = r.beginCache();
    // Drawn at full alpha; render applies the sprite's alpha to the finished picture, so
    // overlapping children fade as one.
    renderChildren(r, m, 1.0f);
    volatile_ = r.endCache(outer);
    if (clipRect()) r.popClip();
    r.setBlendMode(saved);
    r.popTarget();
    // Must follow the children, since it scales the alpha they left in the cache. The mask gets
    // the same mapping `m`, which keeps the two aligned.
    r.applyMask(*cache_, SDL_Rect{0, 0, w, h}, *mask_, m * mask_->transformationMatrix(), 1.0f, !inverted_);
}

}  // namespace display
