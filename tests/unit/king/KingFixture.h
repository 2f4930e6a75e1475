// A live KingModel on its own bus and tween clock, for a local player with user id 1 at seat 0,
// with a fixed random source and a record of the moves it raises.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "KingTable.h"
#include "di/EventBus.h"
#include "events/AppEvent.h"
#include "king/ai/KingBot.h"
#include "king/events/CardEvent.h"
#include "king/events/KingEvent.h"
#include "king/models/KingModel.h"
#include "models/AppModel.h"
#include "models/ShortPlayer.h"
#include "net/Types.h"
#include "tween/Manager.h"

namespace kingtest {

// "-" stands for no card, so tables of expected results can name a missing card like any other.
inline std::string nameOf(const CardModel* c) {
    return c ? shortName(c->suit, c->value) : "-";
}

class KingFixture : public ::testing::Test {
protected:
    void SetUp() override {
        app = std::make_shared<AppModel>("King", "");
        app->localPlayer = std::make_shared<ShortPlayer>();
        app->localPlayer->user = net::ServerUser{kLocalUser, "player0", -1, {}};
        model = makeModel();
        // The listeners sit on the bus and not on the model, so they keep recording when a test
        // replaces the model.
        for (const char* type : {CardEvent::PLAY_CARD_REQ, KingEvent::TRUMP_SELECTED,
                                 KingEvent::NEGATIVE_CONTRACT_SELECTED, AppEvent::GIVE_UP_CONFIRMED}) {
            bus->on(type, [this](di::Event& e) {
                std::string line = e.type;
                if (auto* c = dynamic_cast<CardEvent*>(&e)) line += " " + nameOf(c->card.get());
                // Each event adds only the payload it carries, since the other casts give null. A
                // trump choice becomes "TRUMP_SELECTED SPADE".
                if (auto* s = e.dataAs<std::string>()) line += " " + *s;
                if (auto* i = e.dataAs<std::int32_t>()) line += " " + std::to_string(*i);
                moves.push_back(line);
            });
        }
    }

    std::shared_ptr<KingModel> makeModel() {
        auto m = std::make_shared<KingModel>();
        m->appModel = app;
        m->dispatcher = bus;
        // Reads r at each call, so a test can change it after the model has been built.
        m->setRandom([this] { return r; });
        // Comes last, once the app model, the bus and the random source are in place.
        m->postConstruct();
        return m;
    }

    // Reads the table as a first snapshot.
    void init() { model->fromServerObject(table.snapshot()); }
    // Edits to the table reach the model only through this call or init().
    void update() { model->updateFrom(table.snapshot()); }
    KingPlayerModel& seat(int i) { return *model->players[static_cast<std::size_t>(i)]; }
    CardModel* cardOf(const std::string& name) {
        // Gives null when the object under that id is not a card.
        return dynamic_cast<CardModel*>(model->objectById(table.idOf(name)));
    }

    // Declared first and therefore destroyed last, after the fixture has let go of the bus and the
    // model.
    tween::ScopedManager clock;
    std::shared_ptr<di::EventBus> bus = std::make_shared<di::EventBus>();
    std::shared_ptr<AppModel> app;
    std::shared_ptr<KingModel> model;
    Table table;
    double r = 0.0;
    std::vector<std::string> moves;
};

}  // namespace kingtest
