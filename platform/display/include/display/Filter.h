// Filters change how an object is drawn: the object is rendered into a texture, the filter paints
// over that texture, and the result is drawn in the object's place. Their parameters are tweenable.
#pragma once

#include <array>
#include <memory>
#include <string_view>

#include "display/Geom.h"
#include "tween/Target.h"

namespace display {

class Renderer;
struct TextureRoot;

class Filter : public tween::Target {
public:
    using Params = std::array<float, 8>;

    // Paints over the object's pixels in `target` (w x h pixels, the object's bounds).
    virtual void apply(Renderer& r, TextureRoot& target, int w, int h) = 0;
    // The parameters that change what apply() paints: the filtered drawing is kept while they and
    // the object stay the same.
    virtual Params params() const = 0;
    virtual void dispose() {
        disposed_ = true;
        cache = {};
    }
    bool disposed() const { return disposed_; }

    // The last filtered drawing, kept by the renderer.
    struct Cache {
        std::shared_ptr<TextureRoot> target;
        const void* owner = nullptr;
        Rectangle bounds;
        float scale = 0;
        int width = 0, height = 0;
        Params params{};
        bool volatileContent = true;
    };
    Cache cache;

private:
    bool disposed_ = false;
};

// A bright band that sweeps across the object as `position` goes from 0 to about -4.5: at 0 the
// band stands just past the right edge, at -4.5 just before the left one. `angleCorrection` leans
// the band (0: upright; the app uses 3.5), `intensity` is its strength (1.5 is a clear gleam), and
// red/green/blue tint it.
class ShineFilter : public Filter {
public:
    float position = 0, intensity = 1, angleCorrection = 0, red = 1, green = 1, blue = 1;
    // The band's width as a share of the object's width.
    float bandWidth = 0.25f;

    void apply(Renderer& r, TextureRoot& target, int w, int h) override;
    Params params() const override;
    bool tweenGet(std::string_view property, double& out) const override;
    bool tweenSet(std::string_view property, double value) override;
};

// Brightens the whole object: intensity 0 leaves it unchanged, 1 adds a faint glow, 3 a strong one.
class SimpleShineFilter : public Filter {
public:
    float intensity = 0, red = 1, green = 1, blue = 1;

    void apply(Renderer& r, TextureRoot& target, int w, int h) override;
    Params params() const override;
    bool tweenGet(std::string_view property, double& out) const override;
    bool tweenSet(std::string_view property, double value) override;
};

}  // namespace display
