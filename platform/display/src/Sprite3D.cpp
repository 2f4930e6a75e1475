#include "display/Sprite3D.h"

#include <cmath>
#include <limits>
#include <vector>

#include "display/Renderer.h"
#include "display/Stage.h"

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

constexpr int kGrid = 8;

}  // namespace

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
    const int pad = 2;
    int w = static_cast<int>(std::ceil(b.width * s)) + 2 * pad,
        h = static_cast<int>(std::ceil(b.height * s)) + 2 * pad;
    auto target = r.acquireTarget(w, h);
    if (!target) return;
    r.pushTarget(*target);
    SDL_SetRenderDrawColor(r.sdl(), 0, 0, 0, 0);
    SDL_RenderClear(r.sdl());
    BlendMode saved = r.blendMode();
    r.setBlendMode(BlendMode::NORMAL);
    Matrix m = Matrix::translation(pad, pad) * Matrix::scaling(s, s) * Matrix::translation(-b.x, -b.y);
    if (clipRect()) r.pushClip(m.transformRect(*clipRect()));
    renderChildren(r, m, 1.0f);
    if (clipRect()) r.popClip();
    r.setBlendMode(saved);
    r.popTarget();

    // A grid of small quads keeps the affine texture mapping close to true perspective.
    Matrix flat = world * Matrix::translation(pivotX(), pivotY());
    SDL_Color col{255, 255, 255, static_cast<Uint8>(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 255))};
    SDL_Vertex verts[(kGrid + 1) * (kGrid + 1)];
    int idx[kGrid * kGrid * 6];
    float iw = 1.0f / target->width, ih = 1.0f / target->height;
    for (int j = 0; j <= kGrid; ++j) {
        for (int i = 0; i <= kGrid; ++i) {
            Point q{b.x + b.width * i / kGrid, b.y + b.height * j / kGrid};
            Point sp = flat.apply(project(q));
            float u = (pad + (q.x - b.x) * s) * iw, v = (pad + (q.y - b.y) * s) * ih;
            verts[j * (kGrid + 1) + i] = {{sp.x, sp.y}, col, {u, v}};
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
    r.drawTriangles(target.get(), verts, (kGrid + 1) * (kGrid + 1), idx, k, true);
    r.releaseTarget(std::move(target));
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
        rotX_ = static_cast<float>(v);
    else if (p == "rotationY")
        rotY_ = static_cast<float>(v);
    else
        return Sprite::tweenSet(p, v);
    return true;
}

}  // namespace display
