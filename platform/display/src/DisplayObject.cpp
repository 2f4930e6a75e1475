/*
 * Holds an object's placement and look and answers questions of geometry along its chain of
 * parents. Placement setters mark the local matrix as stale and transformationMatrix rebuilds it
 * on demand, while changes of alpha, visibility or blend mode mark the content of the ancestors as
 * dirty. Plain affine paths are joined into one matrix; where a container has perspective, points
 * are passed from object to object instead. Width and height are not stored but measured from the
 * bounds, and setting them changes the scale.
 */
#include "display/DisplayObject.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "display/Filter.h"
#include "display/Renderer.h"
#include "display/Sprite.h"
#include "display/Stage.h"

namespace display {

DisplayObject::DisplayObject() = default;
DisplayObject::~DisplayObject() = default;

void DisplayObject::setX(float v) {
    if (x_ != v) x_ = v, invalidateMatrix();
}
void DisplayObject::setY(float v) {
    if (y_ != v) y_ = v, invalidateMatrix();
}
void DisplayObject::setPosition(float x, float y) {
    setX(x);
    setY(y);
}
void DisplayObject::setPivotX(float v) {
    if (pivotX_ != v) pivotX_ = v, invalidateMatrix();
}
void DisplayObject::setPivotY(float v) {
    if (pivotY_ != v) pivotY_ = v, invalidateMatrix();
}
void DisplayObject::setPivot(float x, float y) {
    setPivotX(x);
    setPivotY(y);
}
void DisplayObject::setScaleX(float v) {
    if (scaleX_ != v) scaleX_ = v, invalidateMatrix();
}
void DisplayObject::setScaleY(float v) {
    if (scaleY_ != v) scaleY_ = v, invalidateMatrix();
}
void DisplayObject::setScale(float v) {
    setScaleX(v);
    setScaleY(v);
}
// Keeps the angle within -pi to pi. fmod keeps the sign, so one correction by a full turn is
// enough: 1.5 pi becomes -0.5 pi. Values that are not finite are ignored.
void DisplayObject::setRotation(float r) {
    constexpr float pi = std::numbers::pi_v<float>;
    if (!std::isfinite(r)) return;
    if (r < -pi || r > pi) {
        r = std::fmod(r, 2 * pi);
        if (r < -pi) r += 2 * pi;
        if (r > pi) r -= 2 * pi;
    }
    if (rotation_ != r) rotation_ = r, invalidateMatrix();
}
void DisplayObject::setAlpha(float v) {
    // Clamped before the comparison, so setting 2 on an object already at 1 changes nothing.
    float a = v < 0 ? 0 : (v > 1 ? 1 : v);
    if (alpha_ != a) alpha_ = a, placementChanged();
}
void DisplayObject::setVisible(bool v) {
    if (visible_ != v) visible_ = v, placementChanged();
}
void DisplayObject::setBlendMode(BlendMode m) {
    if (blendMode_ != m) blendMode_ = m, placementChanged();
}
void DisplayObject::setFilter(std::shared_ptr<Filter> f) {
    if (filter_ == f) return;
    filter_ = std::move(f);
    contentChanged();
}

// Starts at the parent, because the object's own content is the same and only its appearance in
// the ancestors differs.
void DisplayObject::placementChanged() {
    // No early stop at an ancestor already marked: only caches clear their flag, so a marked plain
    // container says nothing about the caches above it.
    for (DisplayObject* o = parent_; o; o = o->parent_) o->contentDirty_ = true;
}

bool DisplayObject::coversOpaque(const Matrix&, float, const Rectangle&) const {
    return false;
}

// Moves the pivot to the origin, scales, rotates, then places the pivot at (x, y). With x 100,
// pivotX 10, scaleX 2 and no rotation, the offset is 100 - 2 * 10 = 80, so local 10 lands on 2 *
// 10 + 80 = 100.
const Matrix& DisplayObject::transformationMatrix() const {
    if (matrixDirty_) {
        matrixDirty_ = false;
        float cs = 1, sn = 0;
        if (rotation_ != 0) {
            cs = std::cos(rotation_);
            sn = std::sin(rotation_);
        }
        float a = cs * scaleX_, b = sn * scaleX_, c = -sn * scaleY_, d = cs * scaleY_;
        matrix_ = {a, b, c, d, x_ - (a * pivotX_ + c * pivotY_), y_ - (b * pivotX_ + d * pivotY_)};
    }
    return matrix_;
}

DisplayObject* DisplayObject::root() const {
    const DisplayObject* o = this;
    while (o->parent_) o = o->parent_;
    return const_cast<DisplayObject*>(o);
}

// Null while the topmost ancestor is not a stage, that is, while the object is not on one.
Stage* DisplayObject::stage() const {
    DisplayObject* r = root();
    return r->isStage_ ? static_cast<Stage*>(r) : nullptr;
}

di::EventDispatcher* DisplayObject::bubbleParent() const {
    return parent_;
}

// Maps this object's space to the target's; a null target means the space above the root, with the
// root's own matrix included. If the target is no ancestor, both sides are taken up to the root
// and the target's side is inverted. Perspective is not part of the result, which is why getBounds
// checks for it.
Matrix DisplayObject::getTransformationMatrix(const DisplayObject* target) const {
    if (target == this) return {};
    if (target == parent_ && target) return transformationMatrix();
    Matrix toRoot;
    for (const DisplayObject* o = this; o; o = o->parent_) {
        if (o == target) return toRoot;
        // The matrix on the right applies first, so each parent is put on the left.
        toRoot = o->transformationMatrix() * toRoot;
    }
    if (!target) return toRoot;
    Matrix targetToRoot;
    for (const DisplayObject* o = target; o; o = o->parent_)
        targetToRoot = o->transformationMatrix() * targetToRoot;
    return targetToRoot.inverted() * toRoot;
}

namespace {

// Whether the path from `from` up to (not including) `stop` passes through a tilted container.
bool perspectiveOnPath(const DisplayObject* from, const DisplayObject* stop) {
    for (const DisplayObject* o = from; o && o != stop; o = o->parent())
        if (o->hasPerspective()) return true;
    return false;
}

}  // namespace

// The box in the target's axes that encloses this object. For an ancestor or the object itself the
// path ends at the target; for others it runs through the root, so tilted containers on both sides
// count.
Rectangle DisplayObject::getBounds(const DisplayObject* target) const {
    Rectangle acc;
    bool has = false;
    const DisplayObject* stop = target;
    if (target &&
        !(target == this || (target->isContainer() && static_cast<const Sprite*>(target)->contains(this))))
        stop = nullptr;
    // The object's own perspective is part of its bounds; an ancestor's bends the path to target.
    bool bent = target != this &&
                (perspectiveOnPath(parent_, stop) || (target && !stop && perspectiveOnPath(target, nullptr)));
    if (!bent) {
        Matrix m = getTransformationMatrix(target);
        collectBounds(m, acc, has);
        // Without content the result is a box of no size at the object's origin, so its position
        // is still known.
        if (!has) {
            Point p = m.apply(0, 0);
            return {p.x, p.y, 0, 0};
        }
        return acc;
    }
    // Through perspective: the bounds in the parent's space, mapped corner by corner.
    collectBounds(transformationMatrix(), acc, has);
    if (!has) {
        Point p = transformationMatrix().apply(0, 0);
        acc = {p.x, p.y, 0, 0};
    }
    Point corners[4] = {
        {acc.x, acc.y}, {acc.right(), acc.y}, {acc.x, acc.bottom()}, {acc.right(), acc.bottom()}};
    Rectangle out;
    for (int i = 0; i < 4; ++i) {
        // acc is in the parent's space, so the way up starts at the parent; starting at this
        // object would apply its matrix twice.
        Point g = parent_->localToGlobal(corners[i]);
        Point t = target ? target->globalToLocal(g) : g;
        // Begins with the first corner, since uniting with a default rectangle could pull the
        // point (0, 0) into the result.
        out = i == 0 ? Rectangle{t.x, t.y, 0, 0} : out.united({t.x, t.y, 0, 0});
    }
    return out;
}

// Goes step by step through localToParent and not by one matrix, so that each object can apply its
// own perspective.
Point DisplayObject::localToGlobal(Point p) const {
    for (const DisplayObject* o = this; o; o = o->parent_) p = o->localToParent(p);
    return p;
}

// The chain is gathered from the object upwards and applied backwards. The first 64 levels need no
// allocation; with 70, the six nearest the root are in deep and are applied first.
Point DisplayObject::globalToLocal(Point p) const {
    // Ancestors first, from the root down.
    const DisplayObject* chain[64];
    int n = 0;
    std::vector<const DisplayObject*> deep;
    for (const DisplayObject* o = this; o; o = o->parent_) {
        if (n < 64)
            chain[n++] = o;
        else
            deep.push_back(o);
    }
    for (auto it = deep.rbegin(); it != deep.rend(); ++it) p = (*it)->parentToLocal(p);
    for (int i = n - 1; i >= 0; --i) p = chain[i]->parentToLocal(p);
    return p;
}

// The point is in this object's own space, and only the content rectangle is tested.
DisplayObject* DisplayObject::hitTest(Point local) {
    if (!visible_ || !touchable_) return nullptr;
    return contentRect().contains(local) ? this : nullptr;
}

// Measured in the parent's space, so scale and rotation count.
float DisplayObject::width() const {
    return getBounds(parent_).width;
}
float DisplayObject::height() const {
    return getBounds(parent_).height;
}

// Scales by the ratio of wanted to current width: at scaleX 2 and width 100, asking for 150 gives
// 3. A mirrored object stays mirrored, as the sign of the scale is kept. Under rotation the width
// also depends on scaleY, so the result may miss the wanted value.
void DisplayObject::setWidth(float w) {
    // At scale 0 there may be no width to measure, so it starts again from 1.
    if (scaleX_ == 0) setScaleX(1);
    float cur = width();
    if (cur > 0 && std::isfinite(w)) setScaleX(scaleX_ * w / cur);
}

void DisplayObject::setHeight(float h) {
    if (scaleY_ == 0) setScaleY(1);
    float cur = height();
    if (cur > 0 && std::isfinite(h)) setScaleY(scaleY_ * h / cur);
}

// The parent may hold the last reference, so nothing of this object may be used after removeChild.
void DisplayObject::removeFromParent(bool dispose) {
    if (parent_)
        parent_->removeChild(this, dispose);
    else if (dispose)
        this->dispose();
}

void DisplayObject::dispose() {
    disposed_ = true;
    removeEventListeners();
    if (filter_) {
        filter_->dispose();
        filter_.reset();
    }
}

void DisplayObject::forEachInSubtree(DisplayObject& obj, const std::function<void(DisplayObject&)>& fn) {
    // Pre-order over snapshots of the child lists; the snapshot also keeps every object alive
    // while a visitor removes things.
    fn(obj);
    if (!obj.isContainer()) return;
    auto& top = static_cast<Sprite&>(obj).children();
    // Reversed, so that the first child is at the back and is taken first. With children A
    // (holding A1) and B, the order is A, A1, B.
    std::vector<DisplayObjectPtr> work(top.rbegin(), top.rend());
    while (!work.empty()) {
        DisplayObjectPtr o = std::move(work.back());
        work.pop_back();
        fn(*o);
        // Children are read after the visit, so what the visitor did to this object's list counts.
        // Siblings already on the stack are still visited, even if they have been removed.
        if (o->isContainer()) {
            auto& ch = static_cast<Sprite&>(*o).children();
            work.insert(work.end(), ch.rbegin(), ch.rend());
        }
    }
}

// Only display objects have a subtree; another injectable is visited alone.
void DisplayObject::forEachInjectableInSubtree(di::Injectable& obj,
                                               const std::function<void(di::Injectable&)>& fn) {
    auto* d = dynamic_cast<DisplayObject*>(&obj);
    if (!d) {
        fn(obj);
        return;
    }
    forEachInSubtree(*d, [&fn](DisplayObject& o) { fn(o); });
}

// Depth first in child order, starting with the object itself; the first match wins.
DisplayObject* DisplayObject::findByName(std::string_view name) {
    if (name_ == name) return this;
    if (!isContainer()) return nullptr;
    for (auto& c : static_cast<Sprite*>(this)->children())
        if (DisplayObject* f = c->findByName(name)) return f;
    return nullptr;
}

// An unknown name returns false and leaves out untouched. "scale" reads scaleX alone, although
// tweenSet writes both.
bool DisplayObject::tweenGet(std::string_view p, double& out) const {
    if (p == "x")
        out = x_;
    else if (p == "y")
        out = y_;
    else if (p == "scaleX")
        out = scaleX_;
    else if (p == "scaleY")
        out = scaleY_;
    else if (p == "scale")
        out = scaleX_;
    else if (p == "rotation")
        out = rotation_;
    else if (p == "alpha")
        out = alpha_;
    else if (p == "width")
        out = width();
    else if (p == "height")
        out = height();
    else if (p == "pivotX")
        out = pivotX_;
    else if (p == "pivotY")
        out = pivotY_;
    else
        return false;
    return true;
}

// Goes through the setters, so clamping, wrapping and change marks apply. A rotation driven past
// pi therefore reads back wrapped.
bool DisplayObject::tweenSet(std::string_view p, double v) {
    float f = static_cast<float>(v);
    if (p == "x")
        setX(f);
    else if (p == "y")
        setY(f);
    else if (p == "scaleX")
        setScaleX(f);
    else if (p == "scaleY")
        setScaleY(f);
    else if (p == "scale")
        setScale(f);
    else if (p == "rotation")
        setRotation(f);
    else if (p == "alpha")
        setAlpha(f);
    else if (p == "width")
        setWidth(f);
    else if (p == "height")
        setHeight(f);
    else if (p == "pivotX")
        setPivotX(f);
    else if (p == "pivotY")
        setPivotY(f);
    else
        return false;
    return true;
}

void DisplayObject::render(Renderer&, const Matrix&, float) {}

// Adds to what the caller has gathered. has marks the first rectangle, which replaces acc, so that
// its default value does not count as content.
void DisplayObject::collectBounds(const Matrix& m, Rectangle& acc, bool& has) const {
    Rectangle r = m.transformRect(contentRect());
    acc = has ? acc.united(r) : r;
    has = true;
}

}  // namespace display
