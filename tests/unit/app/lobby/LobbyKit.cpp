/*
 * Builds a headless copy of the app's lobby for tests and drives it with simulated touches and
 * time. kit() makes one Kit per screen size on first use, with window, textures, models and
 * services wired through a container, and hands the same one out afterwards. Since a kit is shared
 * by many tests, each should start with reset(), and then set its own language and local player.
 * Input goes through the stage's touch processor, while tweens and frames move only in run(), so a
 * test has to run time before it looks at anything animated.
 */
#include "LobbyKit.h"

#include <unistd.h>

#include <filesystem>
#include <map>
#include <stdexcept>

#include "controllers/AnalyticsController.h"
#include "controllers/AssetsController.h"
#include "controllers/CacheController.h"
#include "controllers/LayoutController.h"
#include "controllers/LocalDataController.h"
#include "controllers/LocaleController.h"
#include "controllers/ParticlesController.h"
#include "controllers/SoundController.h"
#include "controllers/TextEffects.h"
#include "controllers/TimerController.h"
#include "controllers/TooltipManager.h"
#include "controllers/UserInterfaceFactory.h"
#include "display/AssetStore.h"
#include "king/controllers/KingController.h"
#include "models/AppModel.h"
#include "models/MailModel.h"
#include "models/OnlineModel.h"
#include "models/ShortPlayer.h"
#include "models/TournamentModel.h"
#include "net/ServerClient.h"
#include "ui/FontRegistry.h"

namespace lobbytest {

std::string assetDir() {
    return KING_ASSET_DIR;
}

namespace {

display::AssetStorePtr loadTextures() {
    auto store = std::make_shared<display::AssetStore>(1.0f);
    store->enqueue(assetDir() + "/textures");
    bool done = false;
    // The callback writes to a local variable, so it must only be called while this function is
    // running, which the loop below sees to.
    store->loadQueue([&done](double ratio) {
        if (ratio >= 1.0) done = true;
    });
    // Each step loads a few files; the queue is finite, so this ends.
    for (int i = 0; i < 10000 && !done; ++i) store->loadStep();
    // Running out of steps becomes an error here, so no kit is built on half-loaded textures.
    if (!done) throw std::runtime_error("the packaged textures did not load");
    return store;
}

Kit* makeKit(int width, int height) {
    auto* k = new Kit;
    display::WindowOptions opts;
    opts.width = width;
    opts.height = height;
    opts.headless = true;
    k->window = std::make_unique<display::Window>(opts);
    // Each kit has its own renderer, so this one is made current before the textures are loaded
    // for it.
    k->use();
    ui::FontRegistry::instance().loadMapping(assetDir() + "/fonts/fonts.xml");

    auto store = loadTextures();
    // Process id and width keep the saved data of parallel test processes, and of the two screens,
    // apart.
    const auto storeDir = std::filesystem::temp_directory_path() /
                          ("king-lobby-" + std::to_string(::getpid()) + "-" + std::to_string(width));
    // An earlier process may have had the same id, so old files are removed and the kit starts
    // with empty storage.
    std::filesystem::remove_all(storeDir);
    std::filesystem::create_directories(storeDir);

    k->game = std::make_shared<TestGameController>();
    k->layout = std::make_shared<LayoutController>(width, height);
    k->locale = std::make_shared<LocaleController>(std::filesystem::path(assetDir()) / "translations");
    k->localData = std::make_shared<LocalDataController>(storeDir);
    k->sound = std::make_shared<SoundController>();
    k->appModel = std::make_shared<AppModel>("King", "https://apps.example/king/");
    k->online = std::make_shared<OnlineModel>();
    k->tournament = std::make_shared<TournamentModel>();
    k->mail = std::make_shared<MailModel>();
    k->particles = std::make_shared<ParticlesController>();

    auto bus = std::make_shared<di::EventBus>();
    k->container = std::make_unique<di::ServiceContainer>(bus, &k->stage(), display::Event::ADDED,
                                                          display::Event::REMOVED);
    // Set before build(), so the container already knows how to find the injectable objects in a
    // subtree when it wires the services.
    k->container->setSubtreeWalker(&display::DisplayObject::forEachInjectableInSubtree);
    // Services that tests need are also kept as members of the kit; the rest are reachable through
    // the container only. The last three are registered under names given here.
    k->container->build({store,
                         std::make_shared<AssetsController>(),
                         k->layout,
                         std::make_shared<UserInterfaceFactory>(),
                         k->locale,
                         k->localData,
                         k->sound,
                         std::make_shared<TimerController>(),
                         std::make_shared<CacheController>(),
                         std::make_shared<net::ServerClient>(false),
                         k->appModel,
                         k->online,
                         k->tournament,
                         k->mail,
                         k->particles,
                         std::make_shared<TooltipManager>(),
                         std::make_shared<TextEffects>(),
                         di::ServiceEntry(std::make_shared<AnalyticsController>(), "analytics"),
                         di::ServiceEntry(std::make_shared<AdvertiseController>(), "advertise"),
                         di::ServiceEntry(k->game, "gameController")});

    // The order of adding is the drawing order: the test's own content at the bottom, windows
    // above it and particles on top.
    k->screen = std::make_shared<display::Sprite>();
    k->stage().addChild(k->screen);
    k->stage().addChild(k->game->getWindowsLayer());
    k->stage().addChild(k->game->getParticleLayer());
    // Comes last because it uses the layers, the models, the stored data and the locale.
    k->reset();
    return k;
}

}  // namespace

Kit& kit(int width, int height) {
    // Never freed: the services hold each other for the program's life, as in the app.
    static auto* kits = new std::map<std::pair<int, int>, Kit*>;
    // A reference into the map, so the assignment below stores the new kit. If makeKit() throws,
    // the entry stays null and the next call tries again.
    Kit*& k = (*kits)[{width, height}];
    if (!k) k = makeKit(width, height);
    // Done on every call and not only for a new kit, since a kit of another size may have been in
    // use in between.
    k->use();
    return *k;
}

void Kit::use() {
    window->renderer().makeCurrent();
}

void Kit::clearScreen() {
    // Only the children go; the three containers stay on the stage, so pointers to them remain
    // valid between tests.
    screen->removeChildren(0, -1, true);
    game->getWindowsLayer()->removeChildren(0, -1, true);
    game->getParticleLayer()->removeChildren(0, -1, true);
}

// Restores just what is listed here. The tournament and online models and any service added later
// keep their state, so a test has to set what it reads from them.
void Kit::reset() {
    clearScreen();
    appModel->ENTRY_FEES.assign(KingController::DEFAULT_ENTRY_FEES.begin(),
                                KingController::DEFAULT_ENTRY_FEES.end());
    appModel->PRIZES.assign(KingController::DEFAULT_PRIZES.begin(), KingController::DEFAULT_PRIZES.end());
    // Leaves no local player; a test that needs one has to set it after this call.
    appModel->localPlayer.reset();
    appModel->campaignUpdated = false;
    appModel->web = false;
    game->loginData = LoginData{};
    mail->initialized = false;
    mail->newMessages = false;
    localData->saveValue("SHOP_SHOWN", "1");
    // Index 1 is English. A test in another language has to choose it after reset().
    if (locale->currentLocale() != "en") locale->setLocale(1);
}

// Every call gives a new player with the same user id 7. The experience of 150 lies halfway
// between the level's limits of 100 and 200, and only a player who is not a guest has an fbName.
std::shared_ptr<ShortPlayer> makePlayer(std::int32_t money, bool guest, std::int32_t miniGameType) {
    auto p = std::make_shared<ShortPlayer>();
    net::ServerUser user;
    user.id = 7;
    user.name = "Player7";
    p->user = user;
    p->money = money;
    p->isGuest = guest;
    p->level = 4;
    p->experience = 150;
    p->currLvlXp = 100;
    p->nextLvlXp = 200;
    p->miniGameType = miniGameType;
    if (!guest) p->fbName = "Ayşe Yılmaz";
    return p;
}

display::Point centreOf(const display::DisplayObject& obj) {
    // Null asks for bounds on the stage, the coordinates that touches are given in.
    const display::Rectangle b = obj.getBounds(nullptr);
    return {b.x + b.width / 2, b.y + b.height / 2};
}

// The tap is sent to a point and not to the object, so the object has to be on the stage and not
// covered at its centre.
void tapOn(Kit& k, const display::DisplayObject& obj) {
    const display::Point p = centreOf(obj);
    k.stage().touchProcessor().tap(p.x, p.y);
}

// Moves in two steps, so a dx of 100 passes through 50 and then 100, and ends where the last move
// was. No time passes in between; call run() to let the effects play out.
void drag(Kit& k, display::Point from, float dx, float dy) {
    auto& touch = k.stage().touchProcessor();
    touch.inject(display::TouchPhase::BEGAN, from.x, from.y);
    touch.inject(display::TouchPhase::MOVED, from.x + dx / 2, from.y + dy / 2);
    touch.inject(display::TouchPhase::MOVED, from.x + dx, from.y + dy);
    touch.inject(display::TouchPhase::ENDED, from.x + dx, from.y + dy);
}

// Runs whole frames of a sixtieth of a second, so 1.5 seconds are 90 frames, and zero or less runs
// none.
void run(tween::ScopedManager& clock, Kit& k, double seconds) {
    constexpr double kFrame = 1.0 / 60;
    // The small margin absorbs rounding in the sum: without it, a total just short of the target
    // would add one frame too many.
    for (double t = 0; t < seconds - 1e-9; t += kFrame) {
        // Tweens move first, so the stage's frame works with their new values.
        clock.advance(kFrame);
        k.stage().advanceFrame(kFrame);
    }
}

}  // namespace lobbytest
