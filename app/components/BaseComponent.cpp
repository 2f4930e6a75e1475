/*
 * Carries the shared machinery of components: injected services, a tween registry, effects and
 * teardown. Effects such as fades and shines hand their tweens to addTween, which keeps them in
 * tweens_ until they complete, another registry claims the same target, or the component ends.
 * destroy takes the children and listeners away first and then runs the remaining tweens to their
 * end, while dispose and the destructor stop them where they are. The shake works apart from the
 * registry, on the frame event.
 */
#include "components/BaseComponent.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "controllers/AssetsController.h"
#include "controllers/LayoutController.h"
#include "controllers/LocaleController.h"
#include "controllers/SoundController.h"
#include "controllers/TooltipManager.h"
#include "controllers/UserInterfaceFactory.h"
#include "di/ServiceContainer.h"
#include "display/Filter.h"
#include "ui/Label.h"

namespace {

std::function<double()>& randomSource() {
    // One source serves all components, so replacing it changes the shake of each of them.
    static std::function<double()> source = [] {
        static std::mt19937_64 engine{std::random_device{}()};
        return std::uniform_real_distribution<double>(0.0, 1.0)(engine);
    };
    return source;
}

}  // namespace

BaseComponent::BaseComponent(std::optional<display::Rectangle> layoutRect) : _layoutRect(layoutRect) {}

BaseComponent::~BaseComponent() {
    // Nothing may call back into a component that is gone.
    for (const auto& a : tweens_) {
        a->offAll(this);
        a->kill();
    }
}

void BaseComponent::inject(di::Injector& in) {
    in.dispatcher(dispatcher);
    in.inject(audio);
    in.inject(locale);
    in.inject(layout);
    in.inject(uiFactory);
    in.inject(tooltipManager);
    in.inject(assets);
}

void BaseComponent::setRandomSource(std::function<double()> source) {
    if (source) randomSource() = std::move(source);
}

double BaseComponent::random() {
    return randomSource()();
}

// --- tweens -----------------------------------------------------------------------------------

bool BaseComponent::isRegistered(const tween::Animation* animation) const {
    return std::any_of(tweens_.begin(), tweens_.end(), [&](const auto& a) { return a.get() == animation; });
}

void BaseComponent::addTween(const tween::AnimationPtr& animation) {
    if (!animation) return;
    // Whoever registered a tween of the same target lets go of it (the tween keeps running), so
    // that one component does not complete another's animation of a shared object.
    std::vector<tween::AnimationPtr> same{animation};
    if (auto* tw = dynamic_cast<tween::Tween*>(animation.get()); tw && tw->target() && tw->manager()) {
        for (auto& t : tw->manager()->tweensOfKey(tw->key())) {
            if (t != animation) same.push_back(t);
        }
    }
    // The list includes the animation itself, so registering it a second time first drops the old
    // entry and its listeners instead of doubling them.
    for (auto& a : same) a->dispatchEventWith(REGISTRY_RELEASE);

    if (tweensClosed_) {
        animation->kill();
        return;
    }
    // Entries that are no longer active are cleared out here, so the registry does not grow with
    // finished tweens.
    std::erase_if(tweens_, [this](const tween::AnimationPtr& a) {
        if (a->active()) return false;
        a->offAll(this);
        return true;
    });
    // The listeners live on the animation, so capturing its shared pointer would make it own
    // itself. The raw pointer serves just for comparison in release.
    const tween::Animation* raw = animation.get();
    animation->on(
        tween::Animation::COMPLETE, [this, raw](di::Event&) { release(raw); }, this);
    animation->on(
        REGISTRY_RELEASE, [this, raw](di::Event&) { release(raw); }, this);
    tweens_.push_back(animation);
}

void BaseComponent::release(const tween::Animation* animation) {
    auto it =
        std::find_if(tweens_.begin(), tweens_.end(), [&](const auto& a) { return a.get() == animation; });
    if (it == tweens_.end()) return;
    // This may run inside the animation's own event, and the registry may hold the last reference;
    // the copy keeps it alive until offAll is done.
    tween::AnimationPtr keep = *it;
    tweens_.erase(it);
    keep->offAll(this);
}

// --- effects ----------------------------------------------------------------------------------

void BaseComponent::setAutoAlpha(double alpha, double duration) {
    addTween(tween::to(shared_from_this(), duration, {{"autoAlpha", alpha}}));
}

void BaseComponent::setEnabled(const display::DisplayObjectPtr& obj, bool enabled, double disabledAlpha,
                               double duration) {
    if (!obj) return;
    obj->setTouchable(enabled);
    addTween(tween::to(obj, duration, {{"autoAlpha", enabled ? 1.0 : disabledAlpha}}));
}

void BaseComponent::shake(const display::DisplayObjectPtr& obj, int shakeFrames, double shakeIntensity,
                          double shakeMod) {
    if (!obj || shakeFrames <= 0) return;
    shakeObj_ = obj;
    shakeStartX_ = obj->x();
    shakeStartY_ = obj->y();
    shakeFramesLeft_ = shakeFrames;
    shakeIntensity_ = shakeIntensity;
    shakeMod_ = shakeMod;
    on(display::Event::ENTER_FRAME, this, &BaseComponent::onShakeFrame);
}

void BaseComponent::onShakeFrame() {
    auto obj = shakeObj_.lock();
    if (!obj || shakeFramesLeft_ <= 0) {
        shakeFramesLeft_ = 0;
        off(display::Event::ENTER_FRAME, this, &BaseComponent::onShakeFrame);
        return;
    }
    // The offset lies between 0.5 and 1.5 times the intensity, from the start position and not the
    // last one. An intensity of 10 gives 5 to 15; with a shakeMod of 0.9 the next frame gives 4.5
    // to 13.5.
    obj->setX(static_cast<float>(shakeStartX_ + shakeIntensity_ * 0.5 + random() * shakeIntensity_));
    obj->setY(static_cast<float>(shakeStartY_ + shakeIntensity_ * 0.5 + random() * shakeIntensity_));
    --shakeFramesLeft_;
    shakeIntensity_ *= shakeMod_;
    if (shakeFramesLeft_ == 0) {
        // The last frame puts the object back exactly where the shake found it.
        obj->setPosition(shakeStartX_, shakeStartY_);
        off(display::Event::ENTER_FRAME, this, &BaseComponent::onShakeFrame);
    }
}

void BaseComponent::addSimpleShineEffect(const display::DisplayObjectPtr& obj, double duration,
                                         tween::Props props, tween::Vars vars) {
    if (!obj || obj->filter()) return;
    auto filter = std::make_shared<display::SimpleShineFilter>();
    obj->setFilter(filter);
    std::weak_ptr<display::DisplayObject> weakObj = obj;
    std::weak_ptr<display::SimpleShineFilter> weakFilter = filter;
    // takeOff needs the token of a listener that is added only later, so the token sits in a
    // shared cell that is filled in below.
    auto token = std::make_shared<di::ListenerToken>(0);
    auto takeOff = [weakObj, weakFilter, token] {
        auto o = weakObj.lock();
        auto f = weakFilter.lock();
        if (o && *token) o->off(display::Event::REMOVED_FROM_STAGE, *token);
        *token = 0;
        if (!f) return;
        // Only this effect's own filter is removed, not one set on the object in the meantime.
        if (o && o->filter() == f) o->setFilter(nullptr);
        f->dispose();
    };
    auto userComplete = std::move(vars.onComplete);
    vars.onComplete = [takeOff, userComplete] {
        if (userComplete) userComplete();
        takeOff();
    };
    auto tw = tween::to(filter, duration, std::move(props), std::move(vars));
    *token = obj->on(display::Event::REMOVED_FROM_STAGE, [takeOff, weakFilter](di::Event&) {
        // The tween is stopped before its filter is disposed of, so it does not go on writing to
        // it.
        if (auto f = weakFilter.lock()) tween::killTweensOf(f);
        takeOff();
    });
    addTween(tw);
}

void BaseComponent::addShineEffect(const display::DisplayObjectPtr& obj, double duration) {
    // The filter stays on after the sweep, so a second call on the same object does nothing until
    // someone removes it.
    if (!obj || obj->filter()) return;
    auto filter = std::make_shared<display::ShineFilter>();
    filter->intensity = 1.5f;
    filter->angleCorrection = 3.5f;
    filter->red = 1.0f;
    filter->green = 1.0f;
    filter->blue = 0.7f;
    filter->position = 0.0f;
    obj->setFilter(filter);
    addTween(tween::to(filter, duration, {{"position", -4.5}}, {.ease = tween::ease::cubicInOut}));
}

void BaseComponent::dispose() {
    // The list is moved out first, so a callback that reaches the registry during the loop cannot
    // disturb the iteration.
    std::vector<tween::AnimationPtr> tweens = std::move(tweens_);
    tweens_.clear();
    for (const auto& a : tweens) {
        a->offAll(this);
        a->kill();
    }
    _listenerMap.removeAllMappedEvents();
    shakeFramesLeft_ = 0;
    display::Sprite::dispose();
}

// --- destroy ----------------------------------------------------------------------------------

void BaseComponent::destroyComponentsIn(display::Sprite& container) {
    // A copy: destroying a child may change the list.
    const std::vector<display::DisplayObjectPtr> children = container.children();
    for (const auto& child : children) {
        // A component takes care of its own subtree in destroy, so the walk goes down only through
        // plain sprites.
        if (auto* component = dynamic_cast<BaseComponent*>(child.get())) {
            component->destroy();
        } else if (auto* sprite = dynamic_cast<display::Sprite*>(child.get())) {
            destroyComponentsIn(*sprite);
        }
    }
}

void BaseComponent::destroy() {
    // A completion callback that runs while the component is being destroyed may ask again.
    if (destroyed_ || destroying_) return;
    destroying_ = true;
    // Dropping listeners and tweens can release the last outside reference to the component. It
    // must be owned by a shared_ptr, or this call throws.
    auto keepAlive = shared_from_this();

    // Components are destroyed while still attached; removeChildren then takes the whole subtree
    // off. Completion callbacks further down therefore run with no children left in the list.
    destroyComponentsIn(*this);
    removeChildren(0, -1, true);
    removeEventListeners();
    shakeFramesLeft_ = 0;
    _listenerMap.removeAllMappedEvents();

    // Tweens registered by the callbacks that run here are killed at once.
    tweensClosed_ = true;
    std::vector<tween::AnimationPtr> tweens = std::move(tweens_);
    tweens_.clear();
    for (const auto& a : tweens) {
        a->offAll(this);
        // End values and callbacks are applied here, before destroyed_ is set, so destroyed()
        // still returns false inside those callbacks.
        a->complete();
        a->kill();
    }
    destroyed_ = true;
}

void BaseComponent::fitText(ui::Label& label) {
    // Below this a text is no longer read; it is the floor of the shrinking.
    constexpr float kSmallest = 6;
    for (int step = 0; step < 24 && !label.text().empty(); ++step) {
        const float size = label.format().size;
        float share = 1;
        if (label.wordWrap()) {
            const float h = label.textHeight();
            // Line breaks move as the size changes, so the height is not in proportion to it; the
            // size goes down in small steps and is measured again.
            if (h > label.boxHeight() && h > 0) share = 0.93f;
        } else if (const float w = label.textWidth(); w > label.boxWidth() && w > 0) {
            share = label.boxWidth() / w;
        }
        if (share >= 1 || size <= kSmallest) return;
        // A box of 300 and a text of 330 take size 30 to floor(27.27) = 27. The cap of 0.97 and
        // the rounding down make each step shrink the text even when it is barely too wide: 30
        // becomes 29.
        label.setFontSize(std::max(kSmallest, std::floor(size * std::min(share, 0.97f))));
    }
}
