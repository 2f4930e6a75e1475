/*
 * Keeps an ordered list of children and each child's parent_ pointer in step with it; later
 * children are drawn on top and asked first in hit tests. Adding and removing send events whose
 * listeners may change the same list, so positions and parents are looked up again after a
 * dispatch. Drawing walks the children directly or, for a flattened sprite without a clip under
 * the software renderer, draws them into one texture that is reused until content, bounds or scale
 * change.
 */
#include "display/Sprite.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "display/Renderer.h"
#include "display/Stage.h"

namespace display {

namespace {

// Gathers the whole subtree into owning pointers before the first event goes out, so a listener
// that moves or drops objects can neither upset the walk nor destroy an object still waiting for
// its event.
void broadcast(DisplayObject& obj, const char* type) {
    std::vector<DisplayObjectPtr> all;
    DisplayObject::forEachInSubtree(obj, [&all](DisplayObject& o) { all.push_back(o.shared_from_this()); });
    for (auto& o : all) o->dispatchEventWith(type);
}

}  // namespace

// Children may live on through other owners, so their raw parent_ pointers are cleared before they
// dangle.
Sprite::~Sprite() {
    for (auto& c : children_) c->parent_ = nullptr;
}

void Sprite::addChildAt(const DisplayObjectPtr& child, int index) {
    if (!child) throw std::invalid_argument("addChildAt: null child");
    int n = numChildren();
    if (index < 0 || index > n)
        throw std::out_of_range("addChildAt: index " + std::to_string(index) + " outside 0.." +
                                std::to_string(n));
    if (child.get() == this) throw std::invalid_argument("addChildAt: a sprite cannot hold itself");
    // An ancestor placed under its own descendant would close the parent chain into a loop, and
    // climbs such as the one in contains would not end.
    if (child->isContainer() && static_cast<Sprite*>(child.get())->contains(this))
        throw std::invalid_argument("addChildAt: cannot add an ancestor as a child");
    // A child already here only changes place, without events. An index equal to n is valid for
    // adding but one too far for a move: with 3 children, 3 becomes 2.
    if (child->parent_ == this) {
        setChildIndex(child.get(), std::min(index, n - 1));
        return;
    }
    // The reference passed in may be the very slot of the old parent's list that the removal
    // erases; this copy keeps the child alive.
    DisplayObjectPtr keep = child;
    keep->removeFromParent(false);
    // Leaving the old parent can run listeners that shorten this list, so the index checked above
    // is limited again.
    index = std::min(index, numChildren());
    children_.insert(children_.begin() + index, keep);
    keep->parent_ = this;
    contentChanged();
    keep->dispatchEventWith(Event::ADDED, true);
    // An ADDED listener may already have taken the child away, in which case the stage event must
    // not follow.
    if (keep->parent_ == this && stage()) broadcast(*keep, Event::ADDED_TO_STAGE);
}

void Sprite::removeChild(const DisplayObject* child, bool dispose) {
    int i = getChildIndex(child);
    if (i >= 0) removeChildAt(i, dispose);
}

void Sprite::removeChildAt(int index, bool dispose) {
    if (index < 0 || index >= numChildren())
        throw std::out_of_range("removeChildAt: index " + std::to_string(index) + " outside the child list");
    DisplayObjectPtr child = children_[index];
    // Events go out while the child is still linked, so listeners can still reach its parent and
    // stage.
    child->dispatchEventWith(Event::REMOVED, true);
    if (child->parent_ == this && stage()) broadcast(*child, Event::REMOVED_FROM_STAGE);
    // Listeners may have moved it; unlink wherever it is now.
    auto it = std::find(children_.begin(), children_.end(), child);
    // If a listener has already unlinked the child, parent_ may point to a new parent by now and
    // must be left alone.
    if (it != children_.end()) {
        children_.erase(it);
        child->parent_ = nullptr;
        contentChanged();
    }
    if (dispose) child->dispose();
}

void Sprite::removeChildren(int begin, int end, bool dispose) {
    int n = numChildren();
    if (end < 0 || end >= n) end = n - 1;
    if (begin < 0) begin = 0;
    // Each removal closes the gap, so the same index is removed repeatedly: begin 1 and end 3
    // (inclusive) remove index 1 three times. The second condition stops the loop when listeners
    // have shortened the list.
    for (int i = begin; i <= end && begin < numChildren(); ++i) removeChildAt(begin, dispose);
}

DisplayObjectPtr Sprite::getChildAt(int index) const {
    int n = numChildren();
    // Negative indexes count from the end: with 4 children, -1 becomes 3 and -5 stays negative,
    // which gives null.
    if (index < 0) index += n;
    if (index < 0 || index >= n) return nullptr;
    return children_[index];
}

DisplayObjectPtr Sprite::getChildByName(std::string_view name) const {
    for (auto& c : children_)
        if (c->name() == name) return c;
    return nullptr;
}

int Sprite::getChildIndex(const DisplayObject* child) const {
    for (int i = 0; i < numChildren(); ++i)
        if (children_[i].get() == child) return i;
    return -1;
}

void Sprite::setChildIndex(const DisplayObject* child, int index) {
    int old = getChildIndex(child);
    if (old < 0) throw std::invalid_argument("setChildIndex: not a child");
    int n = numChildren();
    if (index < 0 || index >= n) throw std::out_of_range("setChildIndex: index outside the child list");
    if (old == index) return;
    DisplayObjectPtr c = children_[old];
    children_.erase(children_.begin() + old);
    // The index counts after the child has been taken out: in A B C D, moving A to 2 gives B C A
    // D.
    children_.insert(children_.begin() + index, c);
    contentChanged();
}

void Sprite::swapChildren(const DisplayObject* a, const DisplayObject* b) {
    int ia = getChildIndex(a), ib = getChildIndex(b);
    if (ia < 0 || ib < 0) throw std::invalid_argument("swapChildren: not a child");
    swapChildrenAt(ia, ib);
}

void Sprite::swapChildrenAt(int a, int b) {
    if (a < 0 || b < 0 || a >= numChildren() || b >= numChildren())
        throw std::out_of_range("swapChildrenAt: index outside the child list");
    std::swap(children_[a], children_[b]);
    contentChanged();
}

// Climbs from obj through its parents instead of searching the subtree. A sprite contains itself;
// null gives false.
bool Sprite::contains(const DisplayObject* obj) const {
    for (const DisplayObject* o = obj; o; o = o->parent())
        if (o == this) return true;
    return false;
}

void Sprite::sortChildren(const std::function<bool(const DisplayObject&, const DisplayObject&)>& less) {
    // Stable, so children that less treats as equal keep their drawing order.
    std::stable_sort(children_.begin(), children_.end(),
                     [&less](const DisplayObjectPtr& a, const DisplayObjectPtr& b) { return less(*a, *b); });
    contentChanged();
}

DisplayObject* Sprite::hitTest(Point local) {
    if (!visible() || !touchable()) return nullptr;
    if (clipRect_ && !clipRect_->contains(local)) return nullptr;
    // Runs against the drawing order so that the topmost child wins. The sprite itself is not a
    // hit: empty space between children gives null.
    for (int i = numChildren() - 1; i >= 0; --i) {
        DisplayObject* c = children_[i].get();
        if (!c->visible() || !c->touchable()) continue;
        if (DisplayObject* hit = c->hitTest(c->parentToLocal(local))) return hit;
    }
    return nullptr;
}

void Sprite::renderChildren(Renderer& r, const Matrix& world, float alpha) {
    // Indexed: a child list that changes while drawing (it should not) cannot invalidate an iterator.
    for (std::size_t i = 0; i < children_.size(); ++i) {
        DisplayObject* c = children_[i].get();
        if (!c->visible_ || c->alpha_ <= 0) continue;
        r.drawObject(*c, world * c->transformationMatrix(), alpha);
    }
}

void Sprite::setFlattened(bool on) {
    if (flattened_ == on) return;
    flattened_ = on;
    flat_.reset();
    flatVolatile_ = false;
    contentChanged();
}

// False means that nothing was drawn, and render then falls back to the children themselves.
bool Sprite::renderFlattened(Renderer& r, const Matrix& world, float alpha) {
    constexpr int pad = 2;
    Rectangle b;
    bool any = false;
    collectBounds(Matrix{}, b, any);
    if (!any || b.isEmpty()) return false;
    // The larger of the two scales: a sprite squeezed to nothing along one axis (a card turning
    // over) keeps its picture.
    float sx = std::hypot(world.a, world.b), sy = std::hypot(world.c, world.d);
    float k = std::clamp(std::max(sx, sy), 0.05f, 4.0f);
    // Keeps the longer side within 4000 pixels before padding: bounds 2000 wide at scale 3 are
    // drawn at 2.
    k = std::min(k, 4000.0f / std::max(b.width, b.height));
    bool fresh = flat_ && flat_->tex && b == flatBounds_ && k == flatScale_;
    if (!fresh || contentDirty() || flatVolatile_) {
        if (!r.mayDrawFlattened()) return false;
        int w = static_cast<int>(std::ceil(b.width * k)) + 2 * pad, h = static_cast<int>(std::ceil(b.height * k)) + 2 * pad;
        if (!r.ensureTarget(flat_, w, h)) return false;
        flat_->newSerialPerDrawing = true;
        r.pushTarget(*flat_);
        SDL_SetRenderDrawColor(r.sdl(), 0, 0, 0, 0);
        SDL_RenderClear(r.sdl());
        BlendMode saved = r.blendMode();
        // Applied from right to left: the bounds' corner goes to the origin, is scaled to pixels,
        // then moved in by the padding. With b.x = 10 and k = 2, x = 15 lands at 12.
        Matrix m = Matrix::translation(pad, pad) * Matrix::scaling(k, k) * Matrix::translation(-b.x, -b.y);
        bool outer = r.beginCache();
        bool first = true;
        for (std::size_t i = 0; i < children_.size(); ++i) {
            DisplayObject* c = children_[i].get();
            if (!c->visible() || c->alpha() <= 0) continue;
            // The bottom picture is copied as it is into the empty texture: blended onto nothing,
            // its soft edges would lose colour, and the picture would show a dark rim.
            bool copy = first && !c->isContainer() && !c->filter() &&
                        (c->blendMode() == BlendMode::AUTO || c->blendMode() == BlendMode::NORMAL);
            r.setBlendMode(copy ? BlendMode::NONE : BlendMode::NORMAL);
            r.drawObject(*c, m * c->transformationMatrix(), 1.0f);
            first = false;
        }
        // When this is true, the next call draws the picture again even if nothing is marked as
        // changed.
        flatVolatile_ = r.endCache(outer);
        r.setBlendMode(saved);
        r.popTarget();
        clearContentDirty();
        // A new picture: copies kept from the old one are not it.
        flat_->serial = TextureRoot::nextSerial();
        flatBounds_ = b;
        flatScale_ = k;
        flatW_ = w;
        flatH_ = h;
    }
    SDL_FRect src{0, 0, float(flatW_), float(flatH_)};
    // The padding is fixed in pixels, so it measures pad / k in local units. At k = 2 the
    // rectangle starts 1 unit outside the bounds, which puts the content exactly in its place.
    Rectangle local{b.x - pad / k, b.y - pad / k, flatW_ / k, flatH_ / k};
    r.useFlattened(flat_);
    r.drawTexturePart(*flat_, src, local, world, alpha, 0xFFFFFF, true);
    return true;
}

void Sprite::render(Renderer& r, const Matrix& world, float alpha) {
    if (flattened_ && !clipRect_ && r.software()) {
        if (renderFlattened(r, world, alpha)) return;
    } else if (flat_) {
        // A sprite that no longer qualifies gives up its texture; a mere refusal by
        // renderFlattened keeps it for later.
        flat_.reset();
        flatVolatile_ = false;
    }
    if (!clipRect_) {
        renderChildren(r, world, alpha);
        return;
    }
    Rectangle clip = world.transformRect(*clipRect_);
    if (clip.isEmpty()) return;
    r.pushClip(clip);
    renderChildren(r, world, alpha);
    r.popClip();
}

// Grows acc by what the children cover once mapped by m. While has is false acc holds nothing
// meaningful, so the first rectangle replaces it instead of being united with it.
void Sprite::collectBounds(const Matrix& m, Rectangle& acc, bool& has) const {
    if (clipRect_) {
        // What shows is at most the clip.
        Rectangle inner;
        bool any = false;
        // The clip is in local coordinates, so the children are measured there and only the
        // clipped result is mapped by m.
        for (auto& c : children_) c->collectBounds(c->transformationMatrix(), inner, any);
        if (!any) return;
        Rectangle r = m.transformRect(inner.intersection(*clipRect_));
        acc = has ? acc.united(r) : r;
        has = true;
        return;
    }
    for (auto& c : children_) c->collectBounds(m * c->transformationMatrix(), acc, has);
}

void Sprite::dispose() {
    // Walks a copy, since disposing of a child may change the list.
    for (auto& c : std::vector<DisplayObjectPtr>(children_)) c->dispose();
    flat_.reset();
    flatVolatile_ = false;
    DisplayObject::dispose();
}

}  // namespace display
