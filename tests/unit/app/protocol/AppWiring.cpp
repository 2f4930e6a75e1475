/*
 * Builds the services in dependency-free order, hooks recorders onto traces and selected bus
 * events, and only then lets the container inject everything into everything. After that, tests
 * drive the app by raising events on the client or by pumpUntil, which polls the client until a
 * condition holds. The injected services point at each other, so the destructor has to undo the
 * wiring by hand before the shared pointers can free anything. The recorders capture the AppWiring
 * itself, which ties their use to its lifetime.
 */
#include "AppWiring.h"

#include <unistd.h>

#include <atomic>
#include <thread>

#include "controllers/AdvertiseController.h"
#include "controllers/LayoutController.h"
#include "controllers/LocalDataController.h"
#include "controllers/LocaleController.h"
#include "controllers/SoundController.h"
#include "controllers/TimerController.h"
#include "display/Sprite.h"
#include "events/AppEvent.h"
#include "events/PurchaseEvent.h"
#include "king/controllers/KingController.h"
#include "models/AppModel.h"
#include "models/BaseModel.h"
#include "models/OnlineModel.h"
#include "runtime/Log.h"

namespace apptest {

// The process id keeps parallel test processes apart and the counter keeps objects within one
// process apart. A folder left by an earlier process that had the same id is removed first, so
// each object begins with an empty folder.
TempDir::TempDir() {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("king-apptest-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

// The overload with an error code is used because an exception leaving a destructor would end the
// test program; a folder that can't be removed is simply left behind.
TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string configXml(std::uint16_t port) {
    return "<ServerClientConfig><ip>127.0.0.1</ip><port>" + std::to_string(port) +
           "</port><zone>King</zone><debug>true</debug><httpPort>8080</httpPort><useTunnel>false</useTunnel>"
           "<tunnelPollingRate>500</tunnelPollingRate></ServerClientConfig>";
}

AppWiring::AppWiring(const std::filesystem::path& storeFolder, std::uint16_t port) {
    // The sink is set through a free function, not on an object of this wiring, and it captures
    // this. The destructor must therefore replace it, or a later trace would write into a
    // destroyed vector.
    runtime::setTraceSink([this](std::string_view line) { traces.emplace_back(line); });
    bus = std::make_shared<di::EventBus>();
    server = std::make_shared<net::ServerClient>(true);
    server->setLogSink([this](std::string_view line) { traces.emplace_back(line); });
    // The loader supplies the configuration from memory, so no file is read. Port 0 reports a load
    // error and yields nothing; any other port is written into the XML. The port is captured by
    // value because the loader outlives the constructor's parameters.
    server->setLoader([port](const std::string&, std::string& error) -> std::optional<std::string> {
        if (port == 0) {
            error = "no server in this test";
            return std::nullopt;
        }
        return configXml(port);
    });
    game = std::make_shared<KingController>();
    // A fixed draw makes each run the same. Tests whose result depends on the draw replace it
    // before they raise the login reply.
    game->setRandom([] { return 0.9; });
    model = std::make_shared<AppModel>("King", "https://apps.example/king/");
    local = std::make_shared<LocalDataController>(storeFolder);
    analytics = std::make_shared<RecordingAnalytics>();
    fb = std::make_shared<TestFB>();
    timer = std::make_shared<TimerController>();

    for (const char* type : {AppEvent::NEW_MESSAGES, AppEvent::SHOW_INVITE_DIALOG, AppEvent::USER_UPDATED,
                             AppEvent::LOG_IN, AppEvent::GIFT_RECEIVED, AppEvent::INSUFFICIENT_FUNDS,
                             AppEvent::FB_LOGIN_REQ, PurchaseEvent::SHOW_PURCHASE_WINDOW}) {
        // Only the listed types are recorded, in the order they are raised, so tests can compare
        // busEvents exactly without being upset by other events. The listeners are added before
        // the container is built, so events raised during the wiring are kept too.
        bus->on(type, [this](di::Event& e) { busEvents.push_back(e.type); });
    }

    container = std::make_unique<di::ServiceContainer>(bus, nullptr);
    // The recording analytics and the test Facebook controller are entered under names, so they
    // take the place of the real ones wherever those names are asked for.
    std::vector<di::ServiceEntry> services = {
        std::make_shared<SoundController>(),
        std::make_shared<LayoutController>(800, 600),
        std::make_shared<LocaleController>(),
        local,
        server,
        timer,
        model,
        di::ServiceEntry(analytics, "analytics"),
        di::ServiceEntry(fb, "fbController"),
        di::ServiceEntry(std::make_shared<AdvertiseController>(), "advertise"),
        std::make_shared<OnlineModel>(),
        di::ServiceEntry(std::make_shared<display::Sprite>(), "displayRoot"),
        di::ServiceEntry(game, "gameController")};
    // The list is moved into build below, so the objects are noted first; the destructor needs
    // every one of them to cut the cycles.
    for (const auto& e : services) services_.push_back(e.object);
    container->build(std::move(services));
}

AppWiring::~AppWiring() {
    // Services hold each other and themselves (every controller gets its own class injected too);
    // the app keeps them for its whole run, a test must cut the cycles to free them.
    for (const auto& s : services_) {
        // A service may derive from BaseController, from BaseModel or from neither, hence the two
        // separate casts. They reach just the fields of the base classes; the fields that single
        // classes add are reset one by one after the loop.
        if (auto* c = dynamic_cast<BaseController*>(s.get())) {
            c->audio.reset();
            c->layout.reset();
            c->locale.reset();
            c->localData.reset();
            c->gameController.reset();
            c->analytics.reset();
        }
        if (auto* m = dynamic_cast<BaseModel*>(s.get())) {
            m->localDataController.reset();
            m->server.reset();
            m->gameController.reset();
        }
    }
    game->server.reset();
    game->appModel.reset();
    game->fbController.reset();
    game->onlineModel.reset();
    game->displayRoot.reset();
    model->timerController.reset();
    local->appModel.reset();
    // services_ still holds each object here, so none is destroyed while the container is letting
    // go of it. The trace sink is cleared last, which keeps lines traced during the teardown.
    for (const auto& s : services_) container->removeService(s);
    runtime::setTraceSink({});
}

// The condition is tested before the clock, so one that already holds succeeds without a poll. On
// a timeout the result is false instead of a hang, and callers assert on it. The steady clock
// keeps changes of the system time out of the deadline.
bool AppWiring::pumpUntil(const std::function<bool()>& done, const std::function<void()>& also,
                          std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        server->poll();
        if (also) also();
        // Only to leave the machine to others while nothing has arrived; nothing is timed.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace apptest
