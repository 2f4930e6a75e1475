// Plain 2D geometry for the display tree: points, axis-aligned rectangles and affine matrices.
#pragma once

#include <algorithm>
#include <cmath>

namespace display {

struct Point {
    float x = 0, y = 0;
};

struct Rectangle {
    float x = 0, y = 0, width = 0, height = 0;

    float left() const { return x; }
    float top() const { return y; }
    float right() const { return x + width; }
    float bottom() const { return y + height; }
    bool isEmpty() const { return width <= 0 || height <= 0; }
    // The left and top edges belong to the rectangle, the right and bottom ones do not, so of two
    // rectangles sharing an edge only one contains a point on it.
    bool contains(float px, float py) const {
        return px >= x && py >= y && px < x + width && py < y + height;
    }
    bool contains(Point p) const { return contains(p.x, p.y); }
    Rectangle intersection(const Rectangle& o) const {
        float l = std::max(x, o.x), t = std::max(y, o.y);
        float r = std::min(right(), o.right()), b = std::min(bottom(), o.bottom());
        // Rectangles that merely touch count as not overlapping; the result has zero size but
        // keeps a position, so test it with isEmpty().
        if (r <= l || b <= t) return {l, t, 0, 0};
        return {l, t, r - l, b - t};
    }
    // Empty operands still count: {0, 0, 0, 0} united with {50, 50, 10, 10} gives {0, 0, 60, 60},
    // so start an accumulation from a real rectangle.
    Rectangle united(const Rectangle& o) const {
        float l = std::min(x, o.x), t = std::min(y, o.y);
        return {l, t, std::max(right(), o.right()) - l, std::max(bottom(), o.bottom()) - t};
    }
    bool operator==(const Rectangle&) const = default;
};

// Affine 2D matrix mapping (x, y) to (a*x + c*y + tx, b*x + d*y + ty).
struct Matrix {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static Matrix translation(float x, float y) { return {1, 0, 0, 1, x, y}; }
    static Matrix scaling(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
    // A positive angle turns the x axis towards the y axis: a quarter turn maps (1, 0) to (0, 1),
    // clockwise with y pointing down.
    static Matrix rotation(float r) {
        float s = std::sin(r), co = std::cos(r);
        return {co, s, -s, co, 0, 0};
    }

    // this * o: applies o first, then this.
    Matrix operator*(const Matrix& o) const {
        // Order matters: translation(10, 0) * scaling(2, 2) sends x = 3 to 16, the reverse product
        // to 26.
        return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    Point apply(float x, float y) const { return {a * x + c * y + tx, b * x + d * y + ty}; }
    Point apply(Point p) const { return apply(p.x, p.y); }
    float determinant() const { return a * d - b * c; }
    bool operator==(const Matrix&) const = default;
    bool isIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1 && tx == 0 && ty == 0; }
    // A singular matrix inverts to one that maps everything to the origin.
    Matrix inverted() const {
        float det = determinant();
        if (det == 0 || !std::isfinite(det)) return {0, 0, 0, 0, 0, 0};
        float id = 1.0f / det;
        // The offset is undone after the linear part: for scale 2 and tx 10 the new tx is -5, so
        // 16 returns to 3.
        return {d * id, -b * id, -c * id, a * id, (c * ty - d * tx) * id, (b * tx - a * ty) * id};
    }
    // The axis-aligned box around a rectangle after this transform.
    Rectangle transformRect(const Rectangle& r) const {
        // Turning or mirroring can make any corner the outermost, so all four are mapped.
        Point p[4] = {apply(r.x, r.y), apply(r.right(), r.y), apply(r.x, r.bottom()),
                      apply(r.right(), r.bottom())};
        float l = p[0].x, t = p[0].y, rr = p[0].x, bb = p[0].y;
        for (auto& q : p) {
            l = std::min(l, q.x);
            t = std::min(t, q.y);
            rr = std::max(rr, q.x);
            bb = std::max(bb, q.y);
        }
        return {l, t, rr - l, bb - t};
    }
};

}  // namespace display
