/*
 * Shows a sprite's children on a plane turned about the x and y axes through its pivot and seen in
 * perspective, and maps points between that plane and the parent for bounds and hit tests. With no
 * perspective the work goes to Sprite. Otherwise render either gives each child a texture of its
 * own or, where a clip, the number of children, a filter or a blend mode rules that out, draws the
 * whole content into one. The textures are then stretched over grids of projected points. Drawn
 * pixels and their projection are cached apart, so a change of angle alone need not redraw the
 * children.
 */
#include "display/Sprite3D.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "display/Renderer.h"
#include "display/Stage.h"
#include "display/Texture.h"

namespace display {

namespace {

// Coordinates relative to the pivot, with the eye at (0, 0, -f).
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

// The inverse of turn: opposite angles in the opposite order, y first and then x. A change to one
// of the two needs the same change in the other, or touches miss what is drawn.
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
    // Without a set focal length the width spans a view of 1 radian, half of it on each side. Off
    // the stage, 1000 gives about 915, so joining a stage can change the projection.
    return w / (2.0f * std::tan(0.5f));
}

// Takes points relative to the pivot, as project returns them, to the parent. The translation puts
// back the pivot that project subtracted.
Matrix Sprite3D::flatMatrix() const {
    return transformationMatrix() * Matrix::translation(pivotX(), pivotY());
}

Point Sprite3D::project(Point q) const {
    V3 v = turn({q.x - pivotX(), q.y - pivotY(), 0}, rotX_, rotY_);
    float f = effectiveFocal();
    // The lower limit keeps points at or behind the eye from dividing by zero or flipping over.
    // With f = 1000, z = 250 scales by 1000 / 1250 = 0.8, while z = -990 is held at depth 50 and
    // scales by 20.
    float depth = std::max(f + v.z, 0.05f * f);
    return {v.x * f / depth, v.y * f / depth};
}

bool Sprite3D::unproject(Point p, Point& local) const {
    float f = effectiveFocal();
    // The normal of the turned plane, on which every point q satisfies n . q = 0.
    V3 n = turn({0, 0, 1}, rotX_, rotY_);
    // Ray from the eye (0, 0, -f) through (p, 0) against the turned plane through the origin.
    float denom = n.x * p.x + n.y * p.y + n.z * f;
    // The ray runs along the plane or nearly so, and has no usable meeting point.
    if (std::fabs(denom) < 1e-6f) return false;
    float t = f * n.z / denom;
    // t is 0 at the eye and 1 at the screen, so zero or less means the plane is met at or behind
    // the eye. An unturned plane gives exactly t = 1.
    if (t <= 0) return false;
    V3 q{p.x * t, p.y * t, -f + f * t};
    // Turning the point back leaves z at about 0, so x and y alone are the local position.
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
        // NaN marks a point that meets no part of the plane. Ordered comparisons with it are
        // false, so it must not be used as a position.
        float nan = std::numeric_limits<float>::quiet_NaN();
        return {nan, nan};
    }
    return local;
}

DisplayObject* Sprite3D::hitTest(Point local) {
    // The caller has already undone the perspective through parentToLocal, so the flat test is
    // enough.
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
    // m already includes this sprite's own transformation; using flatMatrix here would apply it
    // twice.
    Matrix flat = m * Matrix::translation(pivotX(), pivotY());
    // Perspective keeps straight lines straight, so the four corners enclose the content as long
    // as none reaches the depth limit in project.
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
    if (drawsInPieces()) {
        // What the other way kept is not needed any more.
        content_.reset();
        projected_ = {};
        renderPieces(r, world, alpha);
        return;
    }
    pieces_.clear();
    Rectangle b;
    bool any = false;
    Sprite::collectBounds(Matrix{}, b, any);
    if (!any || b.isEmpty()) return;
    // The root of the determinant is the geometric mean of the two scales: 1 and 4 give 2.
    float s = std::clamp(std::sqrt(std::fabs(world.determinant())), 0.05f, 4.0f);
    s = std::min(s, 4000.0f / std::max(b.width, b.height));
    // The order matters: the grid is laid over the bounds stored here, and the projection reads
    // both the new texture and the new grid.
    if (!updateContent(r, b, s)) return;
    updateGrid();
    Matrix flat = world * Matrix::translation(pivotX(), pivotY());
    if (!updateProjection(r, flat)) return;
    projected_.draw(r, alpha);
}

namespace {

constexpr int kPad = 2;

void clearTarget(Renderer& r) {
    SDL_SetRenderDrawColor(r.sdl(), 0, 0, 0, 0);
    SDL_RenderClear(r.sdl());
}

// The texture coordinates of an n x n grid over the `w` x `h` pixels at (x, y) of `tex`.
void gridUv(const TextureRoot& tex, float x, float y, float w, float h, int n, SDL_FPoint* uv) {
    float iw = 1.0f / tex.width, ih = 1.0f / tex.height;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            uv[j * (n + 1) + i] = {(x + w * i / n) * iw, (y + h * j / n) * ih};
}

// Two triangles per cell of an n x n grid whose points go row by row; returns how many indices.
int gridIndices(int n, int* idx) {
    int k = 0;
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            // A row has n + 1 points, so a + n + 1 lies directly below a. For n = 2 the first cell
            // gives 0 1 4 and 0 4 3.
            int a = j * (n + 1) + i;
            idx[k++] = a;
            idx[k++] = a + 1;
            idx[k++] = a + n + 2;
            idx[k++] = a;
            idx[k++] = a + n + 2;
            idx[k++] = a + n + 1;
        }
    }
    return k;
}

// Cells of at most about this many texture pixels keep the affine mapping inside each close to
// true perspective.
constexpr float kCellPixels = 64;

}  // namespace

// The kept picture is cropped to one target and placed in its pixels, so another target or size
// makes it useless. Changes of content or geometry are for the callers to check.
bool Sprite3D::Projection::matches(const Renderer& r) const {
    SDL_Point size = r.targetSize();
    return valid && tex && tex->tex && target == r.currentTarget() && targetSize.x == size.x &&
           targetSize.y == size.y;
}

// Draws content through the grid into a texture that covers just the visible part. The points are
// in target pixels, and n must not exceed kGrid, which sizes the arrays below.
bool Sprite3D::Projection::update(Renderer& r, TextureRoot& content, const Point* points, const SDL_FPoint* uv,
                                  int n) {
    // Cleared first, so that a failure on the way leaves nothing that matches would accept.
    valid = false;
    SDL_Point size = r.targetSize();
    const int count = (n + 1) * (n + 1);
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (int i = 0; i < count; ++i) {
        x0 = std::min(x0, points[i].x);
        y0 = std::min(y0, points[i].y);
        x1 = std::max(x1, points[i].x);
        y1 = std::max(y1, points[i].y);
    }
    // Only the part inside the target can show.
    int ix0 = std::max(0, static_cast<int>(std::floor(x0))), iy0 = std::max(0, static_cast<int>(std::floor(y0)));
    int ix1 = std::min(size.x, static_cast<int>(std::ceil(x1))), iy1 = std::min(size.y, static_cast<int>(std::ceil(y1)));
    if (!(ix1 > ix0 && iy1 > iy0)) return false;
    if (!r.ensureTarget(tex, ix1 - ix0, iy1 - iy0)) return false;

    SDL_Vertex verts[(kGrid + 1) * (kGrid + 1)];
    int idx[kGrid * kGrid * 6];
    SDL_Color white{255, 255, 255, 255};
    // The texture's origin stands at (ix0, iy0) of the target: with ix0 = 120, a point at 130.5
    // goes to 10.5.
    for (int i = 0; i < count; ++i) verts[i] = {{points[i].x - ix0, points[i].y - iy0}, white, uv[i]};
    int k = gridIndices(n, idx);
    // Must be read before pushTarget makes this texture the current target.
    const TextureRoot* on = r.currentTarget();
    r.pushTarget(*tex);
    clearTarget(r);
    BlendMode saved = r.blendMode();
    // Copied as it is: the picture is blended once, when it is drawn in place.
    r.setBlendMode(BlendMode::NONE);
    r.drawTriangles(&content, verts, count, idx, k, true);
    r.setBlendMode(saved);
    r.popTarget();
    rect = {ix0, iy0, ix1 - ix0, iy1 - iy0};
    target = on;
    targetSize = size;
    valid = true;
    return true;
}

void Sprite3D::Projection::draw(Renderer& r, float alpha) const {
    SDL_FRect src{0, 0, float(rect.w), float(rect.h)};
    Rectangle dst{float(rect.x), float(rect.y), src.w, src.h};
    // The placement is already in the pixels, hence the identity matrix. Alpha is applied only
    // here, so a fade can reuse the picture.
    r.drawTexturePart(*tex, src, dst, Matrix{}, alpha, 0xFFFFFF, false);
}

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
    // The clip is in the same local coordinates as the children and needs the same matrix to fit
    // them.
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
    // The texture object may stay the same while its pixels change; the counter is how
    // updateProjection notices.
    ++contentVersion_;
    return true;
}

void Sprite3D::updateGrid() {
    // Holds the focal length in effect, not focal_, so a new stage width also rebuilds an
    // automatic projection.
    GridKey key{contentBounds_, pivotX(), pivotY(), rotX_, rotY_, effectiveFocal()};
    if (gridValid_ && key == gridKey_) return;
    // A grid of small quads keeps the affine texture mapping close to true perspective.
    const Rectangle& b = contentBounds_;
    for (int j = 0; j <= kGrid; ++j)
        for (int i = 0; i <= kGrid; ++i)
            grid_[j * (kGrid + 1) + i] = project({b.x + b.width * i / kGrid, b.y + b.height * j / kGrid});
    gridKey_ = key;
    gridValid_ = true;
    // updateProjection does not compare angles or focal length itself; without this it would go on
    // showing the old grid.
    projected_.valid = false;
}

bool Sprite3D::updateProjection(Renderer& r, const Matrix& flat) {
    if (projected_.matches(r) && projectedVersion_ == contentVersion_ && projectedFlat_ == flat) return true;
    constexpr int n = (kGrid + 1) * (kGrid + 1);
    Point sp[n];
    SDL_FPoint uv[n];
    for (int i = 0; i < n; ++i) sp[i] = flat.apply(grid_[i]);
    // Starts inside the padding, because the grid spans the bare content bounds.
    gridUv(*content_, kPad, kPad, contentBounds_.width * contentScale_, contentBounds_.height * contentScale_, kGrid,
           uv);
    if (!projected_.update(r, *content_, sp, uv, kGrid)) return false;
    projectedFlat_ = flat;
    projectedVersion_ = contentVersion_;
    return true;
}

// A clip has to cut the content as a whole, so it rules pieces out. The limit counts hidden
// children too, while the loop ignores their filters and blend modes.
bool Sprite3D::drawsInPieces() const {
    if (clipRect() || children().size() > kMaxPieces) return false;
    for (const auto& c : children()) {
        if (!c->visible() || c->alpha() <= 0) continue;
        // A filter or a blend mode works on what lies under the child in the content; drawn apart,
        // that is not there.
        if (c->filter() || (c->blendMode() != BlendMode::AUTO && c->blendMode() != BlendMode::NORMAL)) return false;
    }
    return true;
}

void Sprite3D::renderPieces(Renderer& r, const Matrix& world, float alpha) {
    float s = std::clamp(std::sqrt(std::fabs(world.determinant())), 0.05f, 4.0f);
    Matrix flat = world * Matrix::translation(pivotX(), pivotY());
    // Pieces follow their children by identity; a child that left takes its piece with it.
    // Built in a kept buffer: no allocation a frame once the zone has held its most children.
    std::vector<Piece>& next = piecesNext_;
    next.clear();
    bool anyVolatile = false;
    for (const auto& child : children()) {
        DisplayObject& c = *child;
        if (!c.visible() || c.alpha() <= 0) continue;
        auto old = std::find_if(pieces_.begin(), pieces_.end(), [&](const Piece& p) { return p.child == &c; });
        if (old != pieces_.end()) {
            // Moving the piece carries its texture and projection into this frame, wherever the
            // child now stands in the order.
            next.push_back(std::move(*old));
        } else {
            next.emplace_back();
            next.back().child = &c;
        }
        Piece& piece = next.back();
        Rectangle b;
        bool any = false;
        c.collectBounds(Matrix{}, b, any);
        if (!any || b.isEmpty()) continue;
        const Matrix& m = c.transformationMatrix();
        // The child's own scale counts as well, so a child enlarged inside the sprite gets a
        // sharper texture.
        float cs = std::clamp(s * std::sqrt(std::fabs(m.determinant())), 0.05f, 4.0f);
        cs = std::min(cs, 4000.0f / std::max(b.width, b.height));
        if (!updatePiece(r, c, piece, b, cs)) continue;
        anyVolatile = anyVolatile || piece.volatile_;
        // The software renderer keeps a projected picture and copies it while nothing moves;
        // otherwise the mesh is drawn directly on every call.
        if (r.software()) {
            if (projectPiece(r, piece, m, flat)) piece.projection.draw(r, alpha * c.alpha());
        } else {
            drawPieceMesh(r, piece, m, flat, alpha * c.alpha());
        }
    }
    pieces_.swap(next);
    next.clear();  // the pieces of children that left
    volatile_ = anyVolatile;
    clearContentDirty();
}

bool Sprite3D::updatePiece(Renderer& r, DisplayObject& c, Piece& piece, const Rectangle& b, float s) {
    bool fresh = piece.drawn && piece.tex && piece.tex->tex && b == piece.bounds && s == piece.scale;
    if (fresh && !c.contentDirty() && !piece.volatile_) return true;
    // Both marks fall before anything can fail, so an unfinished piece is not taken for fresh next
    // time, nor a projection of its old pixels.
    piece.drawn = false;
    piece.projection.valid = false;
    int w = static_cast<int>(std::ceil(b.width * s)) + 2 * kPad,
        h = static_cast<int>(std::ceil(b.height * s)) + 2 * kPad;
    if (!r.ensureTarget(piece.tex, w, h)) return false;
    r.pushTarget(*piece.tex);
    clearTarget(r);
    BlendMode saved = r.blendMode();
    r.setBlendMode(BlendMode::NORMAL);
    Matrix m = Matrix::translation(kPad, kPad) * Matrix::scaling(s, s) * Matrix::translation(-b.x, -b.y);
    bool outer = r.beginCache();
    // The child's own look; its place, turn and alpha are the mesh's and the copy's.
    c.render(r, m, 1.0f);
    // endCache comes first so that the short circuit cannot skip it and leave beginCache without
    // its partner. A child that does not track its changes is drawn again on every call.
    piece.volatile_ = r.endCache(outer) || !c.tracksChanges();
    r.setBlendMode(saved);
    r.popTarget();
    c.clearContentDirty();
    piece.bounds = b;
    piece.scale = s;
    piece.drawn = true;
    return true;
}

// Fills points and uv row by row and returns the number of cells per side. Both arrays need room
// for (kGrid + 1) * (kGrid + 1) entries.
int Sprite3D::pieceMesh(const Piece& piece, const Matrix& child, const Matrix& flat, Point* points,
                        SDL_FPoint* uv) const {
    // The mesh takes in the texture's padding too: the soft edge of a child that ends between
    // two pixels lies there (in one drawing of the whole content it lies inside the mesh).
    const float pad = kPad / piece.scale;
    const Rectangle b{piece.bounds.x - pad, piece.bounds.y - pad, piece.bounds.width + 2 * pad,
                      piece.bounds.height + 2 * pad};
    float w = b.width * piece.scale, h = b.height * piece.scale;
    // A longer side of 300 pixels asks for 5 cells, as 300 / 64 is rounded up; a small piece makes
    // do with one.
    int n = std::clamp(static_cast<int>(std::ceil(std::max(w, h) / kCellPixels)), 1, kGrid);
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            points[j * (n + 1) + i] =
                flat.apply(project(child.apply(b.x + b.width * i / n, b.y + b.height * j / n)));
    gridUv(*piece.tex, 0, 0, w, h, n, uv);
    return n;
}

void Sprite3D::drawPieceMesh(Renderer& r, const Piece& piece, const Matrix& child, const Matrix& flat,
                             float alpha) const {
    constexpr int most = (kGrid + 1) * (kGrid + 1);
    Point sp[most];
    SDL_FPoint uv[most];
    int n = pieceMesh(piece, child, flat, sp, uv);
    SDL_Vertex verts[most];
    int idx[kGrid * kGrid * 6];
    // Limited before the cast, which could otherwise wrap: 0.5 becomes 128, and anything from 1 up
    // becomes 255.
    SDL_Color col{255, 255, 255, static_cast<Uint8>(alpha >= 1 ? 255 : std::lround(std::max(0.0f, alpha) * 255))};
    const int count = (n + 1) * (n + 1);
    for (int i = 0; i < count; ++i) verts[i] = {{sp[i].x, sp[i].y}, col, uv[i]};
    // gridIndices fills idx while the arguments are evaluated, so the indices are ready when
    // drawTriangles starts.
    r.drawTriangles(piece.tex.get(), verts, count, idx, gridIndices(n, idx), true);
}

bool Sprite3D::projectPiece(Renderer& r, Piece& piece, const Matrix& child, const Matrix& flat) {
    float focal = effectiveFocal();
    // Compares what places the mesh. New pixels, bounds or scale need no test, since updatePiece
    // clears valid for them.
    if (piece.projection.matches(r) && piece.childMatrix == child && piece.flat == flat && piece.focal == focal &&
        piece.rotX == rotX_ && piece.rotY == rotY_)
        return true;
    Point sp[(kGrid + 1) * (kGrid + 1)];
    SDL_FPoint uv[(kGrid + 1) * (kGrid + 1)];
    int n = pieceMesh(piece, child, flat, sp, uv);
    if (!piece.projection.update(r, *piece.tex, sp, uv, n)) return false;
    // Stored only after success, so the key describes the picture actually held.
    piece.childMatrix = child;
    piece.flat = flat;
    piece.focal = focal;
    piece.rotX = rotX_;
    piece.rotY = rotY_;
    return true;
}

// The angle is in radians. An equal value reports no change, so repeated calls cost no redrawing.
void Sprite3D::setRotationX(float v) {
    if (rotX_ != v) rotX_ = v, placementChanged();
}

void Sprite3D::setRotationY(float v) {
    if (rotY_ != v) rotY_ = v, placementChanged();
}

// Zero or less goes back to the automatic length in effectiveFocal.
void Sprite3D::setFocalLength(float f) {
    if (focal_ != f) focal_ = f, placementChanged();
}

void Sprite3D::dispose() {
    // Pieces know their child by address alone; one left behind could be mistaken for the piece of
    // a later child at the same address.
    pieces_.clear();
    piecesNext_.clear();
    content_.reset();
    projected_ = {};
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

// Goes through the setters so that an animated angle is reported as a change; other names are left
// to Sprite.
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
