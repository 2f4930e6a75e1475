// A texture (or a region of one) drawn at its size or stretched, tinted by a colour that multiplies
// its pixels.
#pragma once

#include <cstdint>

#include "display/DisplayObject.h"
#include "display/Texture.h"

namespace display {

class Image : public DisplayObject {
public:
    explicit Image(TexturePtr texture);

    const TexturePtr& texture() const { return texture_; }
    // Keeps the current size; call readjustSize to take the new texture's.
    void setTexture(TexturePtr t);
    // Sets the own size (at scale 1) to the texture's size in points.
    void readjustSize();
    void setSize(float w, float h);

    std::uint32_t color() const { return color_; }
    void setColor(std::uint32_t c);
    bool smoothing() const { return smoothing_; }
    void setSmoothing(bool s);

    Rectangle contentRect() const override { return {0, 0, w_, h_}; }
    bool tracksChanges() const override;
    // Only an untinted, unturned picture whose texture has no alpha channel, upright.
    bool coversOpaque(const Matrix& world, float alpha, const Rectangle& area) const override;
    void render(Renderer& r, const Matrix& world, float alpha) override;
    bool tweenGet(std::string_view property, double& out) const override;
    bool tweenSet(std::string_view property, double value) override;

protected:
    TexturePtr texture_;
    float w_ = 0, h_ = 0;
    std::uint32_t color_ = 0xFFFFFF;
    bool smoothing_ = true;
};

using ImagePtr = std::shared_ptr<Image>;

}  // namespace display
