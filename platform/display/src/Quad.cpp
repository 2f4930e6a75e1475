/*
 * Draws a coloured rectangle, optionally with its own colour and alpha at each corner, blended
 * between them. The corner arrays are created on first use; until then render passes null for
 * them, which lets the renderer use a plain fill when the rectangle is not turned or skewed.
 */
#include "display/Quad.h"

#include <algorithm>

#include "display/Renderer.h"

namespace display {

Quad::Quad(float width, float height, std::uint32_t color)
    : w_(width), h_(height), color_(color & 0xFFFFFF) {}

void Quad::setColor(std::uint32_t c) {
    color_ = c & 0xFFFFFF;
    // One colour for the whole quad drops the corner colours, but the corner alphas stay.
    corners_.reset();
    contentChanged();
}

void Quad::setVertexColor(int corner, std::uint32_t c) {
    if (corner < 0 || corner > 3) return;
    // The corners not yet set start from the present colour.
    if (!corners_) corners_ = std::array<std::uint32_t, 4>{color_, color_, color_, color_};
    (*corners_)[corner] = c & 0xFFFFFF;
    contentChanged();
}

std::uint32_t Quad::vertexColor(int corner) const {
    if (corner < 0 || corner > 3 || !corners_) return color_;
    return (*corners_)[corner];
}

void Quad::setVertexAlpha(int corner, float a) {
    if (corner < 0 || corner > 3) return;
    // Corner alphas start at 1 because they multiply the alpha given to render.
    if (!cornerAlphas_) cornerAlphas_ = std::array<float, 4>{1, 1, 1, 1};
    (*cornerAlphas_)[corner] = std::clamp(a, 0.0f, 1.0f);
    contentChanged();
}

void Quad::setSize(float w, float h) {
    w_ = w;
    h_ = h;
    contentChanged();
}

void Quad::render(Renderer& r, const Matrix& world, float alpha) {
    r.drawRect({0, 0, w_, h_}, world, alpha, color_, corners_ ? corners_->data() : nullptr,
               cornerAlphas_ ? cornerAlphas_->data() : nullptr);
}

bool Quad::tweenGet(std::string_view p, double& out) const {
    if (p == "color") {
        out = color_;
        return true;
    }
    return DisplayObject::tweenGet(p, out);
}

bool Quad::tweenSet(std::string_view p, double v) {
    if (p == "color") {
        setColor(static_cast<std::uint32_t>(std::clamp(v, 0.0, double(0xFFFFFF))));
        return true;
    }
    return DisplayObject::tweenSet(p, v);
}

}  // namespace display
