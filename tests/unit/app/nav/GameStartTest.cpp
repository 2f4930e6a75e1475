// From the lobby into a room and back; mini-game requests with their confirmation window.
#include "Fixtures.h"
#include "NavKit.h"
#include "components/BaseButton.h"
#include "components/MiniGameConfirmWin.h"
#include "constants/C_CommType.h"
#include "events/AppEvent.h"
#include "king/models/KingModel.h"
#include "king/views/KingView.h"
#include "models/AppModel.h"
#include "net/ServerEvents.h"
#include "views/KingLobby.h"

namespace navtest {
namespace {

// Fixture that starts each test in the lobby with a logged-in player and known prices, so the
// money checks can use plain numbers.
class GameStart : public NavTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(app().connected());
        app().assetsLoaded();
        app().login(apptest::fullLoginReply());
        // Set after the login reply, so nothing in the reply can replace them. With the same fee
        // of 10 in all 12 places, the result does not depend on which tier is selected.
        app().model->ENTRY_FEES.assign(12, 10);
        app().model->PRIZES.assign(12, 40);
        app().model->MINIGAME_PRICE = 100;
        // Login and navigation may already have been recorded; a later test compares the whole
        // list and needs it to start empty.
        app().busEvents.clear();
    }
    // Valid after the login reply, which supplies the local player.
    ShortPlayer& player() { return *app().model->localPlayer; }
    MiniGameConfirmWin* confirmWin() {
        return dynamic_cast<MiniGameConfirmWin*>(app().window("miniGameConfirmWin"));
    }
};

TEST_F(GameStart, AJoinedRoomGetsItsModelAsAServiceAndTheTableThenGivingUpLeavesIt) {
    auto room = std::make_shared<net::GameRoom>();
    room->id = 17;
    app().model->tierSelected = 4;
    net::RoomJoinEvent joined(room);
    // The join is dispatched on the client directly, so the peer needs no room of its own.
    app().server->dispatchEvent(joined);

    ASSERT_TRUE(app().container->has<KingModel>());
    // One model reached by three ways: the container, the application model and the game
    // controller. All three must agree now and let go of it together later.
    auto model = app().container->get<KingModel>();
    EXPECT_EQ(app().model->gameModel, model);
    EXPECT_EQ(model->gameRoom(), room);
    EXPECT_TRUE(model->appModel) << "injected as a service";
    EXPECT_TRUE(app().game->viewClass().is<KingView>());
    EXPECT_EQ(app().game->kingModel(), model);
    ASSERT_TRUE(app().pumpUntil(
        [&] { return app().sent(net::MessageKind::RoomRequest, C_CommType::PLAYER_READY_FOR_GAME) == 1; }));
    EXPECT_EQ(app().peer.last(net::MessageKind::RoomRequest)->roomId, 17);

    // Read before giving up, since the fee is taken during the dispatch. With a fee of 10, a
    // player holding 500 would be left with 490.
    const std::int32_t money = player().money;
    app().bus->dispatchEventWith(AppEvent::GIVE_UP_CONFIRMED);
    EXPECT_EQ(player().money, money - 10) << "leaving before the end costs the fee";
    // The local pointer still keeps the model alive, so this checks its removal from the container
    // and not its destruction.
    EXPECT_FALSE(app().container->has<KingModel>());
    EXPECT_EQ(app().model->gameModel, nullptr);
    EXPECT_EQ(app().game->kingModel(), nullptr);
    EXPECT_TRUE(app().game->isInLobby());
    // The checks above hold as soon as the dispatch returns; the leave message has to travel to
    // the peer first.
    ASSERT_TRUE(app().pumpUntil([&] { return app().sent(net::MessageKind::LeaveRoom) == 1; }));
}

TEST_F(GameStart, MiniGamesArePlayedFreeConfirmedOrRefused) {
    // A countdown at zero together with type 1 makes the scratch game the free one. The slot and
    // wheel requests below are therefore paid.
    player().minigameCountdown->setSecondsRemaining(0);
    player().miniGameType = 1;
    app().bus->dispatchEventWith(AppEvent::SCRATCH_GAME_REQ);
    EXPECT_EQ(confirmWin(), nullptr) << "the free game asks nothing";
    // Waits for a marker sent after the request, so the count below can't miss it or overlook a
    // duplicate.
    app().flush();
    EXPECT_EQ(app().sent(net::MessageKind::ZoneRequest, C_CommType::SCRATCH_GAME_REQ), 1u);

    // Not the free game, and exactly the price: confirmed, it is sent.
    player().money = 100;
    app().bus->dispatchEventWith(AppEvent::SLOT_GAME_REQ);
    auto* win = confirmWin();
    ASSERT_TRUE(win);
    EXPECT_EQ(win->price(), 100);
    app().advance(1);
    win->okButton()->dispatchEventWith(display::Event::TRIGGERED);
    app().flush();
    EXPECT_EQ(app().sent(net::MessageKind::ZoneRequest, C_CommType::SLOT_GAME_REQ), 1u);
    EXPECT_EQ(app().analytics->events.back().second.at("mode"), "paid");
    app().advance(1);
    EXPECT_EQ(confirmWin(), nullptr);

    // One below the price of 100, where exactly 100 was enough above: no window opens and the
    // request is refused at once.
    player().money = 99;
    app().bus->dispatchEventWith(AppEvent::WHEEL_GAME_REQ);
    EXPECT_EQ(confirmWin(), nullptr);
    // Equality with the full list also shows that the free and the paid request raised none of the
    // recorded events.
    EXPECT_EQ(app().busEvents, (std::vector<std::string>{AppEvent::INSUFFICIENT_FUNDS}));
}

TEST_F(GameStart, TheReplyOpensTheMiniGameAReplayResetsItAndADeclinedReplayClosesIt) {
    app().game->miniGameClass = ViewClass::of<CountingView>();
    const net::ServerObject slot = net::ServerObject().putInt("price", 100).putInt("moneyReward", 0);
    apptest::reply(*app().server, C_CommType::SLOT_GAME_RESP, slot);
    auto overlay = std::dynamic_pointer_cast<CountingView>(app().game->overlayView());
    ASSERT_TRUE(overlay);
    // The same reply with the overlay open must reuse it: one reset, no new view.
    apptest::reply(*app().server, C_CommType::SLOT_GAME_RESP, slot);
    EXPECT_EQ(overlay->resets, 1);

    // More than the price, so the confirmation opens and closing it is the sole reason that
    // nothing is sent.
    player().money = 500;
    app().bus->dispatchEventWith(AppEvent::SLOT_GAME_REQ);
    ASSERT_TRUE(confirmWin());
    confirmWin()->close();
    app().advance(1);
    EXPECT_EQ(app().game->overlayView(), nullptr);
    EXPECT_TRUE(overlay->destroyed());
    // A count of zero proves something only after the marker has arrived: a request sent before it
    // would be there too.
    app().flush();
    EXPECT_EQ(app().sent(net::MessageKind::ZoneRequest, C_CommType::SLOT_GAME_REQ), 0u);
}

}  // namespace
}  // namespace navtest
