/*
 * Shows a data collection as scrolling rows and recycles row renderers, so that only the rows in
 * view need one. Each render runs validate(), which measures one item, derives the scroll limits,
 * binds and places rows, then updates the scroll bar. Touches, the bar and tweens all change the
 * position through setPositions(), which moves the content at once and leaves row binding to the
 * next pass. A data change raises generation_, and rows bound under an older number are bound
 * again in that pass. The flags dragging_ and animating_ hold off clamping, so that the list can
 * travel past its ends.
 */
#include "ui/List.h"

#include <algorithm>
#include <cmath>

#include "Log.h"
#include "display/Stage.h"
#include "tween/Manager.h"

namespace ui {

namespace {

// Out-of-range lookups return a reference, so they need an object that outlives the call.
const std::any kNoItem;
constexpr const char* kH = "horizontalScrollPosition";
constexpr const char* kV = "verticalScrollPosition";
// Throws slow down exponentially at this rate (1/s); an expo-out tween of 6.93 / rate seconds
// follows that curve to within a tenth of a percent.
constexpr double kThrowDecay = 2.5;
// This comes to 2.772 seconds.
constexpr double kThrowDuration = 6.93 / kThrowDecay;
constexpr float kMinThrowSpeed = 60;  // pixels per second
constexpr double kVelocityWindow = 0.1;

}  // namespace

// ---- ListCollection

const std::any& ListCollection::getItemAt(int index) const {
    if (index < 0 || index >= length()) return kNoItem;
    return items_[static_cast<std::size_t>(index)];
}

void ListCollection::addItem(std::any item) {
    items_.push_back(std::move(item));
    dispatchEventWith(Event::CHANGE);
}

// An index outside the collection is clamped rather than refused: with 3 items, 9 appends and -2
// inserts at the front.
void ListCollection::addItemAt(std::any item, int index) {
    index = std::clamp(index, 0, length());
    items_.insert(items_.begin() + index, std::move(item));
    dispatchEventWith(Event::CHANGE);
}

void ListCollection::removeItemAt(int index) {
    if (index < 0 || index >= length()) return;
    items_.erase(items_.begin() + index);
    dispatchEventWith(Event::CHANGE);
}

// Sends the index with UPDATE_ITEM instead of a CHANGE, so a list rebinds just that row, and only
// if it is showing.
void ListCollection::setItemAt(std::any item, int index) {
    if (index < 0 || index >= length()) return;
    items_[static_cast<std::size_t>(index)] = std::move(item);
    dispatchEventWith(UPDATE_ITEM, false, index);
}

void ListCollection::setItems(std::vector<std::any> items) {
    items_ = std::move(items);
    dispatchEventWith(Event::CHANGE);
}

void ListCollection::updateItemAt(int index) {
    if (index >= 0 && index < length()) dispatchEventWith(UPDATE_ITEM, false, index);
}

void ListCollection::updateAll() {
    dispatchEventWith(UPDATE_ALL);
}

// ---- List

List::List() : layout_(std::make_shared<VerticalLayout>()) {
    viewport_ = std::make_shared<display::Sprite>();
    content_ = std::make_shared<display::Sprite>();
    viewport_->addChild(content_);
    addChild(viewport_);
    on(display::Event::TOUCH, this, &List::onTouch);
}

List::~List() {
    unwatchData();
}

// The handlers capture a raw this, so they must be removed before the list goes away. The last
// argument marks them as this list's own, which lets unwatchData() drop them in one call.
void List::watchData() {
    if (!data_) return;
    dataTokens_[0] = data_->on(
        Event::CHANGE, [this](di::Event& e) { onDataChange(e); }, this);
    dataTokens_[1] = data_->on(
        ListCollection::UPDATE_ITEM, [this](di::Event& e) { onDataChange(e); }, this);
    dataTokens_[2] = data_->on(
        ListCollection::UPDATE_ALL, [this](di::Event& e) { onDataChange(e); }, this);
}

void List::unwatchData() {
    if (data_) data_->offAll(this);
}

// unwatchData() acts on data_, so it has to run before the pointer is replaced. A measured item
// size is dropped because the new data may measure differently; an explicit one stays. The scroll
// position is kept here and clamped in the next updateRange().
void List::setDataProvider(ListCollectionPtr data) {
    if (data == data_) return;
    unwatchData();
    data_ = std::move(data);
    watchData();
    ++generation_;
    if (!itemExplicit_) item_ = {};
}

// CHANGE only marks the rows as stale and leaves the rebinding to the next layout pass, so many
// additions in a row cost one rebind. The two update events rebind visible rows immediately.
void List::onDataChange(di::Event& e) {
    if (e.type == Event::CHANGE) {
        ++generation_;
    } else if (e.type == ListCollection::UPDATE_ITEM) {
        if (const int* index = e.dataAs<int>())
            if (auto r = rendererForIndex(*index)) assign(*r, *index);
    } else {
        redrawRenderers();
    }
}

void List::setItemRendererFactory(std::function<ListItemRendererPtr()> factory) {
    factory_ = std::move(factory);
    // Rows of the old factory go; the new one makes its own.
    for (auto& r : renderers_) r->removeFromParent(true);
    renderers_.clear();
    active_ = {};
    if (!itemExplicit_) item_ = {};
}

// A null layout is ignored, so the layout set by the constructor stays and the passes below can
// use layout_ without a check.
void List::setLayout(LayoutPtr layout) {
    if (layout) layout_ = std::move(layout);
}

// Both sides must be positive and finite to count as explicit. Other values clear the size, and
// the next pass measures a row again.
void List::setTypicalItemSize(float width, float height) {
    itemExplicit_ = width > 0 && height > 0 && std::isfinite(width) && std::isfinite(height);
    item_ = itemExplicit_ ? Size{width, height} : Size{};
}

void List::setSize(float width, float height) {
    w_ = std::isfinite(width) && width > 0 ? width : 0;
    h_ = std::isfinite(height) && height > 0 ? height : 0;
}

// Takes a width as seen after scaling and stores the unscaled one: 200 at scaleX 0.5 stores 400.
void List::setWidth(float w) {
    setSize(scaleX() != 0 ? w / std::fabs(scaleX()) : w, h_);
}
void List::setHeight(float h) {
    setSize(w_, scaleY() != 0 ? h / std::fabs(scaleY()) : h);
}

// Only a Fixed bar takes room from the rows. In the other modes the rows keep the full width.
Size List::viewSize() const {
    Size v{w_, h_};
    if (vBar_ && barMode_ == ScrollBarDisplayMode::Fixed) v.width = std::max(0.0f, w_ - vBar_->thickness());
    return v;
}

bool List::canScrollH() const {
    return hPolicy_ == ScrollPolicy::On || (hPolicy_ == ScrollPolicy::Auto && maxH_ > 0);
}
bool List::canScrollV() const {
    return vPolicy_ == ScrollPolicy::On || (vPolicy_ == ScrollPolicy::Auto && maxV_ > 0);
}

// An empty factory removes the current bar and leaves the list without one. The bar's CHANGE event
// drives the list, and any running tween is stopped first so it does not pull the position back.
void List::setVerticalScrollBarFactory(ScrollBarFactory f) {
    vBarFactory_ = std::move(f);
    if (vBar_) vBar_->removeFromParent(true);
    vBar_.reset();
    if (!vBarFactory_) return;
    vBar_ = vBarFactory_();
    if (!vBar_) return;
    addChild(vBar_);
    vBar_->on(
        Event::CHANGE,
        [this](di::Event&) {
            if (updatingBar_) return;
            killAnimation();
            setVerticalScrollPosition(static_cast<float>(vBar_->value()));
        },
        this);
    updateBar();
}

void List::setScrollBarDisplayMode(ScrollBarDisplayMode m) {
    barMode_ = m;
    updateBar();
}

// The bar can send CHANGE while it is being updated. updatingBar_ makes the listener ignore that;
// otherwise each step of a scroll tween would reach killAnimation() and stop itself. The value is
// clamped because vPos_ may lie past an end during a drag or a spring back.
void List::updateBar() {
    if (!vBar_) return;
    updatingBar_ = true;
    vBar_->setVisible(barMode_ != ScrollBarDisplayMode::None);
    vBar_->setPosition(w_ - vBar_->thickness(), 0);
    vBar_->setSize(vBar_->thickness(), h_);
    vBar_->setRange(0, maxV_, viewSize().height);
    vBar_->setValue(std::clamp(vPos_, 0.0f, maxV_));
    updatingBar_ = false;
}

ListItemRendererPtr List::makeRenderer() {
    ListItemRendererPtr r = factory_ ? factory_() : nullptr;
    if (!r) {
        logLine("list: the item renderer factory made no renderer");
        return nullptr;
    }
    r->owner_ = this;
    r->setVisible(false);
    // Added before it builds itself: the container injects it inside this call.
    content_->addChild(r);
    renderers_.push_back(r);
    return r;
}

// The index, data and generation are stored before initialize() and commitData() run, so both can
// read them. initialize() runs once in a renderer's life, commitData() on every binding. The
// stored generation is what layoutRows() compares to find stale rows.
void List::assign(ListItemRenderer& r, int index) {
    r.index_ = index;
    r.data_ = data_ ? data_->getItemAt(index) : std::any{};
    r.generation_ = generation_;
    if (!r.initialized_) {
        r.initialized_ = true;
        r.initialize();
    }
    r.setVisible(true);
    r.commitData();
}

// Takes the size of item 0 as the size of every row and keeps it until the data provider, the
// factory or the explicit size is changed. A result with a zero side does not count, so the next
// pass tries again. Preference goes to the row already showing item 0, then a free row, then the
// first row, then a new one. A borrowed row is left bound to item 0, and layoutRows() then keeps
// it there or rebinds it.
void List::measureItem() {
    if (itemExplicit_ || (item_.width > 0 && item_.height > 0)) return;
    if (!data_ || data_->length() == 0 || !factory_ || !stage()) return;
    ListItemRendererPtr r = rendererForIndex(0);
    if (!r) {
        for (auto& c : renderers_)
            if (c->index_ < 0) {
                r = c;
                break;
            }
    }
    // Measuring borrows a row that exists rather than making one more.
    if (!r && !renderers_.empty()) r = renderers_.front();
    if (!r) r = makeRenderer();
    if (!r) return;
    if (r->index_ != 0 || r->generation_ != generation_) assign(*r, 0);
    float sx = std::fabs(r->scaleX()), sy = std::fabs(r->scaleY());
    item_ = {r->width() / (sx > 0 ? sx : 1) * sx, r->height() / (sy > 0 ? sy : 1) * sy};
}

// Content 1000 high in a view of 400 gives maxV_ 600. If items go and the content shrinks to 700,
// maxV_ becomes 300 and a position of 500 is pulled back to 300.
void List::updateRange() {
    Size view = viewSize();
    int count = data_ ? data_->length() : 0;
    Size content =
        count > 0 && item_.width > 0 && item_.height > 0 ? layout_->contentSize(count, item_, view) : Size{};
    maxH_ = std::max(0.0f, content.width - view.width);
    maxV_ = std::max(0.0f, content.height - view.height);
    // Clamping during a drag or tween would cancel the overshoot, so those paths bring the list
    // back themselves.
    if (!dragging_ && !animating_)
        setPositions(std::clamp(hPos_, 0.0f, maxH_), std::clamp(vPos_, 0.0f, maxV_));
}

void List::layoutRows() {
    Size view = viewSize();
    viewport_->setClipRect(display::Rectangle{0, 0, view.width, view.height});
    content_->setPosition(-hPos_, -vPos_);
    if (!stage() || !factory_) return;
    int count = data_ ? data_->length() : 0;
    IndexRange range;
    if (count > 0 && item_.width > 0 && item_.height > 0)
        range = layout_->visibleRange(count, item_, view, hPos_, vPos_);
    else if (count > 0)
        range = {0, 0};
    active_ = range;

    // Rows still in range keep their item; the others are free for the rows that came into view.
    std::vector<ListItemRenderer*> slots(static_cast<std::size_t>(range.count()), nullptr);
    std::vector<ListItemRenderer*> spare;
    for (auto& r : renderers_) {
        // A second row bound to an index that is already taken goes to the spares, so each slot
        // holds one row.
        if (r->index_ >= range.first && r->index_ <= range.last && r->visible() &&
            !slots[r->index_ - range.first])
            slots[r->index_ - range.first] = r.get();
        else
            spare.push_back(r.get());
    }
    for (int i = range.first; i <= range.last; ++i) {
        ListItemRenderer*& slot = slots[static_cast<std::size_t>(i - range.first)];
        if (!slot) {
            if (!spare.empty()) {
                slot = spare.back();
                spare.pop_back();
            } else if (auto made = makeRenderer()) {
                // Raw pointers in slots and spare stay valid when makeRenderer() grows renderers_,
                // because the vector holds shared pointers and the rows themselves do not move.
                slot = made.get();
            } else {
                continue;
            }
            assign(*slot, i);
        } else if (slot->generation_ != generation_) {
            assign(*slot, i);
        }
        display::Point p = layout_->itemPosition(i, item_, view);
        slot->setPosition(p.x, p.y);
    }
    // Leftover rows are kept for reuse, not destroyed. Index -1 marks them free for measureItem(),
    // and resetting the data stops a hidden row from holding on to its item.
    for (ListItemRenderer* r : spare) {
        r->setVisible(false);
        r->index_ = -1;
        r->data_.reset();
    }
}

// The order matters: the limits need the item size, the visible range needs the clamped position,
// and the bar needs the new limits.
void List::validate() {
    measureItem();
    updateRange();
    layoutRows();
    updateBar();
}

// The explicit box counts in full, so an empty or half-filled list still reports its set size.
void List::collectBounds(const display::Matrix& m, display::Rectangle& acc, bool& has) const {
    Sprite::collectBounds(m, acc, has);
    if (w_ <= 0 && h_ <= 0) return;
    const display::Rectangle box = m.transformRect({0, 0, w_, h_});
    acc = has ? acc.united(box) : box;
    has = true;
}

void List::redrawRenderers() {
    for (auto& r : renderers_)
        if (r->index_ >= 0 && r->visible()) assign(*r, r->index_);
}

std::vector<ListItemRendererPtr> List::activeRenderers() const {
    std::vector<ListItemRendererPtr> out;
    for (auto& r : renderers_)
        if (r->index_ >= 0 && r->visible()) out.push_back(r);
    // Recycling leaves renderers_ in no useful order, so the copy is sorted by item index.
    std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a->index_ < b->index_; });
    return out;
}

ListItemRendererPtr List::rendererForIndex(int index) const {
    for (auto& r : renderers_)
        if (r->index_ == index && index >= 0 && r->visible()) return r;
    return nullptr;
}

// ---- scrolling

void List::setPositions(float h, float v) {
    if (!std::isfinite(h) || !std::isfinite(v)) return;
    if (h == hPos_ && v == vPos_) return;
    hPos_ = h;
    vPos_ = v;
    content_->setPosition(-hPos_, -vPos_);
    updateBar();
    dispatchEventWith(Event::SCROLL);
}

void List::setHorizontalScrollPosition(float p) {
    setPositions(p, vPos_);
}
void List::setVerticalScrollPosition(float p) {
    setPositions(hPos_, p);
}

// The scrolling_ flag pairs the events: one SCROLL_START, however many moves or chained tweens
// follow, until endScroll() sends one SCROLL_COMPLETE.
void List::beginScroll() {
    if (scrolling_) return;
    scrolling_ = true;
    dispatchEventWith(Event::SCROLL_START);
}

void List::endScroll() {
    if (!scrolling_) return;
    scrolling_ = false;
    dispatchEventWith(Event::SCROLL_COMPLETE);
}

// Stops only the two scroll properties, so other tweens on the list keep running. It does not call
// endScroll(), so the caller decides whether the scroll goes on, as when a finger catches a moving
// list.
void List::killAnimation() {
    if (!animating_) return;
    animating_ = false;
    tween::Manager::current().killTweensOf(static_cast<const DisplayObject*>(this), {kH, kV});
}

// Tweens both positions by name through tweenGet() and tweenSet(). With no duration, or when no
// shared pointer owns the list, it jumps instead, clamps the result and still sends the start and
// complete events.
void List::startAnimation(float h, float v, double duration, tween::Ease ease) {
    killAnimation();
    std::shared_ptr<DisplayObject> self = weak_from_this().lock();
    if (duration <= 0 || !self) {
        beginScroll();
        setPositions(h, v);
        if (hPos_ < 0 || hPos_ > maxH_ || vPos_ < 0 || vPos_ > maxV_)
            setPositions(std::clamp(hPos_, 0.0f, maxH_), std::clamp(vPos_, 0.0f, maxV_));
        endScroll();
        return;
    }
    animating_ = true;
    beginScroll();
    tween::Vars vars;
    vars.ease = ease;
    // animating_ is cleared first, so that snapBack() can start a fresh tween. A throw that ended
    // past an edge springs back here, and SCROLL_COMPLETE waits until that second tween is done.
    vars.onComplete = [this] {
        animating_ = false;
        if (hPos_ < 0 || hPos_ > maxH_ || vPos_ < 0 || vPos_ > maxV_)
            snapBack();
        else
            endScroll();
    };
    tween::Manager::current().to(self, duration, {{kH, h}, {kV, v}}, std::move(vars));
}

void List::snapBack() {
    float h = std::clamp(hPos_, 0.0f, maxH_), v = std::clamp(vPos_, 0.0f, maxV_);
    if (h == hPos_ && v == vPos_) {
        endScroll();
        return;
    }
    startAnimation(h, v, snapDuration_, tween::ease::quartOut);
}

// Forgets the current finger, so its further moves cannot fight the tween; dragging needs a new
// touch.
void List::scrollToPosition(float horizontal, float vertical, double duration) {
    if (!std::isfinite(horizontal) || !std::isfinite(vertical)) return;
    touchId_ = -1;
    dragging_ = false;
    startAnimation(horizontal, vertical, duration, tween::ease::cubicOut);
}

// Validates first, since the item size and limits may be stale after a data change. The padding is
// subtracted so that the first item scrolls to 0 rather than to the padding's width.
void List::scrollToDisplayIndex(int index, double duration) {
    validate();
    int count = data_ ? data_->length() : 0;
    if (count == 0) return;
    display::Point p = layout_->itemPosition(std::clamp(index, 0, count - 1), item_, viewSize());
    p.x -= layout_->padding.left;
    p.y -= layout_->padding.top;
    scrollToPosition(std::clamp(p.x, 0.0f, maxH_), std::clamp(p.y, 0.0f, maxV_), duration);
}

void List::stopScrolling() {
    killAnimation();
    touchId_ = -1;
    dragging_ = false;
    setPositions(std::clamp(hPos_, 0.0f, maxH_), std::clamp(vPos_, 0.0f, maxV_));
    endScroll();
}

// With elasticity_ 0.5 and max 300, a raw position of 340 becomes 320 and -40 becomes -20.
float List::elasticPosition(float p, float max) const {
    if (p >= 0 && p <= max) return p;
    if (!elastic_) return std::clamp(p, 0.0f, max);
    return p < 0 ? p * elasticity_ : max + (p - max) * elasticity_;
}

// Follows one finger at a time, from BEGAN to ENDED. The press alone scrolls nothing; a drag
// begins once the finger has moved minDrag_ along an axis that can scroll. On release the list
// springs back, stops, or is thrown with the speed of the last samples.
void List::onTouch(di::Event& e) {
    auto* te = dynamic_cast<display::TouchEvent*>(&e);
    if (!te) return;
    if (touchId_ < 0) {
        const display::Touch* t = te->getTouch(*this, display::TouchPhase::BEGAN);
        if (!t) return;
        touchId_ = t->id;
        touchStart_ = t->getLocation(*this);
        // A touch catches a moving list where it is.
        if (animating_) {
            killAnimation();
            // Counts as a drag at once, without the threshold, so a release without movement still
            // reaches the code that settles the list and ends the scroll.
            dragging_ = true;
        }
        startH_ = hPos_;
        startV_ = vPos_;
        samples_.clear();
        samples_.push_back({t->timestamp, hPos_, vPos_});
        return;
    }
    const display::Touch* t = nullptr;
    for (const display::Touch& c : te->touches)
        if (c.id == touchId_) t = &c;
    if (!t) return;
    if (t->phase == display::TouchPhase::MOVED) {
        display::Point p = t->getLocation(*this);
        float dx = canScrollH() ? touchStart_.x - p.x : 0, dy = canScrollV() ? touchStart_.y - p.y : 0;
        if (!dragging_ && std::hypot(dx, dy) < minDrag_) return;
        if (!dragging_) {
            dragging_ = true;
            // The drag starts from here, so the list does not jump by the threshold.
            touchStart_ = p;
            startH_ = hPos_;
            startV_ = vPos_;
            dx = dy = 0;
        }
        beginScroll();
        // Positions are unbounded while dragging past an end; the elastic share applies to the overshoot.
        float rawH = startH_ + dx, rawV = startV_ + dy;
        setPositions(elasticPosition(rawH, maxH_), elasticPosition(rawV, maxV_));
        samples_.push_back({t->timestamp, hPos_, vPos_});
        // Old samples are dropped so that the speed reflects the end of the gesture, but two are
        // kept because a speed needs a pair.
        while (samples_.size() > 2 && t->timestamp - samples_.front().time > kVelocityWindow)
            samples_.erase(samples_.begin());
    } else if (t->phase == display::TouchPhase::ENDED) {
        touchId_ = -1;
        if (!dragging_) return;
        dragging_ = false;
        if (hPos_ < 0 || hPos_ > maxH_ || vPos_ < 0 || vPos_ > maxV_) {
            snapBack();
            return;
        }
        float vh = 0, vv = 0;
        if (samples_.size() >= 2) {
            const Sample& a = samples_.front();
            const Sample& b = samples_.back();
            double dt = b.time - a.time;
            // A finger that rested longer than the window before lifting gives no throw, and the
            // lower bound on dt avoids dividing by almost zero. Moving from 100 to 140 in 0.08
            // seconds gives 500 pixels per second.
            if (dt > 1e-6 && t->timestamp - b.time <= kVelocityWindow) {
                vh = static_cast<float>((b.x - a.x) / dt);
                vv = static_cast<float>((b.y - a.y) / dt);
            }
        }
        if (std::fabs(vh) < kMinThrowSpeed) vh = 0;
        if (std::fabs(vv) < kMinThrowSpeed) vv = 0;
        if (vh == 0 && vv == 0) {
            endScroll();
            return;
        }
        // Exponential decay covers speed divided by rate in total, so 500 pixels per second
        // travels 200 pixels.
        float th = hPos_ + static_cast<float>(vh / kThrowDecay),
              tv = vPos_ + static_cast<float>(vv / kThrowDecay);
        Size view = viewSize();
        // A throw past an end runs a short way beyond it (at most a tenth of the view), then springs back.
        auto limit = [&](float target, float max, float viewLen) {
            if (!elastic_) return std::clamp(target, 0.0f, max);
            float room = viewLen * 0.1f;
            if (target < 0) return -std::min(-target * elasticity_, room);
            if (target > max) return max + std::min((target - max) * elasticity_, room);
            return target;
        };
        float lh = limit(th, maxH_, view.width), lv = limit(tv, maxV_, view.height);
        bool overshoot = lh != th || lv != tv;
        startAnimation(lh, lv, overshoot ? snapDuration_ : kThrowDuration,
                       overshoot ? tween::ease::quartOut : tween::ease::expoOut);
    }
}

// The whole box answers touches, so a drag can also start in a gap between rows or below the last
// one.
display::DisplayObject* List::hitTest(display::Point local) {
    if (!visible() || !touchable()) return nullptr;
    if (local.x < 0 || local.y < 0 || local.x >= w_ || local.y >= h_) return nullptr;
    if (DisplayObject* hit = Sprite::hitTest(local)) return hit;
    return this;
}

void List::render(display::Renderer& r, const display::Matrix& world, float alpha) {
    validate();
    Sprite::render(r, world, alpha);
}

// The tween and the data handlers both point back to this list, so they are stopped before the
// children are disposed.
void List::dispose() {
    killAnimation();
    unwatchData();
    Sprite::dispose();
    renderers_.clear();
}

bool List::tweenGet(std::string_view p, double& out) const {
    if (p == kH) {
        out = hPos_;
        return true;
    }
    if (p == kV) {
        out = vPos_;
        return true;
    }
    return Sprite::tweenGet(p, out);
}

bool List::tweenSet(std::string_view p, double v) {
    if (p == kH) {
        setPositions(static_cast<float>(v), vPos_);
        return true;
    }
    if (p == kV) {
        setPositions(hPos_, static_cast<float>(v));
        return true;
    }
    return Sprite::tweenSet(p, v);
}

}  // namespace ui
