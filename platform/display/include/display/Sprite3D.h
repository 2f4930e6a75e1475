// A container whose content is turned about its horizontal (rotationX) and vertical (rotationY)
// axes through its pivot and seen in perspective. Flat (both angles 0) it draws like a Sprite.
// Tilted, each child is drawn into a texture of its own, in its own space (without its place, turn
// and alpha), and that texture through a perspective mesh into a second one that holds the child
// as it shows on the target. Both are kept: a child's own texture is drawn again only when
// something in it changed (its contentDirty), its mesh only when the child moved or turned or the
// tilt, the size or the place on screen changed; a frame where nothing changed costs one copy per
// child. So a child that moves costs a mesh over its own pixels, not a drawing of the whole content.
// Children that cannot be drawn apart (a filter or another blend mode on a child, a clip rectangle
// on the container, very many children) are all drawn into one texture and through one mesh, kept
// between changes the same way.
#pragma once

#include <SDL2/SDL_rect.h>
#include <SDL2/SDL_render.h>

#include <array>
#include <memory>
#include <vector>

#include "display/Sprite.h"

namespace display {

struct TextureRoot;

class Sprite3D : public Sprite {
public:
    Sprite3D();
    ~Sprite3D() override;

    float rotationX() const { return rotX_; }
    float rotationY() const { return rotY_; }
    void setRotationX(float r);
    void setRotationY(float r);
    // Distance of the eye from the content's plane; 0 picks one from the stage width (a field of
    // view of about one radian).
    float focalLength() const { return focal_; }
    void setFocalLength(float f);

    // Projects a point of the content's plane (this object's space) to the flat space before this
    // object's own 2D transform, and back.
    Point project(Point local) const;
    bool unproject(Point flat, Point& local) const;

    Point localToParent(Point p) const override;
    Point parentToLocal(Point p) const override;
    DisplayObject* hitTest(Point local) override;
    void render(Renderer& r, const Matrix& world, float alpha) override;
    void collectBounds(const Matrix& m, Rectangle& acc, bool& has) const override;
    bool hasPerspective() const override { return rotX_ != 0 || rotY_ != 0; }
    bool tracksChanges() const override { return !hasPerspective() || !volatile_; }
    bool drawsChildrenInPlace() const override { return !hasPerspective(); }
    bool tweenGet(std::string_view property, double& out) const override;
    bool tweenSet(std::string_view property, double value) override;
    void dispose() override;

    static constexpr int kGrid = 8;
    // Up to this many children are drawn each on its own.
    static constexpr std::size_t kMaxPieces = 16;

private:
    // A drawing seen through a mesh, as it shows on one target.
    struct Projection {
        std::shared_ptr<TextureRoot> tex;
        SDL_Rect rect{0, 0, 0, 0};  // in the target's pixels
        const TextureRoot* target = nullptr;
        SDL_Point targetSize{0, 0};
        bool valid = false;
        bool matches(const Renderer& r) const;
        // Draws the n x n cells of `content` whose corners land on `points` (target pixels) and
        // take the texture's pixels at `uv`; false when they lie off the target.
        bool update(Renderer& r, TextureRoot& content, const Point* points, const SDL_FPoint* uv, int n);
        void draw(Renderer& r, float alpha) const;
    };
    // One child drawn apart.
    struct Piece {
        const DisplayObject* child = nullptr;
        std::shared_ptr<TextureRoot> tex;  // the child in its own space
        Rectangle bounds;
        float scale = 0;
        bool volatile_ = true;
        bool drawn = false;  // tex holds the child as it is now
        Projection projection;
        // What the projection was made for.
        Matrix childMatrix, flat;
        float focal = 0, rotX = 0, rotY = 0;
    };
    bool drawsInPieces() const;
    void renderPieces(Renderer& r, const Matrix& world, float alpha);
    bool updatePiece(Renderer& r, DisplayObject& child, Piece& piece, const Rectangle& bounds, float scale);
    // The piece's mesh for the child's matrix: points on the target and texture coordinates;
    // returns the cells per side.
    int pieceMesh(const Piece& piece, const Matrix& child, const Matrix& flat, Point* points, SDL_FPoint* uv) const;
    // Software renderer: the mesh into the piece's projection (drawn as a 1:1 copy, the cheap way
    // there); GPU renderers: the mesh straight onto the target.
    bool projectPiece(Renderer& r, Piece& piece, const Matrix& child, const Matrix& flat);
    void drawPieceMesh(Renderer& r, const Piece& piece, const Matrix& child, const Matrix& flat, float alpha) const;

    float effectiveFocal() const;
    // The 2D transform without the pivot (the pivot is the centre of the 3D turn).
    Matrix flatMatrix() const;
    // Draws the children into content_ when they changed; false when there is nothing to show.
    bool updateContent(Renderer& r, const Rectangle& bounds, float scale);
    void updateGrid();
    // Draws the mesh into projected_ for the current screen points; false when it lies off target.
    bool updateProjection(Renderer& r, const Matrix& flat);

    float rotX_ = 0, rotY_ = 0, focal_ = 0;

    std::shared_ptr<TextureRoot> content_;
    Rectangle contentBounds_;
    float contentScale_ = 0;
    bool volatile_ = true;
    unsigned contentVersion_ = 0;

    // The grid's points in the flat space, for one size and tilt.
    struct GridKey {
        Rectangle bounds;
        float pivotX, pivotY, rotX, rotY, focal;
        bool operator==(const GridKey&) const = default;
    };
    GridKey gridKey_{};
    bool gridValid_ = false;
    std::array<Point, (kGrid + 1) * (kGrid + 1)> grid_{};

    Projection projected_;
    Matrix projectedFlat_;
    unsigned projectedVersion_ = 0;

    std::vector<Piece> pieces_, piecesNext_;
};

}  // namespace display
