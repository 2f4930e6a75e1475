// The local player's turn at the table: the timer shows on every own turn, a move the bot made for
// the player and the give-up after the third miss are told (the notice over the whole table), the
// third miss ends the room safely from inside the countdown and takes the table's windows with it,
// a turn spent behind a window, the menu's options or the chat panel is not a miss, and an open
// score sheet makes way for the player's own turn.
#include <gtest/gtest.h>

#include <array>

#include "TableKit.h"
#include "components/AlertWindow.h"
#include "components/ChatPanel.h"
#include "components/IngameMenu.h"
#include "constants/C_CommType.h"
#include "display/Stage.h"
#include "display/TouchProcessor.h"
#include "display/Window.h"
#include "events/AppEvent.h"
#include "king/components/ScoreWin.h"
#include "king/components/TimeoutCounter.h"
#include "king/models/KingModel.h"
#include "king/views/KingView.h"
#include "models/Countdown.h"
#include "ui/Label.h"

namespace tabletest {
namespace {

class Turn : public TableTest {
protected:
    void myTurn() { ownTurn("AS 5H 7H"); }
    // One second of the turn countdown, as the one-second timer moves it by the wall clock, and
    // the animation time that the frames of that second brought (less when frames come slowly).
    void second(double animationTime = 1) {
        model()->timeout->decrementBy(1);
        app().advance(animationTime);
    }
    // Runs the countdown out through a raw pointer: nothing of the test holds the model while
    // the last second's handlers run.
    void runOut() {
        Countdown* clock = model()->timeout.get();
        const std::int32_t left = clock->getSecondsRemaining();
        for (std::int32_t s = 0; s < left; ++s) clock->decrementBy(1);
    }
    TimeoutCounter* timer() { return dynamic_cast<TimeoutCounter*>(app().root->findByName("turnTimer")); }
    std::size_t played() { return app().sent(net::MessageKind::RoomRequest, C_CommType::PLAY_CARD); }
    const ui::Label* alertText() {
        for (const auto& w : app().game->windows())
            if (auto* l = dynamic_cast<ui::Label*>(w->findByName("alertText"))) return l;
        return nullptr;
    }
    // A finger on the middle of what bears that name, and the time the app takes to answer it.
    void tapOn(const std::string& name, double thenFor = 0.6) {
        auto* obj = app().root->findByName(name);
        ASSERT_TRUE(obj) << name;
        const auto b = obj->getBounds(nullptr);
        app().screenWindow->stage().touchProcessor().tap(b.x + b.width / 2, b.y + b.height / 2);
        app().advance(thenFor);
    }
    void openGiveUpFromTheMenu() {
        tapOn("ingameMenuIcon");
        tapOn(IngameMenu::GIVE_UP);
        ASSERT_TRUE(app().window("giveUpWin"));
    }
};

// Children indices from the stage down: a later path draws over an earlier one.
std::vector<int> drawPath(const display::DisplayObject& obj) {
    std::vector<int> path;
    for (const display::DisplayObject* o = &obj; o->parent(); o = o->parent())
        path.insert(path.begin(), o->parent()->getChildIndex(o));
    return path;
}

// Drawn at all: it and every parent visible and not transparent.
bool shown(const display::DisplayObject& obj) {
    for (const display::DisplayObject* o = &obj; o; o = o->parent())
        if (!o->visible() || o->alpha() < 0.01f) return false;
    return true;
}

TEST_F(Turn, TheTimerShowsOnEveryOwnTurnAndTheBotsMovesAndTheGiveUpAreTold) {
    join();
    myTurn();
    initGame();
    app().advance(0.5);
    // Frames at their rate, then frames so slow (large screens) that each second of the wall
    // clock brings only the frame loop's longest step of animation time.
    const std::array<double, 2> animationPerSecond = {1.0, 0.25};
    for (std::size_t miss = 1; miss <= 2; ++miss) {
        const double frames = animationPerSecond[miss - 1];
        update();
        ASSERT_TRUE(timer());
        for (int s = 0; s < 4; ++s) second(frames);
        EXPECT_FALSE(timer()->label()->visible()) << "quiet at first, turn " << miss;
        second(frames);
        second(frames);
        app().advance(0.25);
        EXPECT_TRUE(timer()->label()->visible()) << "turn " << miss;
        EXPECT_EQ(timer()->label()->text(), "9");
        while (model()->timeout->getSecondsRemaining() > 0) second(frames);
        ASSERT_NE(sentToRoom(C_CommType::PLAY_CARD, miss), nullptr);
        app().advance(0.5);
        EXPECT_TRUE(shown(*timer()->notice()));
        EXPECT_EQ(timer()->notice()->text(), "Time's up: a move was made for you (" +
                                                 std::to_string(3 - miss) + " more and you leave the table)");
        app().advance(4);
        EXPECT_FALSE(shown(*timer()->notice())) << "the notice is short";
    }
    update();
    runOut();
    EXPECT_EQ(model(), nullptr);
    app().advance(1);
    EXPECT_TRUE(app().game->isInLobby());
    ASSERT_TRUE(alertText());
    EXPECT_EQ(alertText()->text(),
              "Your time ran out three times: you left the table and the entry fee was charged.");
}

TEST_F(Turn, TheThirdMissEndsTheRoomFromInsideTheCountdownAndNothingRunsOnAfterwards) {
    join();
    myTurn();
    initGame();
    for (std::size_t miss = 1; miss <= 2; ++miss) {
        update();
        runOut();
        ASSERT_NE(sentToRoom(C_CommType::PLAY_CARD, miss), nullptr);
    }
    update();
    std::weak_ptr<KingModel> gone = model();
    // Navigation away from the table completes while the countdown is still raising.
    runOut();
    app().advance(2);
    EXPECT_TRUE(gone.expired()) << "the room's model is released with the table";
    EXPECT_TRUE(app().game->isInLobby());
    app().flush();
    EXPECT_EQ(played(), 2u);
    EXPECT_EQ(app().sent(net::MessageKind::LeaveRoom), 1u);
}

TEST_F(Turn, TheNoticeOfAMoveMadeForThePlayerStandsReadableOverTheWholeTableForItsThreeSeconds) {
    join();
    myTurn();
    initGame();
    app().advance(0.5);
    update();
    runOut();
    ASSERT_NE(sentToRoom(C_CommType::PLAY_CARD), nullptr);
    app().advance(0.3);
    const ui::Label* notice = timer()->notice().get();
    ASSERT_TRUE(notice && shown(*notice));
    EXPECT_NE(notice->text().find("(2 more"), std::string::npos) << notice->text();
    // Over the cards, the seats, the menu and the chat panel: over all that the table draws.
    for (const auto& child : view()->children()) {
        if (child.get() == timer()) continue;
        EXPECT_GT(drawPath(*notice), drawPath(*child)) << child->name();
    }
    // White on a dark band that holds the whole text.
    EXPECT_EQ(notice->format().color, 0xFFFFFFu);
    const auto* band = timer()->findByName("turnNoticeBand");
    ASSERT_TRUE(band && shown(*band));
    EXPECT_LT(drawPath(*band), drawPath(*notice));
    const auto t = notice->textBounds();
    const auto from = notice->localToGlobal({t.x, t.y}),
               to = notice->localToGlobal({t.x + t.width, t.y + t.height});
    const auto b = band->getBounds(nullptr);
    EXPECT_TRUE(from.x >= b.x && from.y >= b.y && to.x <= b.x + b.width && to.y <= b.y + b.height)
        << "the text runs out of its band";
    app().advance(2.8);
    EXPECT_TRUE(shown(*notice)) << "read for 3 s";
    float opacity = 1;
    for (const display::DisplayObject* o = band; o; o = o->parent()) opacity *= o->alpha();
    EXPECT_NEAR(opacity, 1, 1e-6);
    app().advance(1);
    EXPECT_FALSE(shown(*notice));
    EXPECT_FALSE(shown(*band));
}

// The own turn that begins, by the state of the game it begins in.
struct OwnTurn {
    const char* state;
    const char* what;
};

class SheetOpen : public Turn, public ::testing::WithParamInterface<OwnTurn> {};

TEST_P(SheetOpen, TheScoreSheetClosesAsByItsOkWhenThePlayersOwnTurnBegins) {
    join();
    myTurn();
    initGame();
    scoreRows = {{0, {0, 50, 100, 200, 300}}};
    table.state = "GAME_COMPLETE";
    table.playAllowed = false;
    table.seats[0].isActive = false;
    update();
    app().advance(3.5);
    const auto sheet = app().game->scoreWin();
    ASSERT_TRUE(sheet);
    // Another seat's turn leaves the sheet to the player.
    table.state = GetParam().state;
    table.seats[1].isActive = true;
    update();
    app().advance(0.5);
    EXPECT_EQ(app().game->scoreWin(), sheet);
    EXPECT_FALSE(sheet->isClosing);

    table.seats[1].isActive = false;
    table.seats[0].isActive = true;
    table.playAllowed = true;
    update();
    EXPECT_TRUE(sheet->isClosing) << GetParam().what;
    EXPECT_TRUE(model()->turnSeen()) << "the table is the player's for the whole turn";
    app().advance(0.5);
    EXPECT_EQ(app().game->scoreWin(), nullptr);
    EXPECT_TRUE(app().game->windows().empty());
    EXPECT_TRUE(app().game->tableInView());
}

INSTANTIATE_TEST_SUITE_P(Turns, SheetOpen,
                         ::testing::Values(OwnTurn{"SELECT_CONTRACT", "the contract or trump choice"},
                                           OwnTurn{"GAME_RUNNING", "a card"}));

TEST_F(Turn, TheThirdMissTakesTheTablesWindowsAwayAndALateGiveUpLeavesNothingAgain) {
    join();
    myTurn();
    initGame();
    app().advance(0.5);
    for (std::size_t miss = 1; miss <= 2; ++miss) {
        update();
        runOut();
        ASSERT_NE(sentToRoom(C_CommType::PLAY_CARD, miss), nullptr);
    }
    update();
    second();
    // The player thinks of giving up, and the turn runs out meanwhile.
    ASSERT_NO_FATAL_FAILURE(openGiveUpFromTheMenu());
    runOut();
    app().advance(1);
    ASSERT_TRUE(app().game->isInLobby());
    ASSERT_TRUE(alertText());
    EXPECT_EQ(app().game->windows().size(), 1u) << "only the lobby's alert is left";
    ASSERT_NO_FATAL_FAILURE(tapOn("okBut", 1));
    EXPECT_TRUE(app().game->windows().empty()) << "no window of the table comes back over the lobby";
    // A give-up that arrives when no game is on any more asks the server for nothing.
    app().bus->dispatchEventWith(AppEvent::GIVE_UP_CONFIRMED);
    app().advance(0.5);
    app().flush();
    EXPECT_EQ(app().sent(net::MessageKind::LeaveRoom), 1u);
    EXPECT_TRUE(app().game->windows().empty());
}

// What covers the table while the next turn comes and runs out, each opened as the player opens it.
enum class Cover { Window, GiveUpWindow, MenuOptions, ChatPanel };

class CoveredTurn : public Turn, public ::testing::WithParamInterface<Cover> {
protected:
    void cover() {
        switch (GetParam()) {
            case Cover::Window:
                ASSERT_TRUE(app().game->displayWindow(std::make_shared<AlertWindow>("T_InsufficientFunds")));
                app().advance(0.5);
                break;
            case Cover::GiveUpWindow:
                ASSERT_NO_FATAL_FAILURE(openGiveUpFromTheMenu());
                break;
            case Cover::MenuOptions: {
                ASSERT_NO_FATAL_FAILURE(tapOn("ingameMenuIcon"));
                auto* menu = dynamic_cast<IngameMenu*>(app().root->findByName("ingameMenu"));
                ASSERT_TRUE(menu && menu->optionsOpen());
                break;
            }
            case Cover::ChatPanel:
                ASSERT_NO_FATAL_FAILURE(tapOn("ingameChatIcon", 1));
                ASSERT_TRUE(view()->chatPanel()->visible());
                break;
        }
        ASSERT_FALSE(app().game->tableInView());
    }
};

TEST_P(CoveredTurn, TurnsThatRunOutBehindItAreMovedForThePlayerButAreNotMisses) {
    join();
    table.state = "GAME_RUNNING";
    table.setContract(0);
    table.hand(0, "AS 5H 7H");
    initGame();
    app().advance(0.5);
    cover();
    myTurn();
    for (std::size_t turn = 1; turn <= 3; ++turn) {
        update();
        for (int s = 0; s < 15; ++s) second();
        ASSERT_NE(sentToRoom(C_CommType::PLAY_CARD, turn), nullptr) << "the bot plays turn " << turn;
        ASSERT_TRUE(model()) << "still at the table after turn " << turn;
        EXPECT_EQ(model()->me()->timeoutsRemaining, 3);
    }
}

TEST_P(CoveredTurn, ATurnThatBeganInViewCountsWhateverIsOpenedLater) {
    join();
    myTurn();
    initGame();
    app().advance(0.5);
    update();
    second();
    cover();
    for (int s = 0; s < 15 && model()->timeout->getSecondsRemaining() > 0; ++s) second();
    ASSERT_NE(sentToRoom(C_CommType::PLAY_CARD), nullptr);
    EXPECT_EQ(model()->me()->timeoutsRemaining, 2);
}

INSTANTIATE_TEST_SUITE_P(Covers, CoveredTurn,
                         ::testing::Values(Cover::Window, Cover::GiveUpWindow, Cover::MenuOptions,
                                           Cover::ChatPanel));

}  // namespace
}  // namespace tabletest
