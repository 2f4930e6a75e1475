// A texture that display objects are drawn into and that keeps what was drawn (a painted mask, a
// scratched cover). Show it with an Image. In erase mode a draw clears the texture where the drawn
// object is opaque.
#pragma once

#include <cstdint>

#include "display/DisplayObject.h"
#include "display/Texture.h"

namespace display {

class RenderTexture : public Texture {
public:
    // Null (with a log line) when no renderer exists or the size is not positive.
    static std::shared_ptr<RenderTexture> create(float width, float height, float scale = 1);

    // Draws `obj` with its own transform, or with `matrix` (this texture's points) when given.
    // The object's visibility and alpha apply; `alpha` multiplies them. An object whose blend mode
    // is ERASE erases.
    void draw(DisplayObject& obj, const Matrix* matrix = nullptr, float alpha = 1);
    void draw(DisplayObject& obj, float x, float y, float alpha = 1);
    // Clears where `obj` is opaque (by its alpha).
    void erase(DisplayObject& obj, const Matrix* matrix = nullptr, float alpha = 1);
    void clear(std::uint32_t color = 0, float alpha = 0);

private:
    using Texture::Texture;
    void drawWith(DisplayObject& obj, const Matrix* matrix, float alpha, bool erase);
};

using RenderTexturePtr = std::shared_ptr<RenderTexture>;

}  // namespace display
