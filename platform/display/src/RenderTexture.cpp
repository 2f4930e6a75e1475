/*
 * Lets objects be painted into a texture that keeps its content between calls. Drawing goes
 * through the current renderer; without one, or once the texture is gone, the calls do nothing.
 * After changing pixels, the code gives the texture a new serial, since the renderer finds its
 * kept copies by that number and would otherwise show an old one.
 */
#include "display/RenderTexture.h"

#include <cmath>

#include "Log.h"
#include "display/Renderer.h"

namespace display {

std::shared_ptr<RenderTexture> RenderTexture::create(float width, float height, float scale) {
    auto base = Texture::createTarget(width, height, scale);
    if (!base) return nullptr;
    // Its pixels change only through draw, erase and clear, which give it a new serial: copies
    // the renderer keeps of it never show an old drawing.
    base->root_->newSerialPerDrawing = true;
    return std::shared_ptr<RenderTexture>(new RenderTexture(base->root_, base->src_, base->scale_));
}

void RenderTexture::draw(DisplayObject& obj, const Matrix* matrix, float alpha) {
    drawWith(obj, matrix, alpha, obj.blendMode() == BlendMode::ERASE);
}

void RenderTexture::draw(DisplayObject& obj, float x, float y, float alpha) {
    // The offset is applied after the object's own transformation, so it is in texture units,
    // whatever the object's scale.
    Matrix m = Matrix::translation(x, y) * obj.transformationMatrix();
    drawWith(obj, &m, alpha, obj.blendMode() == BlendMode::ERASE);
}

void RenderTexture::erase(DisplayObject& obj, const Matrix* matrix, float alpha) {
    drawWith(obj, matrix, alpha, true);
}

void RenderTexture::drawWith(DisplayObject& obj, const Matrix* matrix, float alpha, bool erase) {
    Renderer* r = Renderer::current();
    if (!r || !root_ || !root_->tex) return;
    // A given matrix replaces the object's own transformation. The texture's scale comes last: at
    // scale 2, x 10 lands on pixel 20.
    Matrix m = Matrix::scaling(scale_, scale_) * (matrix ? *matrix : obj.transformationMatrix());
    if (!erase) {
        // There is no parent here to inherit a blend mode from, so AUTO becomes NORMAL.
        BlendMode mode = obj.blendMode() == BlendMode::AUTO ? BlendMode::NORMAL : obj.blendMode();
        r->renderInto(*root_, obj, m, alpha, mode);
        root_->serial = TextureRoot::nextSerial();
        return;
    }
    // Only the part under the object changes.
    Rectangle b;
    bool has = false;
    obj.collectBounds(m, b, has);
    if (!has) return;
    Rectangle full{0, 0, float(root_->width), float(root_->height)};
    b = b.intersection(full);
    if (b.isEmpty()) return;
    // Rounded outwards so that partly covered edge pixels are included: 10.2 to 20.5 becomes 10 to
    // 21, 11 pixels wide.
    int x0 = static_cast<int>(std::floor(b.x)), y0 = static_cast<int>(std::floor(b.y));
    int x1 = static_cast<int>(std::ceil(b.right())), y1 = static_cast<int>(std::ceil(b.bottom()));
    // The false makes the object's alpha take away from the texture instead of keeping what it
    // covers.
    r->applyMask(*root_, SDL_Rect{x0, y0, x1 - x0, y1 - y0}, obj, m, alpha, false);
    root_->serial = TextureRoot::nextSerial();
}

void RenderTexture::clear(std::uint32_t color, float alpha) {
    Renderer* r = Renderer::current();
    if (!r || !root_ || !root_->tex) return;
    r->pushTarget(*root_);
    SDL_SetRenderDrawColor(r->sdl(), Uint8(color >> 16), Uint8(color >> 8), Uint8(color),
                           Uint8(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 255)));
    SDL_RenderClear(r->sdl());
    r->popTarget();
    root_->serial = TextureRoot::nextSerial();
}

}  // namespace display
