// The node of the display tree: a transform (position, pivot, scale, rotation), alpha, visibility,
// touchability and a name, bounds and coordinate conversion in any space, hit testing, tree events
// and the property interface that tweens animate through.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "di/EventDispatcher.h"
#include "di/Injectable.h"
#include "display/Events.h"
#include "display/Geom.h"
#include "tween/Target.h"

namespace display {

class Sprite;
class Stage;
class Renderer;
class Filter;

// How an object's pixels combine with what is under them. AUTO inherits the parent's mode. ERASE
// clears what is under the object's opaque pixels; MASK keeps what is under them and clears the rest
// (both on render textures and masks).
enum class BlendMode { AUTO, NORMAL, ADD, MULTIPLY, NONE, ERASE, MASK };

class DisplayObject : public di::EventDispatcher,
                      public di::Injectable,
                      public tween::Target,
                      public std::enable_shared_from_this<DisplayObject> {
public:
    DisplayObject();
    ~DisplayObject() override;

    float x() const { return x_; }
    float y() const { return y_; }
    float pivotX() const { return pivotX_; }
    float pivotY() const { return pivotY_; }
    float scaleX() const { return scaleX_; }
    float scaleY() const { return scaleY_; }
    float rotation() const { return rotation_; }  // radians, clockwise
    float alpha() const { return alpha_; }
    bool visible() const { return visible_; }
    bool touchable() const { return touchable_; }
    const std::string& name() const { return name_; }
    BlendMode blendMode() const { return blendMode_; }

    void setX(float v);
    void setY(float v);
    void setPosition(float x, float y);
    void setPivotX(float v);
    void setPivotY(float v);
    void setPivot(float x, float y);
    void setScaleX(float v);
    void setScaleY(float v);
    void setScale(float v);
    // Normalised to [-pi, pi].
    void setRotation(float radians);
    void setAlpha(float v);  // clamped to [0, 1]
    void setVisible(bool v);
    void setTouchable(bool v) { touchable_ = v; }
    void setName(std::string n) { name_ = std::move(n); }
    void setBlendMode(BlendMode m);

    // Size of the bounds in the parent's space; setting it scales the object (slice images and
    // other resizable objects override it to change their own size instead).
    virtual float width() const;
    virtual float height() const;
    virtual void setWidth(float w);
    virtual void setHeight(float h);

    Sprite* parent() const { return parent_; }
    DisplayObject* root() const;  // the topmost ancestor (the stage when on stage)
    Stage* stage() const;

    // The local transform (parent space from own space), cached until a property changes.
    const Matrix& transformationMatrix() const;
    // Affine transform from this object's space to targetSpace (nullptr: the root's space). A
    // perspective container on the way is taken at its flat transform; use the point conversions
    // below for exact results through it.
    Matrix getTransformationMatrix(const DisplayObject* targetSpace) const;
    // The axis-aligned box around this object and its children in targetSpace (nullptr: global).
    Rectangle getBounds(const DisplayObject* targetSpace) const;
    Point localToGlobal(Point local) const;
    Point globalToLocal(Point global) const;

    // The object hit at a point of this object's space: the top-most touchable, visible leaf, or
    // null. Containers return one of their descendants.
    virtual DisplayObject* hitTest(Point local);

    // Maps between this object's space and its parent's (virtual for perspective containers).
    virtual Point localToParent(Point p) const { return transformationMatrix().apply(p); }
    virtual Point parentToLocal(Point p) const { return transformationMatrix().inverted().apply(p); }

    void removeFromParent(bool dispose = false);
    // Releases what the object holds (listeners, filter; containers: their children's resources).
    // The object stays usable as an empty shell; memory goes with the last owner.
    virtual void dispose();
    bool disposed() const { return disposed_; }

    const std::shared_ptr<Filter>& filter() const { return filter_; }
    // A replaced filter is not disposed: its owner may reuse it.
    void setFilter(std::shared_ptr<Filter> f);

    // Visits the object and every descendant, parents before children.
    static void forEachInSubtree(DisplayObject& obj, const std::function<void(DisplayObject&)>& fn);
    // The same over Injectables, in the shape the service container's subtree walker takes.
    static void forEachInjectableInSubtree(di::Injectable& obj,
                                           const std::function<void(di::Injectable&)>& fn);
    // First object named `name` in the subtree (this one included), depth first; null if none.
    DisplayObject* findByName(std::string_view name);

    // tween::Target: x, y, scaleX, scaleY, scale, rotation, alpha, width, height, pivotX, pivotY.
    bool tweenGet(std::string_view property, double& out) const override;
    bool tweenSet(std::string_view property, double value) override;
    bool tweenVisible() const override { return visible_; }
    void tweenSetVisible(bool v) override { setVisible(v); }

    // Rendering interface, used by the renderer and by containers.
    virtual void render(Renderer& r, const Matrix& world, float alpha);
    // Adds the bounds of the content, transformed by m, to acc (has: acc holds something).
    virtual void collectBounds(const Matrix& m, Rectangle& acc, bool& has) const;
    // The object's own drawn rectangle in its space (leaves); empty for containers.
    virtual Rectangle contentRect() const { return {}; }
    virtual bool isContainer() const { return false; }
    // Whether the mapping to the parent is not affine (a tilted perspective container).
    virtual bool hasPerspective() const { return false; }
    bool isStage() const { return isStage_; }

    // Raised when something this object draws changed: its own look, or anything in its subtree
    // (a child's transform, alpha, visibility, texture, or the child list). Whatever caches a
    // drawing of the object (a tilted Sprite3D, a filter, a mask container) redraws while it is set
    // and clears it after drawing.
    bool contentDirty() const { return contentDirty_; }
    void clearContentDirty() { contentDirty_ = false; }
    // Whether every change to what this object draws raises contentDirty. A cache holding an object
    // that does not (a label drawing its own state, a picture of a render texture) redraws on
    // every frame.
    virtual bool tracksChanges() const { return false; }
    // Whether the object, drawn with `world` at `alpha` in normal blending, paints every pixel of
    // `area` opaquely (what was drawn under it there is hidden).
    virtual bool coversOpaque(const Matrix& world, float alpha, const Rectangle& area) const;
    // Whether a container draws its children itself, each with world x its local matrix (the
    // renderer may then look inside it for pictures that hide what lies under them).
    virtual bool drawsChildrenInPlace() const { return false; }

protected:
    EventDispatcher* bubbleParent() const override;
    void invalidateMatrix() {
        matrixDirty_ = true;
        placementChanged();
    }
    // The object moved, faded, showed or hid: the caches of its ancestors are stale.
    void placementChanged();
    // The object's own look changed: its own cache and those of its ancestors are stale.
    void contentChanged() {
        contentDirty_ = true;
        placementChanged();
    }

    bool isStage_ = false;

private:
    friend class Sprite;

    float x_ = 0, y_ = 0, pivotX_ = 0, pivotY_ = 0, scaleX_ = 1, scaleY_ = 1, rotation_ = 0, alpha_ = 1;
    bool visible_ = true, touchable_ = true, disposed_ = false;
    BlendMode blendMode_ = BlendMode::AUTO;
    std::string name_;
    Sprite* parent_ = nullptr;
    std::shared_ptr<Filter> filter_;
    mutable Matrix matrix_;
    mutable bool matrixDirty_ = true;
    bool contentDirty_ = true;
};

using DisplayObjectPtr = std::shared_ptr<DisplayObject>;

}  // namespace display
