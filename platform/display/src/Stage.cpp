/*
 * Runs the root of the display tree: a frame first advances touches and assets, then sends the
 * frame event to the listeners found by walking the tree. Resizing stores the new size before
 * announcing it.
 */
#include "display/Stage.h"

#include "display/AssetStore.h"

namespace display {

Stage::Stage(float width, float height, std::uint32_t color)
    : w_(width), h_(height), color_(color & 0xFFFFFF), touch_(*this) {
    isStage_ = true;
}

Stage::~Stage() = default;

void Stage::setSize(float width, float height) {
    w_ = width;
    h_ = height;
    dispatchResize();
}

void Stage::dispatchResize() {
    ResizeEvent e(w_, h_);
    dispatchEvent(e);
}

namespace {

void collectFrameListeners(DisplayObject& o, std::vector<std::shared_ptr<DisplayObject>>& out) {
    if (o.hasEventListener(Event::ENTER_FRAME)) out.push_back(o.shared_from_this());
    if (!o.isContainer()) return;
    for (auto& c : static_cast<Sprite&>(o).children()) collectFrameListeners(*c, out);
}

}  // namespace

void Stage::advanceFrame(double dt) {
    touch_.advanceTime(dt);
    AssetStore::advanceAll();
    // Listeners are gathered before any runs, so they may change the tree freely. The list holds
    // shared pointers, which keep each object alive until the final clear.
    frameList_.clear();
    collectFrameListeners(*this, frameList_);
    EnterFrameEvent e(dt);
    for (auto& o : frameList_) {
        // An object taken off the stage by an earlier listener misses this frame.
        if (o->stage() == this) o->dispatchEvent(e);
    }
    frameList_.clear();
}

DisplayObject* Stage::hitTest(Point local) {
    if (!visible() || !touchable()) return nullptr;
    if (DisplayObject* hit = Sprite::hitTest(local)) return hit;
    // Points on no child still hit the stage, right and bottom edges excluded.
    return local.x >= 0 && local.y >= 0 && local.x < w_ && local.y < h_ ? this : nullptr;
}

}  // namespace display
