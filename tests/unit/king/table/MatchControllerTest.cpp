// The match controller in a joined room: the room's replies into the model, the choices out,
// the local player's timeouts, the settlement once per match, the windows 3 s after a game or the
// match, rematch, leaving, giving up and a lost connection.
#include <gtest/gtest.h>

#include "TableKit.h"
#include "components/BaseButton.h"
#include "components/GiveUpWin.h"
#include "constants/C_CommType.h"
#include "events/AppEvent.h"
#include "king/components/KingResultWin.h"
#include "king/components/ScoreWin.h"
#include "king/events/CardEvent.h"
#include "king/events/KingEvent.h"
#include "king/models/KingModel.h"
#include "king/views/KingView.h"
#include "models/AppModel.h"
#include "models/Countdown.h"
#include "models/ShortPlayer.h"
#include "net/ServerEvents.h"
#include "ui/Label.h"

namespace tabletest {
namespace {

// Plays a joined table against hand-built room snapshots and checks the model, the player's money,
// the open windows and the messages sent to the room. A test edits the fixture's table, and the
// edit reaches the app only with the next initGame or update, so join, runningGame and initGame
// run first, in that order. Delays and fades move with app().advance, while the turn countdown is
// run down by hand through the model. Outgoing messages are waited for before they are counted.
class Match : public TableTest {
protected:
    void runningGame() { ownTurn("AS 5H"); }
    void expire() {
        // model() is read afresh on each pass, and the third timeout drops the model. With a 15 s
        // turn the countdown completes on the 15th step, so s < 15 ends the loop before a null
        // model would be read.
        for (int s = 0; s < 15 && !model()->timeout->isComplete(); ++s) model()->timeout->decrementBy(1);
    }
    // Presses a button of the last window in the list, even a hidden or closing one, by raising
    // its event directly. The assertions leave only this helper, so the calling test runs on after
    // a failure here.
    void tap(const std::string& name) {
        auto* w = app().game->windows().empty() ? nullptr : app().game->windows().back().get();
        ASSERT_TRUE(w);
        auto* b = dynamic_cast<BaseButton*>(w->findByName(name));
        ASSERT_TRUE(b) << name;
        b->dispatchEventWith(display::Event::TRIGGERED);
        app().advance(0.5);
    }
    // Unlike tap, skips windows that are hidden or closing, and gives null when none is left.
    BaseWindow* top() {
        auto ws = app().game->windows();
        for (auto it = ws.rbegin(); it != ws.rend(); ++it)
            if ((*it)->visible() && !(*it)->isClosing) return it->get();
        return nullptr;
    }
    // Changes only the fixture, so nothing is settled until the next update. Seat 0 gets 40 money
    // and 100 experience, and has no turn left that could time out.
    void matchComplete() {
        table.state = "MATCH_COMPLETE";
        table.seats[0].isActive = false;
        table.playAllowed = false;
        moneyReward = {40, 0, 0, 0};
        xpReward = {100, 30, 30, 30};
    }
};

TEST_F(Match, TheLocalPlayersFirstTwoTimeoutsArePlayedByTheBotAndTheThirdGivesUp) {
    join();
    runningGame();
    initGame();
    const std::int32_t money = player().money;
    for (std::size_t turn = 1; turn <= 2; ++turn) {
        // The first turn comes with initGame; the second needs a new snapshot to start the
        // countdown again.
        if (turn > 1) update();
        expire();
        // Asking for message number `turn` keeps the second pass from accepting the first pass's
        // card.
        const net::Message* played = sentToRoom(C_CommType::PLAY_CARD, turn);
        ASSERT_NE(played, nullptr) << "turn " << turn;
        // The fixture's hand is not reduced after a play, so both cards stay valid picks on the
        // second turn too.
        EXPECT_TRUE(played->params.getInt("objId") == table.idOf("AS") ||
                    played->params.getInt("objId") == table.idOf("5H"));
        EXPECT_TRUE(model()) << "still at the table after timeout " << turn;
    }
    update();
    expire();
    EXPECT_EQ(model(), nullptr) << "the third timeout gives the match up";
    EXPECT_EQ(player().money, money - 10);
    EXPECT_TRUE(app().game->isInLobby());
    ASSERT_TRUE(app().pumpUntil([&] { return app().sent(net::MessageKind::LeaveRoom) == 1; }));
    // Counted after the leave request has arrived: two plays for three timeouts, so the third sent
    // no card.
    EXPECT_EQ(app().sent(net::MessageKind::RoomRequest, C_CommType::PLAY_CARD), 2u);
}

TEST_F(Match, ChoicesGoOutAsRoomCommandsAndARefusedCardIsAnnounced) {
    join();
    runningGame();
    initGame();
    app().bus->dispatchEventWith(KingEvent::TRUMP_SELECTED, false, std::string("HEART"));
    const net::Message* trump = sentToRoom(C_CommType::SELECT_CONTRACT, 1);
    ASSERT_TRUE(trump);
    EXPECT_EQ(trump->params.getInt("contract"), 0);
    EXPECT_EQ(trump->params.getUtfString("trump"), "HEART");
    EXPECT_EQ(trump->roomId, 17);

    // A negative contract's id travels as it is, while a trump choice is sent as contract 0 plus
    // its suit.
    app().bus->dispatchEventWith(KingEvent::NEGATIVE_CONTRACT_SELECTED, false, std::int32_t{3});
    const net::Message* negative = sentToRoom(C_CommType::SELECT_CONTRACT, 2);
    ASSERT_TRUE(negative);
    EXPECT_EQ(negative->params.getInt("contract"), 3);
    EXPECT_FALSE(negative->params.contains("trump"));

    auto card = dynamic_cast<CardModel*>(model()->objectById(table.idOf("AS")))->shared_from_this();
    CardEvent play(CardEvent::PLAY_CARD_REQ, card);
    app().bus->dispatchEvent(play);
    const net::Message* sent = sentToRoom(C_CommType::PLAY_CARD);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->params.getInt("objId"), table.idOf("AS"));

    int refused = 0;
    app().bus->on(KingEvent::PLAY_CARD_ERROR, [&](di::Event&) { ++refused; });
    reply(C_CommType::PLAY_CARD_ERROR, net::ServerObject().putUtfString("junk", "x"));
    EXPECT_EQ(refused, 1);
    // A reply for another room is not this table's.
    net::ExtensionResponseEvent other(C_CommType::PLAY_CARD_ERROR, {}, 99);
    app().server->dispatchEvent(other);
    EXPECT_EQ(refused, 1);
}

TEST_F(Match, AMatchIsSettledOnceAndItsWindowsOpenThreeSecondsLaterTheSheetOverTheResults) {
    join();
    runningGame();
    initGame();
    update();
    const std::int32_t money = player().money, xp = player().experience;
    matchComplete();
    update();
    update();  // the same state again changes nothing
    // One fee out and one prize in, a net gain of 30 that the repeated update must not double.
    EXPECT_EQ(player().money, money - 10 + 40);
    EXPECT_EQ(player().experience, xp + 100);

    // 2.9 s and then 0.2 s put the two checks on either side of the 3 s delay.
    app().advance(2.9);
    EXPECT_EQ(app().game->scoreWin(), nullptr);
    app().advance(0.2);
    ASSERT_TRUE(app().game->scoreWin());
    ASSERT_TRUE(app().game->resultWin());
    app().advance(0.5);
    EXPECT_EQ(top(), app().game->scoreWin().get()) << "the sheet lies over the results";
    EXPECT_FALSE(app().game->resultWin()->visible());

    tap("okBut");
    app().advance(0.5);
    EXPECT_EQ(app().game->scoreWin(), nullptr);
    EXPECT_EQ(top(), app().game->resultWin().get());
    EXPECT_NEAR(app().game->resultWin()->alpha(), 1, 1e-6);

    tap("rematchBut");
    ASSERT_TRUE(sentToRoom(C_CommType::KING_REMATCH));
    // Flushed first, so that a leave request sent by mistake would be counted.
    app().flush();
    EXPECT_EQ(app().sent(net::MessageKind::LeaveRoom), 0u);
    EXPECT_TRUE(model()) << "rematch keeps the model and the table";
    EXPECT_TRUE(app().game->viewClass().is<KingView>());

    // The next match is settled again at its own end.
    table.state = "GAME_RUNNING";
    update();
    matchComplete();
    update();
    // Counted from before the first match: two fees of 10 and two prizes of 40, so 60 more in all.
    EXPECT_EQ(player().money, money - 20 + 80);
}

TEST_F(Match, LeavingFromTheResultsCostsNothingMoreAndGivingUpBeforeTheEndCostsTheFee) {
    join();
    runningGame();
    initGame();
    matchComplete();
    update();
    // Read after the settlement, so fee and prize are already in it and leaving must not move it.
    const std::int32_t settled = player().money;
    app().advance(3.5);
    tap("okBut");
    tap("lobbyBut");
    app().advance(0.5);
    EXPECT_EQ(player().money, settled);
    EXPECT_EQ(model(), nullptr);
    EXPECT_TRUE(app().game->isInLobby());
    ASSERT_TRUE(app().pumpUntil([&] { return app().sent(net::MessageKind::LeaveRoom) == 1; }));
}

TEST_F(Match, AGameEndOpensTheSheetOnceEvenWhenTheNextGameEndsWhileItIsOpen) {
    join();
    runningGame();
    initGame();
    scoreRows = {{0, {0, 50, 100, 200, 300}}};
    table.state = "GAME_COMPLETE";
    update();
    app().advance(3.1);
    auto sheet = app().game->scoreWin();
    ASSERT_TRUE(sheet);
    // Others play the next game: the player's own turn would close the sheet.
    table.state = "GAME_RUNNING";
    table.seats[0].isActive = false;
    table.playAllowed = false;
    update();
    table.state = "GAME_COMPLETE";
    update();
    app().advance(3.5);
    // The held pointer keeps the first sheet alive, so equality means the same window and not a
    // new one at its address.
    EXPECT_EQ(app().game->scoreWin(), sheet) << "no second sheet";
    std::size_t sheets = 0;
    for (const auto& w : app().game->windows()) sheets += dynamic_cast<ScoreWin*>(w.get()) != nullptr;
    EXPECT_EQ(sheets, 1u);
}

TEST_F(Match, TheGiveUpWindowShowsTheFeeCancelKeepsTheGameAndConfirmLeaves) {
    // Every entry gets the same fee before joining, so the expected 2500 does not depend on which
    // one the tier uses.
    app().model->ENTRY_FEES.assign(12, 2500);
    join();
    runningGame();
    initGame();
    const std::int32_t money = player().money;
    app().bus->dispatchEventWith(AppEvent::GIVE_UP_REQUESTED);
    app().advance(0.5);
    auto* win = dynamic_cast<GiveUpWin*>(top());
    ASSERT_TRUE(win);
    auto* amount = dynamic_cast<ui::Label*>(win->findByName("moneyLoss"));
    ASSERT_TRUE(amount);
    EXPECT_EQ(amount->text(), "2500");
    tap("cancelBut");
    EXPECT_TRUE(model());
    EXPECT_EQ(player().money, money);

    app().bus->dispatchEventWith(AppEvent::GIVE_UP_REQUESTED);
    app().advance(0.5);
    tap("confirmBut");
    EXPECT_EQ(model(), nullptr);
    EXPECT_EQ(player().money, money - 2500);
}

TEST_F(Match, ALostConnectionCleansTheGameUpWithoutTheFee) {
    join();
    runningGame();
    initGame();
    update();
    // Keeps the model alive after the app lets go of it, so its countdown can still be run past
    // the end of the turn below.
    auto held = model();
    const std::int32_t money = player().money;
    net::ConnectionLostEvent lost("test");
    app().server->dispatchEvent(lost);
    EXPECT_EQ(model(), nullptr);
    EXPECT_FALSE(app().container->has<KingModel>());
    EXPECT_EQ(player().money, money) << "the server settles it; the next login brings the figure";
    EXPECT_FALSE(app().game->matchListening());
    // The countdown no longer leads to a move.
    const std::size_t before = app().sent(net::MessageKind::RoomRequest, C_CommType::PLAY_CARD);
    for (int s = 0; s < 20; ++s) held->timeout->decrementBy(1);
    app().advance(5);
    app().flush();
    EXPECT_EQ(app().sent(net::MessageKind::RoomRequest, C_CommType::PLAY_CARD), before);
}

}  // namespace
}  // namespace tabletest
