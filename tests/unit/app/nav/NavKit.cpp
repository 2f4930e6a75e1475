/*
 * Builds the whole application for a test, with a headless window, a server peer driven by the
 * same loop and the app's own service lists, and lets the test move it step by step. NavTest::app
 * makes a NavApp on first use; its constructor borrows the window and textures shared by all apps
 * of the same screen, creates the services and hands them to the container. Afterwards nothing
 * moves by itself: advance polls the network and runs animation frames, while pumpUntil only polls
 * until a condition holds. assetsLoaded and login feed in events directly, and sent and window
 * look at the outcome.
 */
#include "NavKit.h"

#include <filesystem>
#include <map>
#include <stdexcept>
#include <thread>

#include "Fixtures.h"
#include "controllers/AdvertiseController.h"
#include "controllers/AssetsController.h"
#include "controllers/LayoutController.h"
#include "controllers/LocalDataController.h"
#include "controllers/LocalNotificationController.h"
#include "controllers/LocaleController.h"
#include "controllers/ParticlesController.h"
#include "controllers/PurchaseController.h"
#include "controllers/SoundController.h"
#include "controllers/TextEffects.h"
#include "controllers/TimerController.h"
#include "controllers/TooltipManager.h"
#include "controllers/UserInterfaceFactory.h"
#include "display/AssetStore.h"
#include "display/Window.h"
#include "events/AppEvent.h"
#include "events/PurchaseEvent.h"
#include "models/AppModel.h"
#include "models/ChatModel.h"
#include "models/KingDeedModel.h"
#include "models/OnlineModel.h"
#include "net/ServerEvents.h"
#include "providers/ControllersProvider.h"
#include "providers/MediatorsProvider.h"
#include "providers/ModelsProvider.h"
#include "ui/FontRegistry.h"

namespace navtest {

std::string assetDir() {
    return KING_ASSET_DIR;
}

void CountingView::create() {
    ++creates;
    setName("countingView");
}

// These two files lie outside the textures folder loaded for every screen, so the view has assets
// of its own to wait for.
AtlasView::AtlasView() {
    _viewAssetIds = {assetDir() + "/dynamic/slot.xml", assetDir() + "/dynamic/slot.png"};
}

namespace {

// What is expensive to make and can be used by many apps: one window and one loaded texture store
// for each screen.
struct Shared {
    std::unique_ptr<display::Window> window;
    display::AssetStorePtr textures;
};

// Returns the shared parts of a screen, made on first request. The map is allocated and never
// freed, so no window or texture is destroyed during the program's static cleanup.
Shared& shared(const Screen& screen) {
    static auto* screens = new std::map<Screen, Shared*>;
    // A reference to the map's own slot, filled in at the very end. If loading throws, the slot
    // stays null and the next call tries again.
    Shared*& s = (*screens)[screen];
    if (!s) {
        auto* sh = new Shared;
        display::WindowOptions opts;
        opts.width = screen.width;
        opts.height = screen.height;
        opts.headless = true;
        opts.renderDriver = screen.renderDriver;
        opts.vsync = false;
        sh->window = std::make_unique<display::Window>(opts);
        // The font registry is one for the whole program. The lookup above has already inserted
        // the slot, so a size of 1 means the first screen.
        if (screens->size() == 1) ui::FontRegistry::instance().loadMapping(assetDir() + "/fonts/fonts.xml");
        sh->textures = std::make_shared<display::AssetStore>(1.0f);
        sh->textures->enqueue(assetDir() + "/textures");
        bool done = false;
        sh->textures->loadQueue([&done](double ratio) { done = ratio >= 1.0; });
        // Bounded, so a load that stops progressing ends in the exception below and not in an
        // endless loop.
        for (int i = 0; i < 10000 && !done; ++i) sh->textures->loadStep();
        if (!done) throw std::runtime_error("the packaged textures did not load");
        s = sh;
    }
    return *s;
}

// Every app made stays to the program's end: services, screens and windows hold each other.
std::vector<std::unique_ptr<NavApp>>& kept() {
    static auto* apps = new std::vector<std::unique_ptr<NavApp>>;
    return *apps;
}

}  // namespace

// The order matters: the window and root come first, then the objects a test wants to reach, the
// recording listeners, the container with its services, and finally the language, which needs the
// built container.
NavApp::NavApp(bool reachable, const Screen& screen) {
    Shared& sh = shared(screen);
    screenWindow = sh.window.get();
    root = std::make_shared<display::Sprite>();
    root->setName("root");
    sh.window->stage().addChild(root);

    bus = std::make_shared<di::EventBus>();
    server = std::make_shared<net::ServerClient>(false);
    // The loader supplies a valid configuration in both cases. With port 1 it is the connection
    // that fails, not the loading of the configuration.
    const std::uint16_t port = reachable ? peer.port() : 1;
    server->setLoader([port](const std::string&, std::string&) -> std::optional<std::string> {
        return apptest::configXml(port);
    });
    server->setLogSink([](std::string_view) {});
    game = std::make_shared<TestKing>();
    // A constant, so the game controller's random choices are the same in each run.
    game->setRandom([] { return 0.9; });
    model = std::make_shared<AppModel>("King", "https://apps.example/king/");
    online = std::make_shared<OnlineModel>();
    chat = std::make_shared<ChatModel>();
    assets = std::make_shared<AssetsController>();
    layout = std::make_shared<LayoutController>(screen.width, screen.height);
    analytics = std::make_shared<apptest::RecordingAnalytics>();

    // Registered before the container is built, so events sent while the services start are
    // recorded as well. Only the type is kept, in the order of dispatch.
    for (const char* type :
         {AppEvent::NAVIGATION_COMPLETE, AppEvent::NAVIGATE_FROM_VIEW, AppEvent::USER_UPDATED,
          AppEvent::INSUFFICIENT_FUNDS, PurchaseEvent::SHOW_PURCHASE_WINDOW}) {
        bus->on(type, [this](di::Event& e) { busEvents.push_back(e.type); });
    }

    container = std::make_unique<di::ServiceContainer>(bus, root.get(), display::Event::ADDED,
                                                       display::Event::REMOVED);
    container->setSubtreeWalker(&display::DisplayObject::forEachInjectableInSubtree);
    // The app's own lists, with the services that touch the machine (server, store, translations)
    // made for the test.
    std::vector<di::ServiceEntry> services;
    // The provider's own online and chat models are left out because the two made above take their
    // place; tests then reach the same objects as the services do.
    for (auto& e : ModelsProvider::services()) {
        if (!dynamic_cast<OnlineModel*>(e.object.get()) && !dynamic_cast<ChatModel*>(e.object.get()))
            services.push_back(std::move(e));
    }
    services.push_back(online);
    services.push_back(chat);
    for (auto& e : MediatorsProvider::services()) services.push_back(std::move(e));
    for (auto& e : ControllersProvider::services(screen.width, screen.height)) {
        auto* o = e.object.get();
        // Each type skipped here is added again below in its test form. Without the skip, the
        // container would receive two services of one type.
        if (dynamic_cast<net::ServerClient*>(o) || dynamic_cast<LocaleController*>(o) ||
            dynamic_cast<LocalDataController*>(o) || dynamic_cast<LayoutController*>(o) ||
            dynamic_cast<AssetsController*>(o))
            continue;
        services.push_back(std::move(e));
    }
    // These devices answered the Facebook prompt before: it would stand over every screen of
    // a guest's lobby here (the prompt has tests of its own).
    auto localData = std::make_shared<LocalDataController>(dir.path());
    // Stored before the container is built, so it is already there when the services start.
    localData->saveValue("SHOW_FB_PROMPT", "");
    // Entries with a string are registered under that name as well as their object; the others are
    // given by object alone.
    for (auto& e : std::vector<di::ServiceEntry>{
             sh.textures, assets, layout,
             std::make_shared<LocaleController>(std::filesystem::path(assetDir()) / "translations"),
             localData, server, model,
             di::ServiceEntry(analytics, "analytics"),
             di::ServiceEntry(apptest::shopWithoutWindows(), "purchaseController"),
             di::ServiceEntry(std::make_shared<AdvertiseController>(), "advertise"),
             di::ServiceEntry(std::make_shared<LocalNotificationController>(), "localNotif"),
             di::ServiceEntry(std::make_shared<apptest::TestFB>(), "fbController"),
             di::ServiceEntry(std::make_shared<KingDeedModel>(), "deedModel"),
             di::ServiceEntry(root, "displayRoot"), di::ServiceEntry(game, "gameController")})
        services.push_back(std::move(e));
    container->build(std::move(services));
    // The texts the tests compare are the English ones.
    container->get<LocaleController>()->setLocale(1);
}

// Runs animation time in fixed steps of 1/60 s, rounded up to whole frames: 0.15 s makes 9. The
// small tolerance keeps summed rounding errors from adding a tenth. Each frame handles network and
// assets before the tweens.
void NavApp::advance(double seconds) {
    for (double t = 0; t < seconds - 1e-9; t += 1.0 / 60) {
        server->poll();
        peer.poll();
        display::AssetStore::advanceAll();
        tweens.advance(1.0 / 60);
    }
}

// Checks the condition before the first poll, so one that already holds returns at once. The limit
// is 10 s of real time, after which the result is false. Tweens stand still meanwhile.
bool NavApp::pumpUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        server->poll();
        peer.poll();
        // Only to leave the machine to others while nothing has arrived; nothing is timed.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool NavApp::connected() {
    // Both sides are asked: the client may see itself connected before its login has reached the
    // peer.
    return pumpUntil([&] { return server->isConnected() && peer.count(net::MessageKind::Login) > 0; });
}

// Only announces the assets; the shared textures were loaded before the app was made.
void NavApp::assetsLoaded() {
    AppEvent e(AppEvent::ASSETS_LOADED);
    bus->dispatchEvent(e);
}

// Hands the reply to the client directly, without passing through the peer.
void NavApp::login(const net::ServerObject& reply) {
    apptest::loginWith(*server, reply);
}

// Counts what the peer has received since the app was made, so a second login gives 2. An empty
// command matches any; messages still under way are not included.
std::size_t NavApp::sent(net::MessageKind kind, const std::string& command) const {
    std::size_t n = 0;
    for (const auto& m : peer.received) n += m.kind == kind && (command.empty() || m.command == command);
    return n;
}

// Sends a request with a unique name and waits for it to arrive. Messages on one connection keep
// their order, so everything sent earlier has arrived too, which makes a count of zero meaningful.
// Needs an open connection.
void NavApp::flush() {
    static int n = 0;
    const std::string mark = "MARK_" + std::to_string(++n);
    server->send(net::ExtensionRequest{mark, {}, nullptr});
    ASSERT_TRUE(pumpUntil([&] { return sent(net::MessageKind::ZoneRequest, mark) > 0; }));
}

// Gives the first open window of that name, or null. The pointer is not owning: once the window
// has closed, it may dangle unless the caller holds a shared pointer.
BaseWindow* NavApp::window(const std::string& name) const {
    for (const auto& w : game->windows())
        if (w->name() == name) return w.get();
    return nullptr;
}

// The argument counts on the first call of a test; later calls return the same app whatever they
// pass.
NavApp& NavTest::app(bool reachable) {
    if (!app_) {
        kept().push_back(std::make_unique<NavApp>(reachable));
        app_ = kept().back().get();
    }
    return *app_;
}

void NavTest::TearDown() {
    if (!app_) return;
    // Off the stage, and its tweens no longer the current ones.
    app_->root->removeFromParent();
}

}  // namespace navtest
