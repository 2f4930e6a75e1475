// The app's navigation side wired for tests: the UI services on the packaged assets, a real
// KingController on a root sprite of a headless 1280 x 720 stage, and a ServerClient connected to
// a FakePeer. Each test gets a whole app of its own, kept until the program ends (its services
// hold each other, as in the app).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "AppWiring.h"
#include "FakePeer.h"
#include "components/BaseWindow.h"
#include "di/ServiceContainer.h"
#include "display/Sprite.h"
#include "king/controllers/KingController.h"
#include "net/Codec.h"
#include "tween/Manager.h"
#include "views/BaseView.h"

class AppModel;
class OnlineModel;
class ChatModel;
class AssetsController;
class LayoutController;
namespace display {
class Window;
}

namespace navtest {

std::string assetDir();

// The controller with its protected steps reachable, and a mini-game screen class to answer with.
class TestKing : public KingController {
public:
    using BaseGameController::addOverlayView;
    using BaseGameController::gotoLobby;
    using BaseGameController::hideOverlay;
    using BaseGameController::navigateToView;
    ViewClass miniGameViewClass(const std::string&) const override { return miniGameClass; }
    ViewClass miniGameClass;
};

// A screen without atlases that counts its resets.
class CountingView : public BaseView {
public:
    void create() override;
    void resetGame() override { ++resets; }
    int resets = 0;
    int creates = 0;
};

// A screen that loads the slot machine's atlas first.
class AtlasView : public BaseView {
public:
    AtlasView();
};

// The headless window an app is drawn in; apps with the same screen share it and its textures.
struct Screen {
    int width = 1280, height = 720;
    std::string renderDriver;  // empty: the headless default (software)
    bool operator<(const Screen& o) const {
        return std::tie(width, height, renderDriver) < std::tie(o.width, o.height, o.renderDriver);
    }
};

struct NavApp {
    // `reachable` false: the configuration names a port where nothing listens.
    explicit NavApp(bool reachable = true, const Screen& screen = {});

    tween::ScopedManager tweens;
    apptest::TempDir dir;
    apptest::FakePeer peer;
    std::shared_ptr<display::Sprite> root;
    std::unique_ptr<di::ServiceContainer> container;
    std::shared_ptr<di::EventBus> bus;
    std::shared_ptr<net::ServerClient> server;
    std::shared_ptr<TestKing> game;
    std::shared_ptr<AppModel> model;
    std::shared_ptr<OnlineModel> online;
    std::shared_ptr<ChatModel> chat;
    std::shared_ptr<AssetsController> assets;
    std::shared_ptr<LayoutController> layout;
    std::shared_ptr<apptest::RecordingAnalytics> analytics;
    std::vector<std::string> busEvents;
    display::Window* screenWindow = nullptr;

    // App time: tweens, delayed calls and asset loading move by `seconds` in frames of 1/60 s.
    void advance(double seconds);
    // Network: polls both ends until `done` holds (a generous real-time deadline).
    bool pumpUntil(const std::function<bool()>& done);
    bool connected();
    void assetsLoaded();
    void login(const net::ServerObject& reply);
    // The requests of that kind and command the peer has received so far.
    std::size_t sent(net::MessageKind kind, const std::string& command = "") const;
    // Sends a marker and waits for it: whatever went before it has arrived.
    void flush();
    BaseWindow* window(const std::string& name) const;
};

class NavTest : public ::testing::Test {
protected:
    NavApp& app(bool reachable = true);
    NavApp* app_ = nullptr;
    void TearDown() override;
};

}  // namespace navtest
