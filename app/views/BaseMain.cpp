/*
 * Brings the application up from its root display object and takes it down again. start builds the
 * service container and hooks its services to the frame loop; a per-frame check waits until the
 * container is initialized, then shows the loading screen and starts the asset queue. When
 * progress reaches 1 the screen fades, is disposed of, and ASSETS_LOADED on the bus hands control
 * to the game. The steps depend on each other's results, so their order is fixed: layout, label
 * factory and bus are fetched only after initialization.
 */
#include "views/BaseMain.h"

#include <cmath>

#include "controllers/BaseGameController.h"
#include "controllers/CacheController.h"
#include "controllers/LayoutController.h"
#include "controllers/LocaleController.h"
#include "controllers/PurchaseController.h"
#include "controllers/SoundController.h"
#include "controllers/TimerController.h"
#include "controllers/UserInterfaceFactory.h"
#include "display/SliceImage.h"
#include "display/Stage.h"
#include "events/AppEvent.h"
#include "net/ServerClient.h"
#include "providers/ControllersProvider.h"
#include "providers/MediatorsProvider.h"
#include "providers/ModelsProvider.h"
#include "runtime/Log.h"
#include "tween/Manager.h"
#include "ui/Label.h"
#include "ui/ProgressBar.h"

namespace {
constexpr double kLogoHeight = 27.34;  // percent of the viewport height
constexpr double kBarWidth = 40;
constexpr double kBarGap = 5;
constexpr double kLabelGap = 3;
constexpr float kFillFirstRegion = 16, kFillSecondRegion = 32;
// Seconds. The fade ends at 1.0 + 0.3 = 1.3, before the hand-over at 1.5 disposes of the faded
// objects; a longer fade needs a later hand-over.
constexpr double kFadeDelay = 1.0, kFadeDuration = 0.3, kHandOver = 1.5, kBarTween = 0.2;
}  // namespace

BaseMain::BaseMain() = default;

BaseMain::~BaseMain() {
    // The hand-over call captures a bare this, so it must not outlive the object.
    tween::killDelayedCallsTo(this);
}

void BaseMain::shutdown() {
    tween::killDelayedCallsTo(this);
    // The frame-loop handles are given up first, before the services their steps work on are
    // released.
    initCheck_ = {};
    serverPoll_ = {};
    timerStep_ = {};
    cacheStep_ = {};
    soundStep_ = {};
    storeStep_ = {};
    // Windows and screens hold the services they were injected with, and the game controller
    // holds the layers they stand on: the tree goes first, then the services with the container.
    if (_serviceContainer && _serviceContainer->has("gameController"))
        _serviceContainer->get<BaseGameController>("gameController")->releaseScreens();
    removeChildren();
    // Moved to a local first, so _serviceContainer is already null while the services are being
    // destroyed.
    auto container = std::move(_serviceContainer);
    container.reset();
    _extraBeans.clear();
    dispatcher.reset();
    layout.reset();
    uiFactory.reset();
    locale.reset();
}

std::vector<std::string> BaseMain::eventPackages() const {
    std::vector<std::string> all{"events"};
    all.insert(all.end(), _extraEventPackages.begin(), _extraEventPackages.end());
    return all;
}

std::vector<std::string> BaseMain::viewPackages() const {
    std::vector<std::string> all{"views", "components"};
    all.insert(all.end(), _extraViewPackages.begin(), _extraViewPackages.end());
    return all;
}

// Must be called before start, which reads the list once while building the container. shutdown
// empties it, so a later start needs the entries added again.
void BaseMain::addExtraBeans(std::vector<di::ServiceEntry> extraBeans) {
    for (auto& e : extraBeans) _extraBeans.push_back(std::move(e));
}

// The loop is kept as a bare pointer and must outlive its use here. The root must already be owned
// by a shared pointer, because servicesList registers it as a service.
void BaseMain::start(display::AssetStorePtr assets, display::TexturePtr logoTexture,
                     display::TexturePtr loadingBg, runtime::FrameLoop& loop) {
    assets_ = std::move(assets);
    logoTexture_ = std::move(logoTexture);
    loadingBgTexture_ = std::move(loadingBg);
    loop_ = &loop;
    initServiceContainer();
}

std::vector<di::ServiceEntry> BaseMain::servicesList() {
    const display::Stage* st = stage();
    // Without a stage the controllers get a size of 0 by 0, so the root belongs on the stage
    // before start.
    double w = st ? st->stageWidth() : 0, h = st ? st->stageHeight() : 0;
    std::vector<di::ServiceEntry> all = ModelsProvider::services();
    for (auto& e : MediatorsProvider::services()) all.push_back(std::move(e));
    for (auto& e : ControllersProvider::services(w, h)) all.push_back(std::move(e));
    all.emplace_back(assets_);
    // The game controller puts its display layers on the root and switches its touches.
    all.emplace_back(std::static_pointer_cast<display::Sprite>(shared_from_this()), "displayRoot");
    // Copied, unlike the temporary lists above, because _extraBeans stays a member until shutdown.
    for (auto& e : _extraBeans) all.push_back(e);
    return all;
}

void BaseMain::initServiceContainer() {
    auto bus = std::make_shared<di::EventBus>();
    _serviceContainer =
        std::make_unique<di::ServiceContainer>(bus, this, display::Event::ADDED, display::Event::REMOVED);
    _serviceContainer->setSubtreeWalker(&display::DisplayObject::forEachInjectableInSubtree);
    _serviceContainer->configure(eventPackages(), viewPackages());
    _serviceContainer->build(servicesList());

    // The services exist only after build. Each returned handle is kept in a member so that
    // shutdown can give it up.
    timerStep_ = _serviceContainer->get<TimerController>()->attach(*loop_);
    cacheStep_ = _serviceContainer->get<CacheController>()->attach(*loop_);
    soundStep_ = _serviceContainer->get<SoundController>()->attach(*loop_);
    // The store answers on the frame loop, as the phone's store does on its main thread.
    if (_serviceContainer->has("purchaseController"))
        storeStep_ = _serviceContainer->get<PurchaseController>("purchaseController")->attach(*loop_);

    // The game-server client's socket is served once per frame, on this thread.
    if (_serviceContainer->has<net::ServerClient>()) {
        // Held weakly, so the poll step does not keep the client alive after the container has let
        // it go.
        std::weak_ptr<net::ServerClient> server = _serviceContainer->get<net::ServerClient>();
        serverPoll_ = loop_->add(
            runtime::FramePhase::PollNetwork,
            [server](double) {
                if (auto s = server.lock()) s->poll();
            },
            "server client");
    }

    // The container is polled from the next frame on; the first frame that finds it ready opens
    // the loading screen.
    std::uint64_t startFrame = loop_->frameCount();
    initCheck_ = loop_->add(
        runtime::FramePhase::EnterFrame,
        [this, startFrame](double dt) {
            // Skips the frame in which start ran: if that was frame 10, the first check happens in
            // frame 11.
            if (loop_->frameCount() == startFrame) return;
            checkInitialized(dt);
        },
        "root: container check");
}

void BaseMain::checkInitialized(double) {
    if (!_serviceContainer || !_serviceContainer->initialized()) return;
    // Ended before loading begins; otherwise every later frame would open another loading screen.
    initCheck_.reset();
    dispatcher = _serviceContainer->eventBus();
    layout = _serviceContainer->get<LayoutController>();
    uiFactory = _serviceContainer->get<UserInterfaceFactory>();
    locale = _serviceContainer->get<LocaleController>();
    loadAssets(assets_);
}

// Builds the screen from back to front and top to bottom: the bar is placed from the logo's bottom
// edge and the label from the bar's, so each must have its size before the next is positioned.
// Needs layout and uiFactory, which checkInitialized sets just before.
void BaseMain::loadAssets(display::AssetStorePtr assets) {
    loadingScreen_ = std::make_shared<display::Sprite>();
    loadingScreen_->setName("loadingScreen");

    bg_ = std::make_shared<display::Image>(loadingBgTexture_);
    bg_->setName("loadingBg");
    bg_->setWidth(static_cast<float>(layout->relWidth(100)));
    bg_->setHeight(static_cast<float>(layout->relHeight(100)));
    loadingScreen_->addChild(bg_);

    logo_ = std::make_shared<display::Image>(logoTexture_);
    logo_->setName("loadingLogo");
    layout->propHeightScale(*logo_, nullptr, kLogoHeight);
    layout->horizontalAlignCenter(*logo_);
    layout->verticalAlignMiddle(*logo_);
    loadingScreen_->addChild(logo_);

    bar_ = std::make_shared<ui::ProgressBar>();
    bar_->setName("loadingBar");
    auto barBg = std::make_shared<display::Image>(loadingBarBgTexture);
    layout->propWidthScale(*barBg, nullptr, kBarWidth);
    auto fill = std::make_shared<display::ThreeSliceImage>(loadingBarFillTexture, kFillFirstRegion,
                                                           kFillSecondRegion);
    // Read after the background has been scaled, so that the fill matches its final height.
    fill->setHeight(barBg->height());
    bar_->setBackgroundSkin(barBg);
    bar_->setFillSkin(fill);
    bar_->setMinimum(0);
    bar_->setMaximum(100);
    bar_->setValue(0);
    // Validated before it is centred and before its height places the label.
    bar_->validate();
    layout->horizontalAlignCenter(*bar_);
    bar_->setY(static_cast<float>(logo_->y() + logo_->height() + layout->relHeight(kBarGap)));
    loadingScreen_->addChild(bar_);

    label_ = uiFactory->getLabel("", 5, 20, 8);
    label_->setName("loadingLabel");
    layout->horizontalAlignCenter(*label_);
    label_->setY(static_cast<float>(bar_->y() + bar_->height() + layout->relHeight(kLabelGap)));
    loadingScreen_->addChild(label_);

    addChild(loadingScreen_);

    // Started last, since onProgress writes to the label and the bar.
    assets->loadQueue([this](double ratio) { onProgress(ratio); });
}

void BaseMain::onProgress(double ratio) {
    // Once the load has ended, a further report must neither schedule a second hand-over nor touch
    // the label, which disposeAssets resets.
    if (loadEnded_) return;
    progress_ = ratio;
    // Rounded to the nearest percent: 0.456 gives floor(46.1), shown as "46 %".
    label_->setText(std::to_string(static_cast<long long>(std::floor(ratio * 100 + 0.5))) + " %");
    tween::to(bar_, kBarTween, {tween::Prop("value", ratio * 100)});
    // Only exactly 1 ends the load; 0.999 already reads "100 %" but still waits.
    if (ratio != 1) return;

    loadEnded_ = true;
    tween::Vars fade;
    fade.delay = kFadeDelay;
    // The background is left out, so it covers the stage until the hand-over.
    for (const auto& obj : std::initializer_list<display::DisplayObjectPtr>{logo_, bar_, label_})
        tween::to(obj, kFadeDuration, {tween::Prop("autoAlpha", 0)}, fade);
    if (auto* st = stage()) st->dispatchResize();
    // Keyed to this object, so that shutdown and the destructor can cancel a hand-over still
    // waiting.
    tween::delayedCall(
        kHandOver,
        [this] {
            disposeAssets();
            startGame();
        },
        tween::CallKey(this, "handOver"));
}

// Takes the loading screen apart; a second call finds no screen and returns.
void BaseMain::disposeAssets() {
    if (!loadingScreen_) return;
    // Tweens are stopped first, so that none goes on changing an object that is being disposed of.
    for (const auto& obj : std::initializer_list<display::DisplayObjectPtr>{logo_, bar_, label_, bg_})
        if (obj) tween::killTweensOf(obj.get());
    loadingScreen_->removeFromParent(true);
    // The textures go after the screen that draws them. An unset one is skipped.
    for (const auto& tex : {logoTexture_, loadingBgTexture_, loadingBarBgTexture, loadingBarFillTexture})
        if (tex) tex->dispose();
    loadingScreen_.reset();
    bg_.reset();
    logo_.reset();
    bar_.reset();
    label_.reset();
}

void BaseMain::startGame() {
    // Raises the event at most once in this object's life, as nothing here clears the flag.
    if (assetsLoadedRaised_) return;
    assetsLoadedRaised_ = true;
    AppEvent e(AppEvent::ASSETS_LOADED);
    dispatcher->dispatchEvent(e);
}
