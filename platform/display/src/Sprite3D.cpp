#include "display/Sprite3D.h"

#include <cmath>
#include <limits>
#include <vector>

#include "display/Renderer.h"
#include "display/Stage.h"
#include "display/Texture.h"

namespace display {

namespace {

struct V3 {
    float x, y, z;
};

// Turn about x (positive: the top edge goes away from the eye), then about y (positive: the right
// edge goes away). z grows away from the eye.
V3 turn(V3 v, float rx, float ry) {
    float cx = std::cos(rx), sx = std::sin(rx), cy = std::cos(ry), sy = std::sin(ry);
    V3 a{v.x, v.y * cx + v.z * sx, -v.y * sx + v.z * cx};
    return {a.x * cy - a.z * sy, a.y, a.x * sy + a.z * cy};
}

V3 unturn(V3 v, float rx, float ry) {
    float cx = std::cos(rx), sx = std::sin(rx), cy = std::cos(ry), sy = std::sin(ry);
    V3 a{v.x * cy + v.z * sy, v.y, -v.x * sy + v.z * cy};
    return {a.x, a.y * cx - a.z * sx, a.y * sx + a.z * cx};
}

}  // namespace

Sprite3D::Sprite3D() = default;
Sprite3D::~Sprite3D() = default;

float Sprite3D::effectiveFocal() const {
    if (focal_ > 0) return focal_;
    const Stage* s = stage();
    float w = s ? s->stageWidth() : 1000.0f;
    return w / (2.0f * std::tan(0.5f));
}

Matrix Sprite3D::flatMatrix() const {
    return transformationMatrix() * Matrix::translation(pivotX(), pivotY());
}

Point Sprite3D::project(Point q) const {
    V3 v = turn({q.x - pivotX(), q.y - pivotY(), 0}, rotX_, rotY_);
    float f = effectiveFocal();
    float depth = std::max(f + v.z, 0.05f * f);
    return {v.x * f / depth, v.y * f / depth};
}

bool Sprite3D::unproject(Point p, Point& local) const {
    float f = effectiveFocal();
    V3 n = turn({0, 0, 1}, rotX_, rotY_);
    // Ray from the eye (0, 0, -f) through (p, 0) against the turned plane through the origin.
    float denom = n.x * p.x + n.y * p.y + n.z * f;
    if (std::fabs(denom) < 1e-6f) return false;
    float t = f * n.z / denom;
    if (t <= 0) return false;
    V3 q{p.x * t, p.y * t, -f + f * t};
    V3 back = unturn(q, rotX_, rotY_);
    local = {back.x + pivotX(), back.y + pivotY()};
    return true;
}

Point Sprite3D::localToParent(Point p) const {
    if (!hasPerspective()) return Sprite::localToParent(p);
    return flatMatrix().apply(project(p));
}

Point Sprite3D::parentToLocal(Point p) const {
    if (!hasPerspective()) return Sprite::parentToLocal(p);
    Point local;
    if (!unproject(flatMatrix().inverted().apply(p), local)) {
        float nan = std::numeric_limits<float>::quiet_NaN();
        return {nan, nan};
    }
    return local;
}

DisplayObject* Sprite3D::hitTest(Point local) {
    return Sprite::hitTest(local);
}

void Sprite3D::collectBounds(const Matrix& m, Rectangle& acc, bool& has) const {
    if (!hasPerspective()) {
        Sprite::collectBounds(m, acc, has);
        return;
    }
    Rectangle b;
    bool any = false;
    Sprite::collectBounds(Matrix{}, b, any);
    if (!any) return;
    Matrix flat = m * Matrix::translation(pivotX(), pivotY());
    Point c[4] = {{b.x, b.y}, {b.right(), b.y}, {b.x, b.bottom()}, {b.right(), b.bottom()}};
    for (auto& q : c) {
        Point s = flat.apply(project(q));
        Rectangle r{s.x, s.y, 0, 0};
        acc = has ? acc.united(r) : r;
        has = true;
    }
}

void Sprite3D::render(Renderer& r, const Matrix& world, float alpha) {
    if (!hasPerspective()) {
        Sprite::render(r, world, alpha);
        return;
    }
    Rectangle b;
    bool any = false;
    Sprite::collectBounds(Matrix{}, b, any);
    if (!any || b.isEmpty()) return;
    float s = std::clamp(std::sqrt(std::fabs(world.determinant())), 0.05f, 4.0f);
    s = std::min(s, 4000.0f / std::max(b.width, b.height));
    if (!updateContent(r, b, s)) return;
    updateGrid();
    Matrix flat = world * Matrix::translation(pivotX(), pivotY());
    if (!updateProjection(r, flat)) return;
    SDL_FRect src{0, 0, float(projectedRect_.w), float(projectedRect_.h)};
    Rectangle dst{float(projectedRect_.x), float(projectedRect_.y), src.w, src.h};
    r.drawTexturePart(*projected_, src, dst, Matrix{}, alpha, 0xFFFFFF, false);
}

namespace {

constexpr int kPad = 2;

void clearTarget(Renderer& r) {
    SDL_SetRenderDrawColor(r.sdl(), 0, 0, 0, 0);
    SDL_RenderClear(r.sdl());
}

}  // namespace

bool Sprite3D::updateContent(Renderer& r, const Rectangle& b, float s) {
    bool fresh = content_ && content_->tex && b == contentBounds_ && s == contentScale_;
    if (fresh && !contentDirty() && !volatile_) return true;
    int w = static_cast<int>(std::ceil(b.width * s)) + 2 * kPad,
        h = static_cast<int>(std::ceil(b.height * s)) + 2 * kPad;
    if (!r.ensureTarget(content_, w, h)) return false;
    r.pushTarget(*content_);
    clearTarget(r);
    BlendMode saved = r.blendMode();
    r.setBlendMode(BlendMode::NORMAL);
    Matrix m = Matrix::translation(kPad, kPad) * Matrix::scaling(s, s) * Matrix::translation(-b.x, -b.y);
    if (clipRect()) r.pushClip(m.transformRect(*clipRect()));
    bool outer = r.beginCache();
    renderChildren(r, m, 1.0f);
    volatile_ = r.endCache(outer);
    if (clipRect()) r.popClip();
    r.setBlendMode(saved);
    r.popTarget();
    clearContentDirty();
    contentBounds_ = b;
    contentScale_ = s;
    ++contentVersion_;
    return true;
}

void Sprite3D::updateGrid() {
    GridKey key{contentBounds_, pivotX(), pivotY(), rotX_, rotY_, effectiveFocal()};
    if (gridValid_ && key == gridKey_) return;
    // A grid of small quads keeps the affine texture mapping close to true perspective.
    const Rectangle& b = contentBounds_;
    for (int j = 0; j <= kGrid; ++j)
        for (int i = 0; i <= kGrid; ++i)
            grid_[j * (kGrid + 1) + i] = project({b.x + b.width * i / kGrid, b.y + b.height * j / kGrid});
    gridKey_ = key;
    gridValid_ = true;
    projectedValid_ = false;
}

bool Sprite3D::updateProjection(Renderer& r, const Matrix& flat) {
    SDL_Point size = r.targetSize();
    if (projectedValid_ && projected_ && projected_->tex && projectedVersion_ == contentVersion_ &&
        projectedFlat_ == flat && projectedTarget_ == r.currentTarget() && projectedTargetSize_.x == size.x &&
        projectedTargetSize_.y == size.y)
        return true;
    projectedValid_ = false;
    constexpr int n = (kGrid + 1) * (kGrid + 1);
    Point sp[n];
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (int i = 0; i < n; ++i) {
        sp[i] = flat.apply(grid_[i]);
        x0 = std::min(x0, sp[i].x);
        y0 = std::min(y0, sp[i].y);
        x1 = std::max(x1, sp[i].x);
        y1 = std::max(y1, sp[i].y);
    }
    // Only the part inside the target can show.
    int ix0 = std::max(0, static_cast<int>(std::floor(x0))),
        iy0 = std::max(0, static_cast<int>(std::floor(y0)));
    int ix1 = std::min(size.x, static_cast<int>(std::ceil(x1))),
        iy1 = std::min(size.y, static_cast<int>(std::ceil(y1)));
    if (!(ix1 > ix0 && iy1 > iy0)) return false;
    if (!r.ensureTarget(projected_, ix1 - ix0, iy1 - iy0)) return false;

    SDL_Vertex verts[n];
    int idx[kGrid * kGrid * 6];
    const Rectangle& b = contentBounds_;
    float s = contentScale_;
    float iw = 1.0f / content_->width, ih = 1.0f / content_->height;
    SDL_Color white{255, 255, 255, 255};
    for (int j = 0; j <= kGrid; ++j) {
        for (int i = 0; i <= kGrid; ++i) {
            int k = j * (kGrid + 1) + i;
            float u = (kPad + b.width * s * i / kGrid) * iw, v = (kPad + b.height * s * j / kGrid) * ih;
            verts[k] = {{sp[k].x - ix0, sp[k].y - iy0}, white, {u, v}};
        }
    }
    int k = 0;
    for (int j = 0; j < kGrid; ++j) {
        for (int i = 0; i < kGrid; ++i) {
            int a = j * (kGrid + 1) + i;
            idx[k++] = a;
            idx[k++] = a + 1;
            idx[k++] = a + kGrid + 2;
            idx[k++] = a;
            idx[k++] = a + kGrid + 2;
            idx[k++] = a + kGrid + 1;
        }
    }
    const TextureRoot* target = r.currentTarget();
    r.pushTarget(*projected_);
    clearTarget(r);
    BlendMode saved = r.blendMode();
    // Copied as it is: the picture is blended once, when it is drawn in place.
    r.setBlendMode(BlendMode::NONE);
    r.drawTriangles(content_.get(), verts, n, idx, k, true);
    r.setBlendMode(saved);
    r.popTarget();
    projectedRect_ = {ix0, iy0, ix1 - ix0, iy1 - iy0};
    projectedFlat_ = flat;
    projectedVersion_ = contentVersion_;
    projectedTarget_ = target;
    projectedTargetSize_ = size;
    projectedValid_ = true;
    return true;
}

void Sprite3D::setRotationX(float v) {
    if (rotX_ != v) rotX_ = v, placementChanged();
}

void Sprite3D::setRotationY(float v) {
    if (rotY_ != v) rotY_ = v, placementChanged();
}

void Sprite3D::setFocalLength(float f) {
    if (focal_ != f) focal_ = f, placementChanged();
}

void Sprite3D::dispose() {
    content_.reset();
    projected_.reset();
    projectedValid_ = false;
    Sprite::dispose();
}

bool Sprite3D::tweenGet(std::string_view p, double& out) const {
    if (p == "rotationX")
        out = rotX_;
    else if (p == "rotationY")
        out = rotY_;
    else
        return Sprite::tweenGet(p, out);
    return true;
}

bool Sprite3D::tweenSet(std::string_view p, double v) {
    if (p == "rotationX")
        setRotationX(static_cast<float>(v));
    else if (p == "rotationY")
        setRotationY(static_cast<float>(v));
    else
        return Sprite::tweenSet(p, v);
    return true;
}

}  // namespace display
