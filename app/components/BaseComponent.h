// Base of every visual part of the app that is more than one picture or control: its services by
// injection, an optional reference rectangle for layout units, the lifecycle (construct, add,
// create, addEvents, destroy), a registry of its tweens and a book of the listeners it put on other
// objects (both emptied by destroy), and a few effects (enable with a fade, shake, two shines).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "components/ListenerMap.h"
#include "di/EventBus.h"
#include "display/Geom.h"
#include "display/Sprite.h"
#include "tween/Manager.h"

class SoundController;
class LocaleController;
class LayoutController;
class UserInterfaceFactory;
class TooltipManager;
class AssetsController;
namespace ui {
class Label;
}

class BaseComponent : public display::Sprite {
public:
    // Raised on a registered animation to make every registry that holds it let go of it.
    static constexpr const char* REGISTRY_RELEASE = "registryRelease";

    // No service exists yet: only fields are set. `layoutRect` is in stage units.
    explicit BaseComponent(std::optional<display::Rectangle> layoutRect = std::nullopt);
    ~BaseComponent() override;

    void inject(di::Injector& in) override;

    // Builds the children; called once by whoever added the component, after adding it.
    virtual void create() {}
    // Screens subscribe to application events here, right after create.
    virtual void addEvents() {}
    // Releases the children (components first, depth first), every listener and every tween:
    // registered tweens run to their end (end values, callbacks) and are stopped. Once only; the
    // owner removes the component from its parent.
    virtual void destroy();
    bool destroyed() const { return destroyed_; }
    // Released without destroy: registered tweens are stopped where they are (they hold their
    // targets, so the registry must not outlive the component's use).
    void dispose() override;
    // Destroys the components in `container`, also those inside plain sprites under it.
    static void destroyComponentsIn(display::Sprite& container);

    const display::Rectangle* layoutRect() const { return _layoutRect ? &*_layoutRect : nullptr; }

    // Registers a tween, timeline or delayed call so that destroy completes it. After destroy it
    // is killed at once.
    void addTween(const tween::AnimationPtr& animation);
    std::size_t registeredTweenCount() const { return tweens_.size(); }
    bool isRegistered(const tween::Animation* animation) const;

    // Fades the component itself (automatic alpha).
    void setAutoAlpha(double alpha, double duration = 0.2);
    // Touchable exactly when enabled, fading to alpha 1 or `disabledAlpha`; nothing for null.
    void setEnabled(const display::DisplayObjectPtr& obj, bool enabled, double disabledAlpha = 0.5,
                    double duration = 0.2);
    // Shakes `obj` right and down for `shakeFrames` frames, the intensity multiplied by `shakeMod`
    // each frame; one shake at a time (a new one replaces a running one).
    void shake(const display::DisplayObjectPtr& obj, int shakeFrames, double shakeIntensity, double shakeMod);
    bool isShaking() const { return shakeFramesLeft_ > 0; }

    // Listeners on other objects, removed by destroy.
    template <class D, class T, class F>
    void addMap(const std::shared_ptr<D>& target, const std::string& type, T* owner, F fn) {
        _listenerMap.addMap(target, type, owner, fn);
    }
    template <class D>
    di::ListenerToken addMap(const std::shared_ptr<D>& target, const std::string& type,
                             std::function<void(di::Event&)> fn) {
        return _listenerMap.addMap(target, type, std::move(fn));
    }
    const ListenerMap& listenerMap() const { return _listenerMap; }

    // Shrinks a label's text size until its text fits the label's box: one line within its
    // width, wrapped lines within its height. A text that fits keeps its size. Translations
    // differ in length; this keeps the longest of them inside the button or box drawn for it.
    static void fitText(ui::Label& label);

    // Random numbers in [0, 1) for the shake (tests may fix them).
    static void setRandomSource(std::function<double()> source);

    std::shared_ptr<di::EventBus> dispatcher;
    std::shared_ptr<SoundController> audio;
    std::shared_ptr<LocaleController> locale;
    std::shared_ptr<LayoutController> layout;
    std::shared_ptr<UserInterfaceFactory> uiFactory;
    std::shared_ptr<TooltipManager> tooltipManager;
    std::shared_ptr<AssetsController> assets;

protected:
    // Brightens `obj` with a simple shine filter tweened for `duration` by `props`/`vars`; the
    // filter goes when the tween completes or `obj` leaves the stage. Nothing if `obj` has a filter.
    void addSimpleShineEffect(const display::DisplayObjectPtr& obj, double duration, tween::Props props,
                              tween::Vars vars = {});
    // Sweeps a shine band across `obj` once; the filter stays. Nothing if `obj` has a filter.
    void addShineEffect(const display::DisplayObjectPtr& obj, double duration);

    static double random();

    std::optional<display::Rectangle> _layoutRect;
    ListenerMap _listenerMap;

private:
    void release(const tween::Animation* animation);
    void onShakeFrame();

    std::vector<tween::AnimationPtr> tweens_;
    bool tweensClosed_ = false;
    bool destroying_ = false;
    bool destroyed_ = false;

    std::weak_ptr<display::DisplayObject> shakeObj_;
    float shakeStartX_ = 0, shakeStartY_ = 0;
    int shakeFramesLeft_ = 0;
    double shakeIntensity_ = 0, shakeMod_ = 1;
};

using BaseComponentPtr = std::shared_ptr<BaseComponent>;
