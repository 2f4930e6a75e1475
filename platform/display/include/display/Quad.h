// A solid rectangle of colour, optionally with a colour per corner.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "display/DisplayObject.h"

namespace display {

class Quad : public DisplayObject {
public:
    Quad(float width, float height, std::uint32_t color = 0xFFFFFF);

    std::uint32_t color() const { return color_; }
    // Sets the colour of the whole quad (and drops per-corner colours).
    void setColor(std::uint32_t c);
    // Corners: 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left.
    void setVertexColor(int corner, std::uint32_t c);
    std::uint32_t vertexColor(int corner) const;
    void setVertexAlpha(int corner, float a);
    // Own size, at scale 1.
    void setSize(float w, float h);

    Rectangle contentRect() const override { return {0, 0, w_, h_}; }
    bool tracksChanges() const override { return true; }
    void render(Renderer& r, const Matrix& world, float alpha) override;
    bool tweenGet(std::string_view property, double& out) const override;
    bool tweenSet(std::string_view property, double value) override;

private:
    float w_, h_;
    std::uint32_t color_;
    std::optional<std::array<std::uint32_t, 4>> corners_;
    std::optional<std::array<float, 4>> cornerAlphas_;
};

}  // namespace display
