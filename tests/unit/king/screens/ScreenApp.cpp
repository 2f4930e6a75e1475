/*
 * Runs whole apps against a local test peer, one for each pair of shape and language, and keeps
 * them for later tests. app() finds or builds one and makes its window, tween clock and root the
 * active ones, so a test should go through it before using an app. startInLobby comes first, then
 * joinTable, then reply with snapshots of the table. Connecting and login requests pass through
 * the peer, while login replies, room joins and table messages are handed to the client directly.
 */
#include "ScreenApp.h"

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
#include "controllers/PurchaseController.h"
#include "display/AssetStore.h"
#include "events/AppEvent.h"
#include "king/models/KingModel.h"
#include "king/views/KingView.h"
#include "models/AppModel.h"
#include "models/KingDeedModel.h"
#include "models/ShortPlayer.h"
#include "net/ServerEvents.h"
#include "providers/ControllersProvider.h"
#include "providers/MediatorsProvider.h"
#include "providers/ModelsProvider.h"
#include "ui/FontRegistry.h"

namespace screentest {

namespace {

// The textures are kept beside the window because they were made for its renderer and cannot serve
// a window of another shape.
struct ShapeWindow {
    std::unique_ptr<display::Window> window;
    display::AssetStorePtr textures;
};

// Windows are found by the shape's name, so two shapes must not share one. Apps in different
// languages but of the same shape get the same window and textures. The renderer is made current
// on every call, not only for a new window, since another shape may have been used in between.
ShapeWindow& windowFor(const Shape& shape) {
    static auto* windows = new std::map<std::string, ShapeWindow>;
    auto [it, fresh] = windows->try_emplace(shape.name);
    ShapeWindow& w = it->second;
    if (fresh) {
        display::WindowOptions opts;
        opts.width = shape.width;
        opts.height = shape.height;
        opts.headless = true;
        w.window = std::make_unique<display::Window>(opts);
        ui::FontRegistry::instance().loadMapping(std::string(KING_ASSET_DIR) + "/fonts/fonts.xml");
        w.textures = std::make_shared<display::AssetStore>(1.0f);
        w.textures->enqueue(std::string(KING_ASSET_DIR) + "/textures");
        bool done = false;
        w.textures->loadQueue([&done](double ratio) { done = ratio >= 1.0; });
        for (int i = 0; i < 10000 && !done; ++i) w.textures->loadStep();
        if (!done) throw std::runtime_error("the packaged textures did not load");
    }
    // Textures made from now on belong to this window's renderer.
    w.window->renderer().makeCurrent();
    return w;
}

}  // namespace

// languageIndex picks the name from kLanguages and also goes to setLocale, so both must keep the
// same order: 0 is tr, 1 en and 2 ar. The root is on the stage before the container is built over
// it, and each app has a root of its own because apps can share a stage.
ScreenApp::ScreenApp(const Shape& s, int languageIndex) : shape(s), language(kLanguages[languageIndex]) {
    ShapeWindow& sw = windowFor(shape);
    window = sw.window.get();
    root = std::make_shared<display::Sprite>();
    root->setName("root");
    window->stage().addChild(root);

    bus = std::make_shared<di::EventBus>();
    server = std::make_shared<net::ServerClient>(false);
    const std::uint16_t port = peer.port();
    // The client gets its configuration from this function instead of fetching it, with the port
    // of this app's own peer in it. The port is captured by value, so the loader doesn't depend on
    // this object.
    server->setLoader([port](const std::string&, std::string&) -> std::optional<std::string> {
        return apptest::configXml(port);
    });
    server->setLogSink([](std::string_view) {});
    game = std::make_shared<KingController>();
    model = std::make_shared<AppModel>("King", "https://apps.example/king/");
    layout = std::make_shared<LayoutController>(shape.width, shape.height);
    locale = std::make_shared<LocaleController>(std::filesystem::path(KING_ASSET_DIR) / "translations");

    container = std::make_unique<di::ServiceContainer>(bus, root.get(), display::Event::ADDED,
                                                       display::Event::REMOVED);
    container->setSubtreeWalker(&display::DisplayObject::forEachInjectableInSubtree);
    std::vector<di::ServiceEntry> services;
    for (auto& e : ModelsProvider::services()) services.push_back(std::move(e));
    for (auto& e : MediatorsProvider::services()) services.push_back(std::move(e));
    for (auto& e : ControllersProvider::services(shape.width, shape.height)) {
        // The provider's server, locale, local data and layout are left out because this app adds
        // its own below: a client that loads the peer's configuration, the packaged translations,
        // a temporary folder and the shape's size. A second object of the same type would compete
        // with them.
        auto* o = e.object.get();
        if (dynamic_cast<net::ServerClient*>(o) || dynamic_cast<LocaleController*>(o) ||
            dynamic_cast<LocalDataController*>(o) || dynamic_cast<LayoutController*>(o))
            continue;
        services.push_back(std::move(e));
    }
    // These devices answered the Facebook prompt before: it would stand over every screen of
    // a guest's lobby here (the prompt has tests of its own).
    auto localData = std::make_shared<LocalDataController>(dir.path());
    localData->saveValue("SHOW_FB_PROMPT", "");
    for (auto& e : std::vector<di::ServiceEntry>{
             sw.textures, layout, locale, localData, server, model,
             di::ServiceEntry(std::make_shared<apptest::RecordingAnalytics>(), "analytics"),
             di::ServiceEntry(apptest::shopWithoutWindows(), "purchaseController"),
             di::ServiceEntry(std::make_shared<AdvertiseController>(), "advertise"),
             di::ServiceEntry(std::make_shared<LocalNotificationController>(), "localNotif"),
             di::ServiceEntry(std::make_shared<apptest::TestFB>(), "fbController"),
             di::ServiceEntry(std::make_shared<KingDeedModel>(), "deedModel"),
             di::ServiceEntry(root, "displayRoot"), di::ServiceEntry(game, "gameController")})
        services.push_back(std::move(e));
    container->build(std::move(services));
    locale->setLocale(languageIndex);
}

// Runs whole frames and rounds up: 1 s is 60 frames, and 0.02 s is two. The small margin keeps
// rounding in the sum from adding a frame. The network is polled first, so what arrives is seen by
// the tweens and the stage in the same frame.
void ScreenApp::advance(double seconds) {
    for (double t = 0; t < seconds - 1e-9; t += 1.0 / 60) {
        server->poll();
        peer.poll();
        display::AssetStore::advanceAll();
        tweens.advance(1.0 / 60);
        window->stage().advanceFrame(1.0 / 60);
    }
}

// Waits in real time, up to ten seconds, because the connection runs over real sockets. Only the
// network is polled; tweens and the stage stand still. A condition that already holds returns true
// without polling.
bool ScreenApp::pumpUntil(const std::function<bool()>& done) {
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

void ScreenApp::startInLobby() {
    // The client must have connected and sent its login before a reply is fed to it. The peer's
    // count covers logins it received earlier, so an app kept from a previous test passes here at
    // once if it is still connected.
    if (!pumpUntil([&] { return server->isConnected() && peer.count(net::MessageKind::Login) > 0; }))
        throw std::runtime_error("the app did not connect to the test peer");
    AppEvent loaded(AppEvent::ASSETS_LOADED);
    bus->dispatchEvent(loaded);
    net::ServerObject reply = apptest::fullLoginReply();
    reply.putIntArray("tierFees",
                      {100, 250, 500, 1000, 2500, 5000, 10000, 25000, 50000, 100000, 250000, 500000});
    reply.putIntArray("tierRewards",
                      {350, 900, 1800, 3600, 9000, 18000, 36000, 90000, 180000, 360000, 900000, 1800000});
    reply.putInt("money", 123456);
    apptest::loginWith(*server, reply);
    // Lets the lobby build and its opening movements run before a test looks at it.
    advance(3);
}

void ScreenApp::joinTable() {
    auto room = std::make_shared<net::GameRoom>();
    room->id = 17;
    // Set before the join event, so it is there when the table is built. Position 11, counted from
    // zero, is the last in the twelve-entry tier arrays of startInLobby: fee 500000, reward
    // 1800000.
    model->tierSelected = 11;
    net::RoomJoinEvent joined(room);
    server->dispatchEvent(joined);
    advance(1);
}

void ScreenApp::reply(const std::string& command, const net::ServerObject& params) {
    // The room id matches the one joinTable enters.
    net::ExtensionResponseEvent e(command, params, 17);
    server->dispatchEvent(e);
}

net::ServerObject ScreenApp::snapshot() {
    const std::int32_t own =
        model->localPlayer && model->localPlayer->user ? model->localPlayer->user->id : 0;
    // Seat 0 takes the id and name of the logged-in player, which makes it the local seat; the
    // others get 9001, 9002 and 9003. These are written into the table itself and stay there,
    // whereas the rewards below go only into the copy that is returned.
    table.seats[0].userId = own;
    table.seats[0].username = model->localPlayer->user->name;
    for (int i = 1; i < 4; ++i) table.seats[static_cast<std::size_t>(i)].userId = 9000 + i;
    net::ServerObject g = table.snapshot();
    // Rewards as wide as the top tier pays, beside scores of four digits.
    net::ServerArray seats;
    const net::ServerArray* list = g.tryGetArray("players");
    // Each seat is copied, extended and put in a new array that replaces the old one. Seats 0 to 3
    // get money 0, 700, 1400 and 1800000, and experience 0, 400, 800 and 1200.
    for (std::size_t i = 0; list && i < list->size(); ++i) {
        net::ServerObject seat = *list->tryGetObject(i);
        seat.putInt("moneyReward", i == 3 ? 1800000 : static_cast<std::int32_t>(700 * i))
            .putInt("experienceReward", static_cast<std::int32_t>(400 * i));
        seats.addObject(seat);
    }
    g.putArray("players", seats);
    return g;
}

std::shared_ptr<KingModel> ScreenApp::kingModel() {
    return game->kingModel();
}

KingView* ScreenApp::tableView() {
    // Null while the main view is something other than the card table, such as the lobby.
    return dynamic_cast<KingView*>(game->mainView().get());
}

std::shared_ptr<BaseWindow> ScreenApp::open(const std::shared_ptr<BaseWindow>& w) {
    game->displayWindow(w);
    // Gives the window time to finish opening, so it is measured and pictured at rest.
    advance(1.5);
    return w;
}

display::Rectangle ScreenApp::stageRect() const {
    return {0, 0, static_cast<float>(shape.width), static_cast<float>(shape.height)};
}

std::string ScreenApp::shoot(const std::string& what) {
    const auto dir = std::filesystem::path(KING_TEST_OUTPUT_DIR) / "screens";
    std::filesystem::create_directories(dir);
    // For example lobby-1280x720-tr.png. A later run writes over the same file. A picture that
    // could not be written gives an empty string, which the tests check for.
    const auto path = dir / (what + "-" + shape.name + "-" + language + ".png");
    if (!window->renderToPng(path.string())) return {};
    return path.string();
}

ScreenApp& app(const Shape& shape, int languageIndex) {
    static auto* apps = new std::map<std::string, std::unique_ptr<ScreenApp>>;
    const std::string key = std::string(shape.name) + kLanguages[languageIndex];
    auto it = apps->find(key);
    // The app is built before it is put in the map, so a constructor that throws leaves no entry
    // behind. An app found here keeps the state the last test left it in.
    if (it == apps->end()) it = apps->emplace(key, std::make_unique<ScreenApp>(shape, languageIndex)).first;
    ScreenApp& a = *it->second;
    windowFor(shape);
    // Its tweens and delayed calls run on its own clock.
    tween::Manager::setCurrent(&*a.tweens);
    // Apps of the same shape share a window: only this one's screen shows.
    for (auto& [k, other] : *apps)
        if (other->window == a.window) other->root->setVisible(other.get() == &a);
    return a;
}

}  // namespace screentest
