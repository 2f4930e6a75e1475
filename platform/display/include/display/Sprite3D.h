// A container whose content is turned about its horizontal (rotationX) and vertical (rotationY)
// axes through its pivot and seen in perspective. Flat (both angles 0) it draws like a Sprite;
// tilted it renders its children into a texture and draws that as a perspective mesh. Both drawings
// are kept: the children are drawn again only when something in them changed (contentDirty), the
// mesh only when that drawing, the tilt, the size or the place on screen changed; a frame where
// nothing changed costs one copy of the finished picture.
#pragma once

#include <SDL2/SDL_rect.h>

#include <array>
#include <memory>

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

private:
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

    std::shared_ptr<TextureRoot> projected_;
    SDL_Rect projectedRect_{0, 0, 0, 0};  // in the target's pixels
    Matrix projectedFlat_;
    unsigned projectedVersion_ = 0;
    const TextureRoot* projectedTarget_ = nullptr;
    SDL_Point projectedTargetSize_{0, 0};
    bool projectedValid_ = false;
};

}  // namespace display
