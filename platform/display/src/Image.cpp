/*
 * Draws a texture stretched to a size of its own, either whole or cut into slices whose ends are
 * kept from stretching with the middle. The setters report a change just when a value really
 * differs, so cached drawings that contain the image are not redone for nothing. For the slices,
 * render measures the source parts, split shares out the drawn size, and drawGrid draws the
 * resulting cells. Setting a sliced image's width or height changes its own size and leaves its
 * scale alone.
 */
#include "display/Image.h"

#include <algorithm>
#include <cmath>

#include "display/Renderer.h"
#include "display/SliceImage.h"

namespace display {

Image::Image(TexturePtr texture) : texture_(std::move(texture)) {
    readjustSize();
}

void Image::setTexture(TexturePtr t) {
    // A new texture is stretched to the present size; call readjustSize afterwards to take over
    // its own.
    if (texture_ == t) return;
    texture_ = std::move(t);
    contentChanged();
}

void Image::readjustSize() {
    setSize(texture_ ? texture_->width() : 0, texture_ ? texture_->height() : 0);
}

void Image::setSize(float w, float h) {
    if (w_ == w && h_ == h) return;
    w_ = w;
    h_ = h;
    contentChanged();
}

void Image::setColor(std::uint32_t c) {
    c &= 0xFFFFFF;
    if (color_ != c) color_ = c, contentChanged();
}

void Image::setSmoothing(bool s) {
    if (smoothing_ != s) smoothing_ = s, contentChanged();
}

bool Image::tracksChanges() const {
    // What a render texture shows changes without the tree knowing.
    return !(texture_ && texture_->root() && texture_->root()->isTarget);
}

// Tells the renderer that this image hides all of `area`. The renderer then skips the clear and
// what lies underneath, so a wrong yes leaves stale pixels, while a wrong no just costs time.
// Hence doubtful cases answer false.
bool Image::coversOpaque(const Matrix& m, float alpha, const Rectangle& area) const {
    if (!texture_ || alpha < 1 || color_ != 0xFFFFFF || texture_->rotated() || !texture_->valid() ||
        !texture_->root()->opaque)
        return false;
    // Turned, skewed or mirrored images are ruled out, which lets the corners below be found from
    // scale and offset alone.
    if (m.b != 0 || m.c != 0 || m.a <= 0 || m.d <= 0) return false;
    // A trimmed region leaves the rest of its frame empty.
    Rectangle local{0, 0, w_, h_};
    // The frame is the untrimmed picture, and its offset is negative where the left or top was
    // trimmed. Frame width 100, x -10 and region width 80, drawn 200 wide, give sx 2 and a painted
    // part from 20 to 180.
    if (const auto& f = texture_->frame()) {
        float sx = f->width > 0 ? w_ / f->width : 1, sy = f->height > 0 ? h_ / f->height : 1;
        local = {-f->x * sx, -f->y * sy, texture_->regionWidth() * sx, texture_->regionHeight() * sy};
    }
    float x0 = m.a * local.x + m.tx, y0 = m.d * local.y + m.ty;
    float x1 = x0 + m.a * local.width, y1 = y0 + m.d * local.height;
    return x0 <= area.x && y0 <= area.y && x1 >= area.right() && y1 >= area.bottom();
}

void Image::render(Renderer& r, const Matrix& world, float alpha) {
    if (texture_) r.drawTexture(*texture_, {0, 0, w_, h_}, world, alpha, color_, smoothing_);
}

bool Image::tweenGet(std::string_view p, double& out) const {
    if (p == "color") {
        out = color_;
        return true;
    }
    return DisplayObject::tweenGet(p, out);
}

bool Image::tweenSet(std::string_view p, double v) {
    if (p == "color") {
        // Clamped first, since casting a negative or too large double to an unsigned integer is
        // undefined.
        setColor(static_cast<std::uint32_t>(std::clamp(v, 0.0, double(0xFFFFFF))));
        return true;
    }
    return DisplayObject::tweenSet(p, v);
}

// Nine slices ----------------------------------------------------------------------------------

namespace {

// Splits `size` into (start, middle, end) keeping the fixed parts, shrinking them when there is
// not enough room.
void split(float size, float first, float last, float out[3]) {
    float fixed = first + last;
    if (size < fixed && fixed > 0) {
        // Ends of 20 and 30 in a size of 25 give k 0.5, so 10, 0 and 15. A negative size gives
        // three zeros.
        float k = std::max(0.0f, size) / fixed;
        out[0] = first * k;
        out[1] = 0;
        out[2] = last * k;
        return;
    }
    out[0] = first;
    // With the same ends and a size of 100 the middle gets 50.
    out[1] = size - fixed;
    out[2] = last;
}

// Draws up to nine cells. Source sizes are in texture units and become stored pixels through the
// texture's scale; destination sizes are in the image's own units.
void drawGrid(Renderer& r, const Texture& tex, const float srcCols[3], const float srcRows[3],
              const float dstCols[3], const float dstRows[3], const Matrix& world, float alpha,
              std::uint32_t color, bool smoothing) {
    TextureRoot* root = tex.root();
    if (!root || !root->tex) return;
    const SDL_FRect& base = tex.sourceRect();
    float s = tex.scale();
    // The source position starts at the region's corner inside the shared picture, the destination
    // at the image's origin.
    float sy = base.y, dy = 0;
    for (int row = 0; row < 3; ++row) {
        float sx = base.x, dx = 0;
        for (int col = 0; col < 3; ++col) {
            // Empty cells are skipped, but the positions below still advance past them. Three
            // slices use this by passing zeros for the unused rows or columns.
            if (srcCols[col] > 0 && srcRows[row] > 0 && dstCols[col] > 0 && dstRows[row] > 0) {
                SDL_FRect src{sx, sy, srcCols[col] * s, srcRows[row] * s};
                r.drawTexturePart(*root, src, {dx, dy, dstCols[col], dstRows[row]}, world, alpha, color,
                                  smoothing);
            }
            sx += srcCols[col] * s;
            dx += dstCols[col];
        }
        sy += srcRows[row] * s;
        dy += dstRows[row];
    }
}

// Turns a size that includes the scale into the object's own: 200 at scale -2 gives 100. At scale
// 0 the size is taken as it is, which avoids the division.
float ownSize(float size, float scale) {
    return scale != 0 ? size / std::fabs(scale) : size;
}

}  // namespace

NineSliceImage::NineSliceImage(TexturePtr texture, Rectangle grid) : Image(std::move(texture)), grid_(grid) {}

float NineSliceImage::width() const {
    return DisplayObject::width();
}
float NineSliceImage::height() const {
    return DisplayObject::height();
}
void NineSliceImage::setWidth(float w) {
    // Infinite and NaN values are ignored; negative ones become 0.
    if (std::isfinite(w)) setSize(std::max(0.0f, ownSize(w, scaleX())), h_);
}
void NineSliceImage::setHeight(float h) {
    if (std::isfinite(h)) setSize(w_, std::max(0.0f, ownSize(h, scaleY())));
}

void NineSliceImage::render(Renderer& r, const Matrix& world, float alpha) {
    if (!texture_) return;
    // The grid walks the stored pixels along the picture's own axes, which does not fit a region
    // stored turned, so that one is stretched whole.
    if (texture_->rotated()) {
        r.drawTexture(*texture_, {0, 0, w_, h_}, world, alpha, color_, smoothing_);
        return;
    }
    float tw = texture_->regionWidth(), th = texture_->regionHeight();
    // Limits the grid to the region, so that the three parts add up to its size. For a region 50
    // wide, a grid at 20 with width 40 gives columns of 20, 30 and 0. The offset is limited first,
    // which keeps the upper bound for the width from going negative.
    float gx = std::clamp(grid_.x, 0.0f, tw), gy = std::clamp(grid_.y, 0.0f, th);
    float gw = std::clamp(grid_.width, 0.0f, tw - gx), gh = std::clamp(grid_.height, 0.0f, th - gy);
    float srcCols[3] = {gx, gw, tw - gx - gw}, srcRows[3] = {gy, gh, th - gy - gh};
    float dstCols[3], dstRows[3];
    // The outer columns keep their source size and the middle takes the rest.
    split(w_, srcCols[0], srcCols[2], dstCols);
    split(h_, srcRows[0], srcRows[2], dstRows);
    drawGrid(r, *texture_, srcCols, srcRows, dstCols, dstRows, world, alpha, color_, smoothing_);
}

// Three slices ---------------------------------------------------------------------------------

ThreeSliceImage::ThreeSliceImage(TexturePtr texture, float first, float second, Direction dir)
    : Image(std::move(texture)), first_(std::max(0.0f, first)), second_(std::max(0.0f, second)), dir_(dir) {}

float ThreeSliceImage::width() const {
    return DisplayObject::width();
}
float ThreeSliceImage::height() const {
    return DisplayObject::height();
}
void ThreeSliceImage::setWidth(float w) {
    if (std::isfinite(w)) setSize(std::max(0.0f, ownSize(w, scaleX())), h_);
}
void ThreeSliceImage::setHeight(float h) {
    if (std::isfinite(h)) setSize(w_, std::max(0.0f, ownSize(h, scaleY())));
}

void ThreeSliceImage::render(Renderer& r, const Matrix& world, float alpha) {
    if (!texture_) return;
    if (texture_->rotated()) {
        r.drawTexture(*texture_, {0, 0, w_, h_}, world, alpha, color_, smoothing_);
        return;
    }
    float tw = texture_->regionWidth(), th = texture_->regionHeight();
    bool horiz = dir_ == Direction::HORIZONTAL;
    float along = horiz ? tw : th, across = horiz ? th : tw;
    // `first_` is the length of the first end and `second_` that of the middle; the last end gets
    // what remains. A length of 100 with 30 and 50 splits into 30, 50 and 20.
    float f = std::min(first_, along), m = std::min(second_, along - f);
    float src[3] = {f, m, along - f - m};
    // The ends keep their aspect: they scale with the size across the direction.
    float k = across > 0 ? (horiz ? h_ : w_) / across : 1;
    float dst[3];
    // If that texture is 20 high and drawn 300 by 40, k is 2, the ends become 60 and 40, and the
    // middle fills 200.
    split(horiz ? w_ : h_, src[0] * k, src[2] * k, dst);
    // Across the direction there is a single band, stretched to the full size.
    float one[3] = {across, 0, 0}, oneDst[3] = {horiz ? h_ : w_, 0, 0};
    if (horiz)
        drawGrid(r, *texture_, src, one, dst, oneDst, world, alpha, color_, smoothing_);
    else
        drawGrid(r, *texture_, one, src, oneDst, dst, world, alpha, color_, smoothing_);
}

}  // namespace display
