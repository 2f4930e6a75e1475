// The app's UI services wired once for the whole test program on a headless 1280 x 720 window:
// the packaged textures, fonts and translations, a service container whose root is the stage,
// and a stand-in game controller whose layers are on the stage.
#pragma once

#include <memory>
#include <string>

#include "controllers/AdvertiseController.h"
#include "controllers/BaseGameController.h"
#include "di/ServiceContainer.h"
#include "display/Stage.h"
#include "display/Window.h"

class LayoutController;
class UserInterfaceFactory;
class AssetsController;
class LocaleController;
class ParticlesController;
class TooltipManager;
class TextEffects;

namespace comptest {

class TestGameController : public BaseGameController {
public:
    // Only what every controller gets: no server, no models.
    void inject(di::Injector& in) override { BaseController::inject(in); }
    void postConstruct() override {}
};

class TestAdvertise : public AdvertiseController {
public:
    bool adForCoinsIsAvailable() const override { return available; }
    bool available = false;
};

struct Kit {
    std::unique_ptr<display::Window> window;
    std::unique_ptr<di::ServiceContainer> container;
    std::shared_ptr<TestGameController> game;
    std::shared_ptr<TestAdvertise> advertise;
    std::shared_ptr<LayoutController> layout;
    std::shared_ptr<UserInterfaceFactory> factory;
    std::shared_ptr<AssetsController> assets;
    std::shared_ptr<LocaleController> locale;
    std::shared_ptr<ParticlesController> particles;
    std::shared_ptr<TooltipManager> tooltips;
    std::shared_ptr<TextEffects> textEffects;

    display::Stage& stage() { return window->stage(); }
    // A sprite on the stage under the windows and particle layers, emptied by clearScreen.
    std::shared_ptr<display::Sprite> screen;
    void clearScreen();
};

// Built on first use and kept for the whole program.
Kit& kit();
std::string assetDir();

}  // namespace comptest
