// The lobby's services wired on a headless window of a given size: the packaged textures, fonts
// and translations, the models the lobby reads, a service container whose root is the stage, and
// a stand-in game controller whose layers are on the stage. One kit per size, kept for the program.
#pragma once

#include <memory>
#include <string>

#include "controllers/AdvertiseController.h"
#include "controllers/BaseGameController.h"
#include "di/ServiceContainer.h"
#include "display/Stage.h"
#include "display/Window.h"
#include "tween/Manager.h"

class AppModel;
class LayoutController;
class LocaleController;
class LocalDataController;
class MailModel;
class OnlineModel;
class ParticlesController;
class ShortPlayer;
class SoundController;
class TournamentModel;

namespace lobbytest {

class TestGameController : public BaseGameController {
public:
    // Only what every controller gets: no server, no models, no navigation.
    void inject(di::Injector& in) override { BaseController::inject(in); }
    void postConstruct() override {}
};

struct Kit {
    std::unique_ptr<display::Window> window;
    std::unique_ptr<di::ServiceContainer> container;
    std::shared_ptr<TestGameController> game;
    std::shared_ptr<LayoutController> layout;
    std::shared_ptr<LocaleController> locale;
    std::shared_ptr<LocalDataController> localData;
    std::shared_ptr<SoundController> sound;
    std::shared_ptr<AppModel> appModel;
    std::shared_ptr<OnlineModel> online;
    std::shared_ptr<TournamentModel> tournament;
    std::shared_ptr<MailModel> mail;
    std::shared_ptr<ParticlesController> particles;
    // Under the windows and particle layers; emptied by clearScreen.
    std::shared_ptr<display::Sprite> screen;

    display::Stage& stage() { return window->stage(); }
    di::EventBus& bus() { return *container->eventBus(); }
    // Makes this kit's renderer the one new textures are made on.
    void use();
    void clearScreen();
    // Back to the state of a fresh run: default tables, no player, no tournament, no mail flag.
    void reset();
};

// Built on first use for each size and kept for the whole program.
Kit& kit(int width = 1280, int height = 720);
std::string assetDir();

// A local player as the login reply makes it.
std::shared_ptr<ShortPlayer> makePlayer(std::int32_t money, bool guest = true, std::int32_t miniGameType = 1);

// The middle of an object's bounds on the stage.
display::Point centreOf(const display::DisplayObject& obj);
void tapOn(Kit& k, const display::DisplayObject& obj);
// One touch from `from` moved by (dx, dy) and lifted, all within one frame.
void drag(Kit& k, display::Point from, float dx, float dy);
// Steps the tweens and the stage together at 60 frames a second.
void run(tween::ScopedManager& clock, Kit& k, double seconds);

}  // namespace lobbytest
