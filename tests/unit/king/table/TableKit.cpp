/*
 * Drives the app through a simulated server connection: SetUp() logs in, join() enters the room,
 * and reply() raises room events. Tests edit `table`, the reward arrays and `scoreRows`, and
 * snapshot() turns them into the reply that initGame() and update() send. What the controller
 * sends back is read through sentToRoom(). A test has to join before it sends snapshots, because
 * replies carry the id of the room set there.
 */
#include "TableKit.h"

#include "Fixtures.h"
#include "king/models/KingModel.h"
#include "king/views/KingView.h"
#include "models/AppModel.h"
#include "models/ShortPlayer.h"
#include "net/ServerEvents.h"

namespace tabletest {

// The recorded bus events are cleared last, so a test sees only those raised after the login.
void TableTest::SetUp() {
    ASSERT_TRUE(app().connected());
    app().assetsLoaded();
    app().login(apptest::fullLoginReply());
    app().model->ENTRY_FEES.assign(12, 10);
    app().model->PRIZES.assign(12, 40);
    app().busEvents.clear();
}

// Each other seat holds one spade below the ace. The 15 s must agree with the tick limit in the
// match tests' expire().
void TableTest::ownTurn(const std::string& ownCards) {
    table.state = "GAME_RUNNING";
    table.setContract(0);
    table.hand(0, ownCards);
    table.hand(1, "KS");
    table.hand(2, "QS");
    table.hand(3, "JS");
    table.seats[0].isActive = true;
    table.playAllowed = true;
    table.timeout = 15;
}

std::int32_t TableTest::localUserId() {
    return app().model->localPlayer->user->id;
}

// The id 17 has to match the one in reply(), and the tier is chosen before the join event goes
// out.
void TableTest::join() {
    auto room = std::make_shared<net::GameRoom>();
    room->id = 17;
    app().model->tierSelected = 4;
    net::RoomJoinEvent joined(room);
    app().server->dispatchEvent(joined);
    ASSERT_TRUE(model());
    ASSERT_NE(sentToRoom("PLAYER_READY_FOR_GAME"), nullptr);
}

void TableTest::reply(const std::string& command, const net::ServerObject& params) {
    net::ExtensionResponseEvent e(command, params, 17);
    app().server->dispatchEvent(e);
}

net::ServerObject TableTest::snapshot() {
    for (int i = 0; i < 4; ++i) {
        auto& s = table.seats[static_cast<std::size_t>(i)];
        // The other seats get made-up ids from their index, such as 9002 for seat 2.
        s.userId = i == ownIndex ? localUserId() : 9000 + i;
        s.username = i == ownIndex ? app().model->localPlayer->user->name : "Seat" + std::to_string(i);
    }
    net::ServerObject g = table.snapshot();
    net::ServerArray seats;
    const net::ServerArray* list = g.tryGetArray("players");
    for (std::size_t i = 0; list && i < list->size(); ++i) {
        // The seat is edited as a copy, so the whole list is rebuilt and put back under the same
        // key.
        net::ServerObject seat = *list->tryGetObject(i);
        seat.putInt("moneyReward", moneyReward[i]).putInt("experienceReward", xpReward[i]);
        seats.addObject(seat);
    }
    g.putArray("players", seats);
    net::ServerArray sheet;
    // A row's contract is given by its place in the outer array, so contracts without rows still
    // add an empty one.
    for (int c = 0; c < 7; ++c) {
        net::ServerArray rows;
        for (const auto& [contract, row] : scoreRows) {
            if (contract != c) continue;
            // A row {0, 50, 100, 200, 300} splits into declarer 0 and the four scores.
            std::vector<std::int32_t> scores(row.begin() + 1, row.end());
            rows.addObject(
                net::ServerObject().putInt("declarerIndex", row[0]).putIntArray("playerScores", scores));
        }
        sheet.addArray(rows);
    }
    g.putArray("scores", sheet);
    return g;
}

// Returns null if the count is not reached in time. The result is the latest match, which may be
// later than the `n`-th.
const net::Message* TableTest::sentToRoom(const std::string& command, std::size_t n) {
    if (!app().pumpUntil([&] { return app().sent(net::MessageKind::RoomRequest, command) >= n; }))
        return nullptr;
    return app().peer.last(net::MessageKind::RoomRequest, command);
}

std::shared_ptr<KingModel> TableTest::model() {
    return app().game->kingModel();
}

// Null while another screen is the main view.
KingView* TableTest::view() {
    return dynamic_cast<KingView*>(app().game->mainView().get());
}

ShortPlayer& TableTest::player() {
    return *app().model->localPlayer;
}

}  // namespace tabletest
