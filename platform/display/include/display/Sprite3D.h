// A container whose content is turned about its horizontal (rotationX) and vertical (rotationY)
// axes through its pivot and seen in perspective. Flat (both angles 0) it draws like a Sprite;
// tilted it renders its children into a texture and draws that as a perspective mesh.
#pragma once

#include "display/Sprite.h"

namespace display {

class Sprite3D : public Sprite {
public:
    float rotationX() const { return rotX_; }
    float rotationY() const { return rotY_; }
    void setRotationX(float r) { rotX_ = r; }
    void setRotationY(float r) { rotY_ = r; }
    // Distance of the eye from the content's plane; 0 picks one from the stage width (a field of
    // view of about one radian).
    float focalLength() const { return focal_; }
    void setFocalLength(float f) { focal_ = f; }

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
    bool tweenGet(std::string_view property, double& out) const override;
    bool tweenSet(std::string_view property, double value) override;

private:
    float effectiveFocal() const;
    // The 2D transform without the pivot (the pivot is the centre of the 3D turn).
    Matrix flatMatrix() const;

    float rotX_ = 0, rotY_ = 0, focal_ = 0;
};

}  // namespace display
