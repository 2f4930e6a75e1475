/*
 * Builds the shared Kit on the first call of kit() and gives each test a fresh model on its event
 * bus. SetUp subscribes to the table's request events and records them as text in raised; TearDown
 * drops those subscriptions and empties the shared screen. Time moves only when a test calls
 * advance, drag or tap, which step the fixture's tween clock and the stage by the same amounts.
 */
#include "TableKit.h"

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
#include "controllers/TimerController.h"
#include "controllers/TooltipManager.h"
#include "controllers/UserInterfaceFactory.h"
#include "display/AssetStore.h"
#include "display/Events.h"
#include "display/TouchProcessor.h"
#include "events/AppEvent.h"
#include "king/events/CardEvent.h"
#include "king/events/KingEvent.h"
#include "models/ChatModel.h"
#include "models/ShortPlayer.h"
#include "net/ServerClient.h"
#include "ui/FontRegistry.h"

namespace tabletest {

std::string assetDir() {
    return KING_ASSET_DIR;
}

namespace {

display::AssetStorePtr loadTextures() {
    auto store = std::make_shared<display::AssetStore>(1.0f);
    store->enqueue(assetDir() + "/textures");
    bool done = false;
    store->loadQueue([&done](double ratio) {
        if (ratio >= 1.0) done = true;
    });
    // Loading goes on only while loadStep is called. The limit of 10000 steps turns a load that
    // never reaches ratio 1 into an exception instead of a hang.
    for (int i = 0; i < 10000 && !done; ++i) store->loadStep();
    if (!done) throw std::runtime_error("the packaged textures did not load");
    return store;
}

// The window comes first because the textures belong to its renderer. The services follow, then
// the container that wires them, and the screen sprite is added last, when the container already
// listens on the stage.
Kit* makeKit() {
    auto* k = new Kit;
    display::WindowOptions opts;
    opts.width = 1280;
    opts.height = 720;
    opts.headless = true;
    k->window = std::make_unique<display::Window>(opts);
    ui::FontRegistry::instance().loadMapping(assetDir() + "/fonts/fonts.xml");
    auto store = loadTextures();
    // The process id in the folder name keeps test programs running side by side from sharing
    // saved data.
    const auto storeDir =
        std::filesystem::temp_directory_path() / ("king-table-components-" + std::to_string(::getpid()));
    std::filesystem::create_directories(storeDir);

    k->layout = std::make_shared<LayoutController>(1280, 720);
    k->chat = std::make_shared<ChatModel>();
    k->server = std::make_shared<net::ServerClient>(false);
    k->app = std::make_shared<AppModel>("King", "");
    k->app->localPlayer = std::make_shared<ShortPlayer>();
    k->app->localPlayer->user = net::ServerUser{kingtest::kLocalUser, "player0", -1, {}};
    auto locale = std::make_shared<LocaleController>(std::filesystem::path(assetDir()) / "translations");
    auto bus = std::make_shared<di::EventBus>();
    k->container = std::make_unique<di::ServiceContainer>(bus, &k->stage(), display::Event::ADDED,
                                                          display::Event::REMOVED);
    k->container->setSubtreeWalker(&display::DisplayObject::forEachInjectableInSubtree);
    k->container->build({store, std::make_shared<AssetsController>(), k->layout,
                         std::make_shared<UserInterfaceFactory>(), locale,
                         std::make_shared<LocalDataController>(storeDir), std::make_shared<SoundController>(),
                         std::make_shared<TimerController>(), k->server, k->app,
                         std::make_shared<ParticlesController>(), std::make_shared<TooltipManager>(), k->chat,
                         di::ServiceEntry(std::make_shared<AnalyticsController>(), "analytics"),
                         di::ServiceEntry(std::make_shared<TestGameController>(), "gameController")});
    locale->setLocale(1);  // English: the texts tests compare with
    k->screen = std::make_shared<display::Sprite>();
    k->stage().addChild(k->screen);
    return k;
}

}  // namespace

// The static is set up once, on the first call. If makeKit throws, it stays unset and the next
// call tries again.
Kit& kit() {
    // Never freed: the services hold each other for the program's life, as in the app.
    static Kit* k = makeKit();
    return *k;
}

void TableFixture::SetUp() {
    auto& k = kit();
    for (const char* type : {CardEvent::PLAY_CARD_REQ, KingEvent::TRUMP_SELECTED,
                             KingEvent::NEGATIVE_CONTRACT_SELECTED, AppEvent::VIEW_INGAME_PLAYER_PROFILE}) {
        // The handler captures this fixture, so its token must be kept for TearDown to remove.
        // Each check below stands alone: an event adds every detail it carries, in this order, and
        // one with none leaves just its type.
        tokens_.push_back(k.container->eventBus()->on(type, [this](di::Event& e) {
            std::string line = e.type;
            if (auto* c = dynamic_cast<CardEvent*>(&e); c && c->card)
                line += " " + kingtest::shortName(c->card->suit, c->card->value);
            if (auto* s = e.dataAs<std::string>()) line += " " + *s;
            if (auto* i = e.dataAs<std::int32_t>()) line += " " + std::to_string(*i);
            // A profile request is recorded by the player's fbName, or "-" when it has none.
            if (auto* p = e.dataAs<std::shared_ptr<ShortPlayer>>(); p && *p)
                line += " " + (*p)->fbName.value_or("-");
            raised.push_back(line);
        }));
    }
    makeModel();
}

// The bus and the screen outlive the test. A handler left on the bus would write into a destroyed
// fixture, and a child left on the screen would show up in the next test.
void TableFixture::TearDown() {
    for (auto t : tokens_) kit().container->eventBus()->off(t);
    screen().removeChildren(0, -1, true);
}

// The random source returns 0 on every call, so whatever the model draws from it is the same on
// each run. Cards are there only after init or update has applied a snapshot of the table.
void TableFixture::makeModel() {
    model = std::make_shared<KingModel>();
    model->appModel = kit().app;
    model->dispatcher = kit().container->eventBus();
    model->setRandom([] { return 0.0; });
}

// objectById gives a plain pointer, so the zones are searched for the shared pointer that owns the
// same object. The result is null when the name leads to no card or the card lies in none of the
// deck, play, hand and trick zones.
std::shared_ptr<CardModel> TableFixture::card(const std::string& name) {
    auto* raw = dynamic_cast<CardModel*>(model->objectById(table.idOf(name)));
    if (!raw) return nullptr;
    for (auto* zone : {model->deck.get(), model->play.get()})
        for (auto& c : zone->cards)
            if (c.get() == raw) return c;
    for (auto& s : model->players)
        for (auto* zone : {s->hand.get(), s->trick.get()})
            for (auto& c : zone->cards)
                if (c.get() == raw) return c;
    return nullptr;
}

void TableFixture::advance(double seconds) {
    const double frame = 1.0 / 60.0;
    // Whole frames are taken while they fit and the rest as a shorter one: 0.02 s becomes steps of
    // about 0.0167 and 0.0033. The small threshold keeps a rounding remainder from causing one
    // more step.
    while (seconds > 1e-9) {
        const double dt = std::min(frame, seconds);
        clock.advance(dt);
        kit().stage().advanceFrame(dt);
        seconds -= dt;
    }
}

void TableFixture::drag(display::Point from, display::Point to, int steps) {
    auto& touch = kit().stage().touchProcessor();
    touch.inject(display::TouchPhase::BEGAN, from.x, from.y);
    advance(1.0 / 60);
    for (int i = 1; i <= steps; ++i) {
        // With 4 steps from x = 100 to x = 200 the finger passes 125, 150 and 175 and reaches 200
        // before it lifts. The whole drag takes steps + 2 frames, here 0.1 s.
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        touch.inject(display::TouchPhase::MOVED, from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t);
        advance(1.0 / 60);
    }
    touch.inject(display::TouchPhase::ENDED, to.x, to.y);
    advance(1.0 / 60);
}

void TableFixture::tap(display::Point at) {
    kit().stage().touchProcessor().tap(at.x, at.y);
    advance(1.0 / 60);
}

}  // namespace tabletest
