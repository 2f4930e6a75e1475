// The container of the display tree. It owns its children (shared_ptr), keeps them in drawing order
// (the last is on top) and raises the tree events as children come and go. An optional clip
// rectangle in its own space limits what its children draw.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "display/DisplayObject.h"
#include "display/Texture.h"

namespace display {

class Sprite : public DisplayObject {
public:
    Sprite() = default;
    ~Sprite() override;

    // Adds on top. Returns the child (typed as given) so calls can be chained.
    template <class T>
    const std::shared_ptr<T>& addChild(const std::shared_ptr<T>& child) {
        addChildAt(child, numChildren());
        return child;
    }
    // index in [0, numChildren]; a child of this sprite is only moved. Throws std::out_of_range,
    // std::invalid_argument (null, itself, or one of its ancestors).
    void addChildAt(const DisplayObjectPtr& child, int index);
    // Nothing if `child` is not a child of this sprite.
    void removeChild(const DisplayObject* child, bool dispose = false);
    void removeChildAt(int index, bool dispose = false);
    // Children from beginIndex to endIndex inclusive (-1: the last).
    void removeChildren(int beginIndex = 0, int endIndex = -1, bool dispose = false);

    int numChildren() const { return static_cast<int>(children_.size()); }
    // Negative indexes count from the end; null when out of range.
    DisplayObjectPtr getChildAt(int index) const;
    DisplayObjectPtr getChildByName(std::string_view name) const;
    int getChildIndex(const DisplayObject* child) const;  // -1 when not a child
    void setChildIndex(const DisplayObject* child, int index);
    void swapChildren(const DisplayObject* a, const DisplayObject* b);
    void swapChildrenAt(int a, int b);
    // True for the sprite itself and any descendant.
    bool contains(const DisplayObject* obj) const;
    // Stable sort of the drawing order.
    void sortChildren(const std::function<bool(const DisplayObject&, const DisplayObject&)>& less);
    const std::vector<DisplayObjectPtr>& children() const { return children_; }

    const std::optional<Rectangle>& clipRect() const { return clipRect_; }
    void setClipRect(std::optional<Rectangle> r) {
        clipRect_ = r;
        contentChanged();
    }

    // Drawn as one picture (software renderer): the children are drawn into a texture of the
    // sprite's own, in its own space at the scale it is drawn at, kept until something in them
    // changes, and that texture is drawn like an image. A turned or stretched sprite of several
    // pictures (a card face) then costs one turned copy instead of one per picture, and a kept one
    // when it stands still. GPU renderers draw the children as they are.
    bool flattened() const { return flattened_; }
    void setFlattened(bool on);

    DisplayObject* hitTest(Point local) override;
    void render(Renderer& r, const Matrix& world, float alpha) override;
    void collectBounds(const Matrix& m, Rectangle& acc, bool& has) const override;
    bool isContainer() const override { return true; }
    bool tracksChanges() const override { return !flatVolatile_; }
    bool drawsChildrenInPlace() const override { return !flattened_; }
    void dispose() override;

protected:
    // Draws the children without this sprite's clip (for containers that draw them elsewhere).
    void renderChildren(Renderer& r, const Matrix& world, float alpha);

private:
    // Draws the kept picture, first drawing it again when the children changed; false when it
    // cannot (nothing to draw, no target).
    bool renderFlattened(Renderer& r, const Matrix& world, float alpha);

    std::vector<DisplayObjectPtr> children_;
    std::optional<Rectangle> clipRect_;
    bool flattened_ = false;
    bool flatVolatile_ = false;
    std::shared_ptr<TextureRoot> flat_;
    Rectangle flatBounds_;
    float flatScale_ = 0;
    int flatW_ = 0, flatH_ = 0;
};

using SpritePtr = std::shared_ptr<Sprite>;

}  // namespace display
