/*
 * Draws two kinds of light over a picture that the renderer has already put into a filter's
 * target: a slanted moving band, and an even tint over the whole area. Both add light and then put
 * the renderer's blend mode back. The tween functions change the fields by name, and params()
 * reports those fields to the renderer, which runs apply again when they differ from the ones its
 * kept result was made with.
 */
#include "display/Filter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "display/Renderer.h"

namespace display {

namespace {

Uint8 channel(float v) {
    return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}

// Packs the channels with red highest: (1, 0.5, 0) gives 0xFF8000.
bool colorGet(float r, float g, float b, double& out) {
    out = double((std::uint32_t(channel(r)) << 16) | (std::uint32_t(channel(g)) << 8) | channel(b));
    return true;
}

void colorSet(double v, float& r, float& g, float& b) {
    // The clamp comes before the cast because converting a double outside the integer's range is
    // undefined. A fraction is cut off.
    auto c = static_cast<std::uint32_t>(std::clamp(v, 0.0, double(0xFFFFFF)));
    r = ((c >> 16) & 255) / 255.0f;
    g = ((c >> 8) & 255) / 255.0f;
    b = (c & 255) / 255.0f;
}

// The strength and tint both shines have.
bool glowGet(std::string_view p, float intensity, float r, float g, float b, double& out) {
    if (p == "intensity")
        out = intensity;
    else if (p == "red")
        out = r;
    else if (p == "green")
        out = g;
    else if (p == "blue")
        out = b;
    else if (p == "color")
        return colorGet(r, g, b, out);
    else
        return false;
    return true;
}

// Stores strength and channels unclamped; apply limits them when drawing. An unknown name returns
// false and changes nothing.
bool glowSet(std::string_view p, double v, float& intensity, float& r, float& g, float& b) {
    auto f = static_cast<float>(v);
    if (p == "intensity")
        intensity = f;
    else if (p == "red")
        r = f;
    else if (p == "green")
        g = f;
    else if (p == "blue")
        b = f;
    else if (p == "color")
        colorSet(v, r, g, b);
    else
        return false;
    return true;
}

}  // namespace

void ShineFilter::apply(Renderer& r, TextureRoot&, int w, int h) {
    // All lengths are shares of the picture's size. With bandWidth 0.2 and angleCorrection 1, bw
    // and lean are 0.1: position 0 puts the centre at 1.2, so the band's bottom left corner is at
    // 1.0, and position -4.5 puts it at -0.1, so its top right corner is at 0.
    float bw = std::max(0.01f, bandWidth) * 0.5f;
    float lean = 0.1f * angleCorrection;
    // Band centre at the top edge, in shares of the width: just past the right edge at position 0,
    // just before the left edge (lean included) at -4.5.
    float c = (1 + bw + lean) + position / 4.5f * (1 + 2 * bw + lean);
    // Full strength is reached at intensity 2.5; beyond that nothing gets brighter.
    float a = std::clamp(intensity * 0.4f, 0.0f, 1.0f);
    if (a <= 0) return;
    SDL_Color peak{channel(red), channel(green), channel(blue), channel(a)};
    // Same colour with alpha 0, so that the light fades out across the band without changing its
    // hue.
    SDL_Color none{peak.r, peak.g, peak.b, 0};
    float W = float(w), H = float(h);
    auto at = [&](float share, float y, SDL_Color col) {
        return SDL_Vertex{{share * W, y * H}, col, {0, 0}};
    };
    // Vertices 0 to 2 run along the top edge and 3 to 5 along the bottom, shifted left by the
    // lean.
    SDL_Vertex v[6] = {at(c - bw, 0, none),        at(c, 0, peak),        at(c + bw, 0, none),
                       at(c - bw - lean, 1, none), at(c - lean, 1, peak), at(c + bw - lean, 1, none)};
    // Two quads of two triangles that share the bright line from vertex 1 to vertex 4.
    static const int idx[12] = {0, 1, 4, 0, 4, 3, 1, 2, 5, 1, 5, 4};
    BlendMode saved = r.blendMode();
    // Adding leaves the target's alpha alone, so the empty parts of the picture stay invisible.
    r.setBlendMode(BlendMode::ADD);
    r.drawTriangles(nullptr, v, 6, idx, 12);
    r.setBlendMode(saved);
}

Filter::Params ShineFilter::params() const {
    // A field that apply reads must be listed here, or changing it would not refresh the
    // renderer's kept picture. The last place is filler.
    return {position, intensity, angleCorrection, red, green, blue, bandWidth, 0};
}

bool ShineFilter::tweenGet(std::string_view p, double& out) const {
    if (p == "position")
        out = position;
    else if (p == "angleCorrection")
        out = angleCorrection;
    else
        return glowGet(p, intensity, red, green, blue, out);
    return true;
}

bool ShineFilter::tweenSet(std::string_view p, double v) {
    if (p == "position")
        position = static_cast<float>(v);
    else if (p == "angleCorrection")
        angleCorrection = static_cast<float>(v);
    else
        return glowSet(p, v, intensity, red, green, blue);
    return true;
}

void SimpleShineFilter::apply(Renderer& r, TextureRoot&, int w, int h) {
    // Much weaker than the band for the same intensity: 1 gives an alpha of 0.15.
    float a = std::clamp(intensity * 0.15f, 0.0f, 1.0f);
    if (a <= 0) return;
    BlendMode saved = r.blendMode();
    r.setBlendMode(BlendMode::ADD);
    std::uint32_t col =
        (std::uint32_t(channel(red)) << 16) | (std::uint32_t(channel(green)) << 8) | channel(blue);
    r.drawRect({0, 0, float(w), float(h)}, Matrix{}, a, col);
    r.setBlendMode(saved);
}

Filter::Params SimpleShineFilter::params() const {
    return {intensity, red, green, blue, 0, 0, 0, 0};
}

bool SimpleShineFilter::tweenGet(std::string_view p, double& out) const {
    return glowGet(p, intensity, red, green, blue, out);
}

bool SimpleShineFilter::tweenSet(std::string_view p, double v) {
    return glowSet(p, v, intensity, red, green, blue);
}

}  // namespace display
