// The whole app (a real KingController, its models, mediators and controllers, the packaged
// assets) on a headless stage of any size, connected to a FakePeer and logged in, in one of the
// three languages. Screens are looked at the way a player sees them: at phone and desktop shapes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "AppWiring.h"
#include "FakePeer.h"
#include "KingTable.h"
#include "di/ServiceContainer.h"
#include "display/Sprite.h"
#include "display/Window.h"
#include "king/controllers/KingController.h"
#include "net/ServerObject.h"
#include "tween/Manager.h"

class AppModel;
class LayoutController;
class LocaleController;
class KingModel;
class KingView;
class BaseWindow;

namespace screentest {

struct Shape {
    int width, height;
    const char* name;
};
// A desktop window, a full-HD screen and a 19.5:9 phone.
inline constexpr Shape kShapes[] = {
    {1280, 720, "1280x720"}, {1920, 1080, "1920x1080"}, {2340, 1080, "2340x1080"}};
inline constexpr const char* kLanguages[] = {"tr", "en", "ar"};

class ScreenApp {
public:
    ScreenApp(const Shape& shape, int languageIndex);

    tween::ScopedManager tweens;
    apptest::TempDir dir;
    apptest::FakePeer peer;
    display::Window* window = nullptr;
    std::shared_ptr<display::Sprite> root;
    std::unique_ptr<di::ServiceContainer> container;
    std::shared_ptr<di::EventBus> bus;
    std::shared_ptr<net::ServerClient> server;
    std::shared_ptr<KingController> game;
    std::shared_ptr<AppModel> model;
    std::shared_ptr<LayoutController> layout;
    std::shared_ptr<LocaleController> locale;
    Shape shape;
    std::string language;

    // App time in frames of 1/60 s (tweens, delayed calls, the network both ways).
    void advance(double seconds);
    bool pumpUntil(const std::function<bool()>& done);
    // Connected, assets loaded and logged in: the lobby shows the player.
    void startInLobby();
    // Joined to room 17; the table is built and waits for the first snapshot.
    void joinTable();
    void reply(const std::string& command, const net::ServerObject& params = {});
    // The table's snapshot with the local player at seat 0.
    net::ServerObject snapshot();
    std::shared_ptr<KingModel> kingModel();
    KingView* tableView();
    std::shared_ptr<BaseWindow> open(const std::shared_ptr<BaseWindow>& w);
    // Writes what the stage shows to <build>/screens/<what>-<shape>-<language>.png.
    std::string shoot(const std::string& what);
    display::Rectangle stageRect() const;

    kingtest::Table table;
};

// One app per shape and language, built on first use and kept to the program's end (its services
// hold each other, as in the app). The stage of that shape is made current.
ScreenApp& app(const Shape& shape, int languageIndex);

}  // namespace screentest
