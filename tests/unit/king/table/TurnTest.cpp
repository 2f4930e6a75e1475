// The local player's turn at the table: the timer shows on every own turn, a move the bot made for
// the player and the give-up after the third miss are told, the third miss ends the room safely
// from inside the countdown, and a turn spent behind a window or the chat panel is not a miss.
#include <gtest/gtest.h>

#include <array>

#include "TableKit.h"
#include "components/ChatPanel.h"
#include "components/IngameMenu.h"
#include "constants/C_CommType.h"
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
};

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
        EXPECT_TRUE(timer()->notice()->visible());
        EXPECT_EQ(timer()->notice()->text(), "Time's up: a move was made for you (" +
                                                 std::to_string(3 - miss) + " more and you leave the table)");
        app().advance(4);
        EXPECT_FALSE(timer()->notice()->visible()) << "the notice is short";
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

// What covers the table while the next turn comes and runs out.
enum class Cover { ScoreSheet, GiveUpWindow, ChatPanel };

class CoveredTurn : public Turn, public ::testing::WithParamInterface<Cover> {
protected:
    void cover() {
        switch (GetParam()) {
            case Cover::ScoreSheet:
                table.state = "GAME_COMPLETE";
                table.playAllowed = false;
                table.seats[0].isActive = false;
                update();
                app().advance(3.5);
                ASSERT_TRUE(app().game->scoreWin());
                break;
            case Cover::GiveUpWindow:
                app().bus->dispatchEventWith(AppEvent::GIVE_UP_REQUESTED);
                app().advance(0.5);
                break;
            case Cover::ChatPanel:
                auto* menu = dynamic_cast<IngameMenu*>(app().root->findByName("ingameMenu"));
                ASSERT_TRUE(menu);
                menu->dispatchEventWith(IngameMenu::CHAT_REQ);
                app().advance(0.6);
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
    if (GetParam() == Cover::ScoreSheet) GTEST_SKIP() << "the sheet opens between games only";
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
                         ::testing::Values(Cover::ScoreSheet, Cover::GiveUpWindow, Cover::ChatPanel));

}  // namespace
}  // namespace tabletest
