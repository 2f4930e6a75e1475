// The UI services wired once for the whole test program on a headless 1280 x 720 window (the
// packaged textures, fonts and translations, a service container whose root is the stage), and
// a fixture with a King model on the kit's bus, its own tween clock and a table to deal from.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "KingTable.h"
#include "controllers/BaseGameController.h"
#include "di/ServiceContainer.h"
#include "display/Stage.h"
#include "display/Window.h"
#include "king/models/KingModel.h"
#include "models/AppModel.h"
#include "tween/Manager.h"

class LayoutController;
class ChatModel;
namespace net {
class ServerClient;
}

namespace tabletest {

class TestGameController : public BaseGameController {
public:
    void inject(di::Injector& in) override { BaseController::inject(in); }
    void postConstruct() override {}
};

struct Kit {
    std::unique_ptr<display::Window> window;
    std::unique_ptr<di::ServiceContainer> container;
    std::shared_ptr<LayoutController> layout;
    std::shared_ptr<ChatModel> chat;
    std::shared_ptr<net::ServerClient> server;
    std::shared_ptr<AppModel> app;
    // Under the root, emptied between tests.
    std::shared_ptr<display::Sprite> screen;
    display::Stage& stage() { return window->stage(); }
};

Kit& kit();
std::string assetDir();

class TableFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A model on the kit's bus whose local player (user id 1) sits at `ownIndex`.
    void makeModel();
    void init() { model->fromServerObject(table.snapshot()); }
    void update() { model->updateFrom(table.snapshot()); }
    KingPlayerModel& seat(int i) { return *model->players[static_cast<std::size_t>(i)]; }
    std::shared_ptr<KingPlayerModel> seatPtr(int i) { return model->players[static_cast<std::size_t>(i)]; }
    std::shared_ptr<CardModel> card(const std::string& name);
    // Steps the tween clock and the stage's touch clock together, in frames of 1/60 s.
    void advance(double seconds);
    // One finger: down, moves in steps, up; a frame passes between the phases.
    void drag(display::Point from, display::Point to, int steps = 4);
    void tap(display::Point at);
    // Events raised on the bus, as "TYPE detail".
    std::vector<std::string> raised;

    tween::ScopedManager clock;
    std::shared_ptr<KingModel> model;
    kingtest::Table table;
    display::Sprite& screen() { return *kit().screen; }
    LayoutController& layout() { return *kit().layout; }

private:
    std::vector<di::ListenerToken> tokens_;
};

}  // namespace tabletest
