// The seats around the table and the local player's turn timer.
#include <gtest/gtest.h>

#include <cmath>

#include "TableBoard.h"
#include "TableKit.h"
#include "components/ImageLoader.h"
#include "display/Image.h"
#include "display/TouchProcessor.h"
#include "events/AppEvent.h"
#include "events/TimeEvent.h"
#include "king/components/KingPlayerAvatar.h"
#include "king/components/TimeoutCounter.h"
#include "models/ChatModel.h"
#include "models/Countdown.h"
#include "net/ServerClient.h"
#include "net/ServerEvents.h"
#include "ui/Label.h"

namespace tabletest {
namespace {

// Checks the four seat avatars as a whole: their layout by side, the turn arrow, names and scores,
// taps, gifts and chat. build() gives the local user one of the server's seats before the board is
// made, and the board then turns the table so that this seat is at the bottom. Most changes go
// through `table` and update(), but some tests write to the model's seats directly or dispatch an
// event, because the avatars have to answer those without an update.
class SeatsTest : public TableFixture {
protected:
    void build(int ownIndex = 0) {
        for (int i = 0; i < 4; ++i) table.seats[i].userId = 100 + i;
        // Overwrites one of the ids just given out, and it has to happen before init(), since the
        // board seats the players by where the local user is found.
        table.seats[ownIndex].userId = kingtest::kLocalUser;
        table.seats[0].username = "Ayşe Nur Yılmaz";
        init();
        board.build(model, screen(), layout(), true);
    }
    Board board;
};

// Screen seat s: where its name and score stand beside the picture and where the arrow rests.
TEST_F(SeatsTest, EachSeatLaysItsPartsOutByItsSide) {
    build();
    for (int s = 0; s < 4; ++s) {
        const auto& av = *board.seats[static_cast<std::size_t>(s)];
        EXPECT_EQ(av.name(), "seat_" + std::to_string(s));
        // 18 % of 720 is 129.6, snapped to 130. The later sizes build on the snapped value, such
        // as the frame with 0.6 × 130 = 78.
        const float w = 128, h = 130;  // 10 % x 18 % of 1280 x 720
        const auto& frame = *av.frame();
        EXPECT_NEAR(frame.height(), std::round(0.6 * h), 0.01);
        const auto g = av.pictureGroup();
        EXPECT_NEAR(g->x() + frame.width() / 2, w / 2, 0.01);
        EXPECT_NEAR(g->y() + frame.height() / 2, h / 2, 0.01);
        // Measured in the seat's own coordinates, so that the labels can be compared with the
        // picture group whatever their parents are.
        const auto name = av.nameLabel()->getBounds(&av), score = av.scoreLabel()->getBounds(&av);
        const float top = g->y(), bottom = g->y() + frame.height();
        if (s % 2) {  // left and right: name above, score below
            EXPECT_NEAR(name.bottom(), top, 0.5);
            EXPECT_NEAR(score.top(), bottom, 0.5);
        } else {  // bottom and top: name to the left, score to the right, 10 % of the frame apart
            EXPECT_NEAR(name.right(), g->x() - 0.1f * frame.width(), 0.5);
            EXPECT_NEAR(score.left(), g->x() + 1.1f * frame.width(), 0.5);
            EXPECT_NEAR(name.top() + name.height / 2, top + frame.height() / 2, 0.5);
        }
        const auto d = kDirs[static_cast<std::size_t>(s)];
        // The direction leads from the seat's centre to the middle of one edge. A vertical part of
        // 1 gives 65 + 65 = 130, the lower edge.
        EXPECT_NEAR(av.arrowHome().x, w / 2 + d.x * w / 2, 0.01);
        EXPECT_NEAR(av.arrowHome().y, h / 2 + d.y * h / 2, 0.01);
        // The expected turn is folded into the range from -pi to pi before the comparison, so
        // three quarters of a turn would be compared as minus one quarter.
        EXPECT_NEAR(av.arrow()->rotation(),
                    std::remainder(kArrowTurns[static_cast<std::size_t>(s)], 2 * 3.14159265f), 1e-4);
        EXPECT_NEAR(av.arrow()->height(), 25, 0.01);  // 3.5 % of 720
        EXPECT_EQ(av.isMirrored(), s == 1);
    }
}

TEST_F(SeatsTest, ArrowBobsTowardsTheSeatWhileItIsTheSeatsTurn) {
    table.seats[2].isActive = true;
    table.state = "SELECT_CONTRACT";
    build();
    update();
    advance(0.25);
    const auto& top = *board.seats[2];
    EXPECT_TRUE(top.arrow()->visible());
    EXPECT_FALSE(board.seats[0]->arrow()->visible());
    // Top seat: the arrow rests on the seat's lower edge and bobs up, 10 % of its height.
    const float homeY = top.arrowHome().y;
    // y grows downwards, so `lowest` is the point highest up on the screen. Both start at the
    // resting place, so `highest` staying near it means that the arrow never sinks below its rest.
    float lowest = homeY, highest = homeY;
    for (int i = 0; i < 60; ++i) {
        advance(1.0 / 60);
        lowest = std::min(lowest, top.arrow()->y());
        highest = std::max(highest, top.arrow()->y());
    }
    EXPECT_NEAR(highest, homeY, 0.5);
    // The swing is 10 % of the seat's height of 130, that is 13.
    EXPECT_NEAR(lowest, homeY - 13, 0.5);

    // The seat keeps its active flag here; the state alone has to take the arrow away.
    table.state = "GAME_COMPLETE";
    update();
    advance(0.25);
    EXPECT_FALSE(top.arrow()->visible());
}

TEST_F(SeatsTest, SeatShowsShortNameLevelOnceAndTheRunningGamesScore) {
    table.state = "SELECT_CONTRACT";
    build();
    advance(0.6);
    const auto& own = *board.seats[0];
    // The last word of a longer name shrinks to its initial, while the single word used further
    // down stays whole.
    EXPECT_EQ(own.nameLabel()->text(), "Ayşe Nur Y.");
    EXPECT_EQ(own.levelLabel()->text(), "1");
    EXPECT_FALSE(own.scoreLabel()->visible());

    table.state = "GAME_RUNNING";
    table.seats[0].gameScore = -75;
    // Set to a different value so that the label can be seen to show the running game's score and
    // not the total.
    table.seats[0].totalScore = 400;
    table.seats[0].username = "Mehmet";
    update();
    advance(0.6);
    EXPECT_EQ(own.nameLabel()->text(), "Mehmet");
    EXPECT_EQ(own.scoreLabel()->text(), "-75");
    EXPECT_TRUE(own.scoreLabel()->visible());
    EXPECT_FLOAT_EQ(own.scoreLabel()->alpha(), 1);

    table.state = "GAME_COMPLETE";
    update();
    advance(0.6);
    EXPECT_FALSE(own.scoreLabel()->visible());
}

TEST_F(SeatsTest, TapOpensTheProfileOnlyOfASeatWithAPlayerRecord) {
    build();
    auto& touch = kit().stage().touchProcessor();
    // Half of the seat's 128 × 130, so the tap lands in its middle.
    const auto centre = board.seats[2]->localToGlobal({64, 65});
    touch.tap(centre.x, centre.y);
    advance(0.1);
    EXPECT_TRUE(raised.empty());  // dbId 0

    // Written to the model without an update, so the seat has to read the value when it is tapped
    // and not when it was bound.
    seat(2).dbId = 77;
    touch.tap(centre.x, centre.y);
    advance(0.1);
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0], "VIEW_INGAME_PLAYER_PROFILE player2");
}

TEST_F(SeatsTest, GiftAndChatReachOnlyTheirSeat) {
    build();
    seat(3).dbId = 31;
    net::ServerObject notice;
    notice.putInt("userDbId", 31).putInt("gift", 12);
    AppEvent gift(AppEvent::ITEM_GIFT_RECEIVED, notice);
    kit().container->eventBus()->dispatchEvent(gift);
    // The payload is a string where the listeners expect a server object. It must be ignored and
    // leave the gift just received in place.
    AppEvent broken(AppEvent::ITEM_GIFT_RECEIVED, std::string("nonsense"));
    kit().container->eventBus()->dispatchEvent(broken);
    for (int s = 0; s < 4; ++s) {
        const auto& g = board.seats[static_cast<std::size_t>(s)]->giftPicture();
        EXPECT_EQ(static_cast<bool>(g), s == 3) << s;
    }
    EXPECT_EQ(board.seats[3]->giftPicture()->url(), "app:/Assets/gifts/gift_12.png");
    EXPECT_NEAR(board.seats[3]->giftPicture()->loaderWidth(), 52, 0.01);  // 40 % of the seat's height

    net::ServerObject params;
    // The speaker is found by the name in the parameters; the ServerUser passed along is empty.
    params.putUtfString("sender", "player1");
    net::PublicMessageEvent line(net::ServerUser{}, "Merhaba", params, nullptr);
    kit().server->dispatchEvent(line);
    for (int s = 0; s < 4; ++s)
        EXPECT_EQ(board.seats[static_cast<std::size_t>(s)]->lastBubbleText(), s == 1 ? "Merhaba" : "") << s;
    params.putUtfString("sender", "somebody else");
    net::PublicMessageEvent stranger(net::ServerUser{}, "Selam", params, nullptr);
    // A sender who is not at the table changes no bubble, so seat 1 keeps its earlier line.
    kit().server->dispatchEvent(stranger);
    EXPECT_EQ(board.seats[1]->lastBubbleText(), "Merhaba");
}

TEST_F(SeatsTest, SeatsFollowTheLocalPlayersPlaceAtTheBottom) {
    build(2);
    // Own index 2: the server's seats 2, 3, 0, 1 sit at bottom, right, top, left.
    EXPECT_EQ(board.seats[0]->seat().get(), &seat(2));
    EXPECT_EQ(board.seats[1]->seat().get(), &seat(3));
    EXPECT_EQ(board.seats[2]->seat().get(), &seat(0));
    EXPECT_EQ(board.seats[3]->seat().get(), &seat(1));
    EXPECT_TRUE(board.hands[0]->isMine());
    EXPECT_EQ(board.hands[0]->zone(), seat(2).hand);
}

// The tests move the countdown by hand: decrementBy() changes the seconds and advance() only lets
// the counter's own delay and fades run. That keeps the quiet period and the number shown
// independent of each other.
class TimerTest : public TableFixture {
protected:
    void SetUp() override {
        TableFixture::SetUp();
        init();
        counter = std::make_shared<TimeoutCounter>(display::Rectangle{0, 0, 1280, 561.6f});
        screen().addChild(counter);
        counter->kingModel = model;
        // create() comes last, when the counter is on the screen and already has its model.
        counter->create();
    }
    const ui::Label& label() { return *counter->label(); }
    void tick() {
        model->timeout->decrementBy(1);
        advance(1);
    }
    std::shared_ptr<TimeoutCounter> counter;
};

TEST_F(TimerTest, ShowsTheSecondsLeftAfterTheFirstFiveSeconds) {
    // 1 % of 1280 across and 3 % of the table area's 561.6 down, about 16.8.
    EXPECT_NEAR(label().x(), 12.8, 0.51);
    EXPECT_NEAR(label().y(), 561.6 * 0.03, 0.51);
    model->timeout->setSecondsRemaining(15);
    model->timeout->decrementBy(1);  // the first tick writes 14 into the hidden label
    EXPECT_EQ(label().text(), "14");
    EXPECT_FALSE(label().visible());
    advance(4.9);
    EXPECT_FALSE(label().visible());
    // Now 5.25 s have passed since the first tick: the five quiet seconds plus a short fade that
    // must already be complete.
    advance(0.35);
    EXPECT_TRUE(label().visible());
    EXPECT_FLOAT_EQ(label().alpha(), 1);
    for (int s = 13; s >= 1; --s) {
        tick();
        EXPECT_EQ(label().text(), std::to_string(s));
        EXPECT_TRUE(label().visible());
    }
    // The loop ended at 1, so this tick reaches zero, where the label is emptied and hidden
    // instead of showing 0.
    tick();
    EXPECT_EQ(label().text(), "");
    EXPECT_FALSE(label().visible());
}

TEST_F(TimerTest, ResetOfANewUpdateRestartsTheQuietSeconds) {
    model->timeout->setSecondsRemaining(10);
    model->timeout->decrementBy(1);
    advance(6);
    EXPECT_TRUE(label().visible());
    model->timeout->reset();
    EXPECT_FALSE(label().visible());
    model->timeout->setSecondsRemaining(10);
    model->timeout->decrementBy(1);
    // Seven seconds after the very first tick but only one after the new one. The label stays
    // hidden because reset() made the five quiet seconds start again.
    advance(1);
    EXPECT_FALSE(label().visible());
}

TEST_F(TimerTest, NeverShowsWhileNoGameIsOn) {
    for (const char* state : {"GAME_COMPLETE", "MATCH_COMPLETE", "WAITING_FOR_PLAYERS"}) {
        model->state = state;
        model->timeout->setSecondsRemaining(20);
        model->timeout->decrementBy(1);
        // Longer than the quiet period and its fade, so a label that was merely waiting would have
        // appeared.
        advance(6);
        EXPECT_FALSE(label().visible()) << state;
        EXPECT_EQ(label().text(), "") << state;
        // Ends this countdown so that the next state starts with a fresh first tick.
        model->timeout->reset();
    }
}

}  // namespace
}  // namespace tabletest
