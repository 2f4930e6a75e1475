/*
 * Builds the surroundings of the component tests once: a headless window, fonts, textures, the
 * services and the layers on the stage. The window comes first because the container takes its
 * stage as root. The layers go on last, when the services can already be injected into what is
 * added to them. Tests share all of this through kit(), so they empty the layers with clearScreen
 * instead of building a new set.
 */
#include "ComponentKit.h"

#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "controllers/AnalyticsController.h"
#include "controllers/AssetsController.h"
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
#include "models/AppModel.h"
#include "net/ServerClient.h"
#include "ui/FontRegistry.h"

namespace comptest {

std::string assetDir() {
    return KING_ASSET_DIR;
}

namespace {

// Loading goes forward only while loadStep is called; the callback just notes when the ratio
// reaches 1. If that has not happened after 10,000 steps, the exception stops the setup here
// instead of letting tests run without their pictures.
display::AssetStorePtr loadTextures() {
    auto store = std::make_shared<display::AssetStore>(1.0f);
    store->enqueue(assetDir() + "/textures");
    bool done = false;
    store->loadQueue([&done](double ratio) {
        if (ratio >= 1.0) done = true;
    });
    // Each step loads a few files; the queue is finite, so this ends.
    for (int i = 0; i < 10000 && !done; ++i) store->loadStep();
    if (!done) throw std::runtime_error("the packaged textures did not load");
    return store;
}

Kit* makeKit() {
    auto* k = new Kit;
    display::WindowOptions opts;
    opts.width = 1280;
    opts.height = 720;
    opts.headless = true;
    k->window = std::make_unique<display::Window>(opts);
    ui::FontRegistry::instance().loadMapping(assetDir() + "/fonts/fonts.xml");

    auto store = loadTextures();
    // The process number in the name keeps test programs that run at the same time from sharing
    // their stored local data.
    const auto storeDir =
        std::filesystem::temp_directory_path() / ("king-components-" + std::to_string(::getpid()));
    std::filesystem::create_directories(storeDir);

    k->game = std::make_shared<TestGameController>();
    k->advertise = std::make_shared<TestAdvertise>();
    k->layout = std::make_shared<LayoutController>(1280, 720);
    k->factory = std::make_shared<UserInterfaceFactory>();
    k->assets = std::make_shared<AssetsController>();
    k->locale = std::make_shared<LocaleController>(std::filesystem::path(assetDir()) / "translations");
    k->particles = std::make_shared<ParticlesController>();
    k->tooltips = std::make_shared<TooltipManager>();
    k->textEffects = std::make_shared<TextEffects>();

    auto bus = std::make_shared<di::EventBus>();
    // The two event types tell the container when an object comes onto the stage or leaves it,
    // which is how components get their services without being registered.
    k->container = std::make_unique<di::ServiceContainer>(bus, &k->stage(), display::Event::ADDED,
                                                          display::Event::REMOVED);
    k->container->setSubtreeWalker(&display::DisplayObject::forEachInjectableInSubtree);
    // The last three entries are registered under explicit names. Two of them, the ads and the
    // game, are test classes taking the place of the app's own.
    k->container->build(
        {store, k->assets, k->layout, k->factory, k->locale, std::make_shared<LocalDataController>(storeDir),
         std::make_shared<SoundController>(), std::make_shared<TimerController>(),
         std::make_shared<net::ServerClient>(false),
         std::make_shared<AppModel>("King", "https://apps.example/king/"), k->particles, k->tooltips,
         k->textEffects, di::ServiceEntry(std::make_shared<AnalyticsController>(), "analytics"),
         di::ServiceEntry(k->advertise, "advertise"), di::ServiceEntry(k->game, "gameController")});

    // Children are drawn in the order they are added, so this sprite lies under the windows, and
    // the particles lie over both.
    k->screen = std::make_shared<display::Sprite>();
    k->stage().addChild(k->screen);
    k->stage().addChild(k->game->getWindowsLayer());
    k->stage().addChild(k->game->getParticleLayer());
    return k;
}

}  // namespace

Kit& kit() {
    // Never freed: the services hold each other for the program's life, as in the app.
    static Kit* k = makeKit();
    return *k;
}

// The range from 0 to -1 covers all the children. The three layers themselves stay on the stage
// for the next test.
void Kit::clearScreen() {
    screen->removeChildren(0, -1, true);
    game->getWindowsLayer()->removeChildren(0, -1, true);
    game->getParticleLayer()->removeChildren(0, -1, true);
}

}  // namespace comptest
