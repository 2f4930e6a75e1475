// A container whose children show only where its mask is opaque (or, inverted, only where it is
// transparent). The mask is any display object placed in the container's space. The masked result
// is rendered into a cached texture: it is redrawn when anything in the children changes
// (contentDirty), when the mask is replaced, when invalidate() is called (the mask itself changed),
// and on every frame while `animated` is set (for a mask that is painted).
#pragma once

#include "display/Sprite.h"

namespace display {

struct TextureRoot;

class PixelMaskSprite : public Sprite {
public:
    PixelMaskSprite() = default;
    ~PixelMaskSprite() override;

    const DisplayObjectPtr& mask() const { return mask_; }
    void setMask(DisplayObjectPtr mask);
    bool inverted() const { return inverted_; }
    void setInverted(bool v);
    bool animated() const { return animated_; }
    void setAnimated(bool v) { animated_ = v; }
    void invalidate() {
        dirty_ = true;
        contentChanged();
    }

    void render(Renderer& r, const Matrix& world, float alpha) override;
    DisplayObject* hitTest(Point local) override;
    void collectBounds(const Matrix& m, Rectangle& acc, bool& has) const override;
    void dispose() override;
    bool tracksChanges() const override { return !mask_ || (!animated_ && !volatile_); }
    bool drawsChildrenInPlace() const override { return !mask_; }

private:
    void redraw(Renderer& r, float resolution);

    DisplayObjectPtr mask_;
    bool inverted_ = false, animated_ = false, dirty_ = true, volatile_ = false;
    std::shared_ptr<TextureRoot> cache_;
    Rectangle cacheRect_;  // the cached area in this object's space
    float cacheResolution_ = 0;
};

}  // namespace display
