// The card table's screen and its windows: seats by screen place, a second first snapshot, the
// chat button before the game, the score sheet's cells, the results' places and buttons, the
// in-game menu and the speech bubble.
#include <gtest/gtest.h>

#include "TableKit.h"
#include "components/BaseButton.h"
#include "components/ChatPanel.h"
#include "components/IngameMenu.h"
#include "components/SpeechBubble.h"
#include "controllers/LocalDataController.h"
#include "display/SliceImage.h"
#include "display/Stage.h"
#include "events/AppEvent.h"
#include "king/components/CardZoneComp.h"
#include "king/components/KingPlayerAvatar.h"
#include "king/components/KingResultWin.h"
#include "king/components/ScoreWin.h"
#include "king/models/KingModel.h"
#include "king/views/KingView.h"
#include "models/AppModel.h"
#include "models/ShortPlayer.h"
#include "ui/Label.h"

namespace tabletest {
namespace {

// Brings up the table screen and its windows and checks them by the names, positions and texts of
// their display objects. dealt fills the fixture's table with a contract still to be chosen, and
// initGame turns that into the model and the seats, so tests that need players call join, dealt
// and initGame in that order. The menu tests need only the joined room, and the speech bubble not
// even that. app().advance runs the fades before visibility or final sizes are read.
class Screen : public TableTest {
protected:
    void dealt() {
        table.state = "SELECT_CONTRACT";
        table.hand(0, "AS KS QS");
        table.hand(1, "2C 3C 4C");
        table.hand(2, "2D 3D 4D");
        table.hand(3, "2H 3H 4H");
    }
    display::DisplayObject* find(const std::string& name) { return app().root->findByName(name); }
    // The half second lets the opening run before anything is read. The raw pointer returned does
    // not own the window.
    BaseWindow* openWindow(const std::shared_ptr<BaseWindow>& w) {
        app().game->displayWindow(w);
        app().advance(0.5);
        return w.get();
    }
    // Gives a marker text when the root is null, the name is not found or the object is not a
    // label, so a miss shows as a failed comparison and not as a crash.
    std::string text(display::DisplayObject* root, const std::string& name) {
        auto* l = root ? dynamic_cast<ui::Label*>(root->findByName(name)) : nullptr;
        return l ? l->text() : "<none>";
    }
};

TEST_F(Screen, TheLocalPlayerSitsAtTheBottomWhateverItsServerIndex) {
    ownIndex = 2;
    join();
    dealt();
    initGame();
    app().advance(0.5);
    ASSERT_TRUE(view());
    // Server seats 2, 3, 0, 1 sit at the bottom, right, top and left.
    const std::array<int, 4> screenOf = {2, 3, 0, 1};
    // i is the server's index into players, while the seat names count screen places from the
    // bottom. Here the place is (i - 2 + 4) % 4, so server seat 3 is looked up as seat_1, on the
    // right.
    for (int i = 0; i < 4; ++i) {
        auto* avatar = dynamic_cast<KingPlayerAvatar*>(
            find("seat_" + std::to_string(screenOf[static_cast<std::size_t>(i)])));
        ASSERT_TRUE(avatar) << "seat " << i;
        EXPECT_EQ(avatar->seat().get(), model()->players[static_cast<std::size_t>(i)].get());
    }
    auto* bottom = find("seat_0");
    auto* right = find("seat_1");
    auto* top = find("seat_2");
    auto* left = find("seat_3");
    const auto area = KingView::tableRect;
    // Seat heights are shares of the table's own rectangle, while the hand zone further down is
    // measured against the full 720.
    EXPECT_NEAR(bottom->x(), 640, 1);
    EXPECT_NEAR(bottom->y(), area.height * 0.91, 1);
    EXPECT_NEAR(right->x(), 1280 * 0.95, 1);
    EXPECT_NEAR(right->y(), area.height * 0.46, 1);
    EXPECT_NEAR(top->y(), area.height * 0.09, 1);
    EXPECT_NEAR(left->x(), 1280 * 0.05, 1);
    EXPECT_EQ(model()->players[2]->vector.y, -1) << "the own seat looks up to the table";
    auto* hand = find("handZone_0");
    ASSERT_TRUE(hand);
    EXPECT_NEAR(hand->x(), 1280 * 0.15, 1);
    EXPECT_NEAR(hand->y(), 720 * 0.80, 1);
    EXPECT_TRUE(dynamic_cast<CardZoneComp*>(hand)->isMine());
}

TEST_F(Screen, ASecondFirstSnapshotReplacesTheGameElementsAndTheChatWaitsForTheGame) {
    join();
    auto* menu = dynamic_cast<IngameMenu*>(find("ingameMenu"));
    ASSERT_TRUE(menu);
    menu->dispatchEventWith(IngameMenu::CHAT_REQ);
    EXPECT_EQ(find("chatPanel"), nullptr) << "no panel before the game";

    dealt();
    initGame();
    initGame();
    app().advance(0.5);
    ASSERT_TRUE(view());
    EXPECT_EQ(view()->avatars().size(), 4u);
    // The second snapshot must replace the elements and not add another set, which would make
    // these counts 2.
    int layers = 0, panels = 0;
    for (int i = 0; i < view()->numChildren(); ++i) {
        layers += view()->getChildAt(i)->name() == "gameLayer";
        panels += view()->getChildAt(i)->name() == "chatPanel";
    }
    EXPECT_EQ(layers, 1);
    EXPECT_EQ(panels, 1);
    // Compared by identity: an avatar still holding a player of the replaced model would count 0.
    for (const auto& a : view()->avatars())
        EXPECT_EQ(std::count_if(model()->players.begin(), model()->players.end(),
                                [&](const auto& p) { return p == a->seat(); }),
                  1)
            << "bound to the new seats";
    auto* chat = view()->chatPanel().get();
    EXPECT_FALSE(chat->visible());
    menu->dispatchEventWith(IngameMenu::CHAT_REQ);
    app().advance(0.6);
    EXPECT_TRUE(chat->visible());
    EXPECT_NEAR(chat->alpha(), 1, 1e-6);
    EXPECT_EQ(view()->getChildIndex(chat), view()->numChildren() - 2)
        << "the panel lies over everything but the turn timer";
    EXPECT_EQ(view()->getChildAt(view()->numChildren() - 1)->name(), "turnTimer");
}

TEST_F(Screen, TheScoreSheetShowsPlayedGamesWithTheDeclarerInGreenAndTheRestAsGreyZeros) {
    join();
    dealt();
    // Contract 0 was declared by seat 1 and contract 3 by seat 2; the four numbers after the
    // declarer belong to seats 0 to 3.
    scoreRows = {{0, {1, 100, 150, 50, 350}}, {3, {2, -60, 0, -120, 0}}};
    table.seats[1].totalScore = 90;
    initGame();
    auto sheetWin = std::make_shared<ScoreWin>();
    openWindow(sheetWin);
    auto& sheet = *sheetWin->sheet();
    auto label = [&](const std::string& n) { return dynamic_cast<ui::Label*>(sheet.findByName(n)); };
    // Cells are named by contract, line and seat: score_0_0_1 is the first trump game for seat 1,
    // which is 150 in the rows above.
    ASSERT_TRUE(label("score_0_0_1"));
    EXPECT_EQ(label("score_0_0_1")->text(), "150");
    EXPECT_EQ(label("score_0_0_1")->format().color, ScoreWin::DECLARER_COLOUR);
    EXPECT_EQ(label("score_0_0_0")->format().color, 0xFFFFFFu);
    EXPECT_EQ(label("score_3_0_2")->text(), "-120");
    EXPECT_EQ(label("score_3_0_2")->format().color, ScoreWin::DECLARER_COLOUR);
    // Contract 0 has a single row, so its second line is unplayed and shows a grey zero.
    EXPECT_EQ(label("score_0_1_0")->text(), "0");
    EXPECT_EQ(label("score_0_1_0")->format().color, ScoreWin::UNPLAYED_COLOUR);
    EXPECT_TRUE(label("score_0_7_3")) << "trump has eight lines";
    EXPECT_FALSE(label("score_0_8_3"));
    EXPECT_TRUE(label("score_1_1_3")) << "a negative contract two";
    EXPECT_FALSE(label("score_1_2_3"));
    EXPECT_EQ(label("total_1")->text(), "90");
    // The sheet's columns follow the server's seat order.
    EXPECT_LT(label("name_0")->x(), label("name_1")->x());
}

TEST_F(Screen, TheResultsFollowTheMatchTotalAndRematchNeedsTheFee) {
    join();
    dealt();
    table.seats[0].totalScore = 100;
    table.seats[1].totalScore = 300;
    table.seats[2].totalScore = 100;
    table.seats[3].totalScore = -500;
    table.seats[0].gameScore = 900;  // the last game's score does not decide the places
    initGame();
    // Totals of 100, 300, 100 and -500 give the seat order 1, 0, 2, 3; sorting by gameScore would
    // put seat 0 first.
    const auto places = KingResultWin::placesOf(*model());
    ASSERT_EQ(places.size(), 4u);
    EXPECT_EQ(places[0], model()->players[1].get());
    EXPECT_EQ(places[1], model()->players[0].get()) << "a tie goes by seat index";
    EXPECT_EQ(places[2], model()->players[2].get());
    EXPECT_EQ(places[3], model()->players[3].get());

    // 5 is under the fee of 10, and is set before the window is made so that the rematch button
    // starts disabled.
    player().money = 5;
    auto win = std::make_shared<KingResultWin>();
    openWindow(win);
    EXPECT_EQ(text(win->findByName("resultRow_1"), "name"), "1. Seat1");
    EXPECT_EQ(text(win->findByName("resultRow_1"), "points"), "300");
    auto* rematch = win->rematchButton().get();
    ASSERT_TRUE(win->findByName("shopBut"));
    EXPECT_FALSE(rematch->touchable());
    EXPECT_NEAR(rematch->alpha(), 0.5, 1e-6);
    EXPECT_FALSE(win->findByName("watchAdBut")) << "no advert without a video";

    dynamic_cast<BaseButton*>(win->findByName("shopBut"))->dispatchEventWith(display::Event::TRIGGERED);
    player().money = 50;
    // Tells the open window that the balance has changed; 50 now covers the fee.
    app().bus->dispatchEventWith(AppEvent::USER_UPDATED);
    app().advance(0.5);
    EXPECT_TRUE(rematch->touchable());
    EXPECT_NEAR(rematch->alpha(), 1, 1e-6);
}

TEST_F(Screen, OpenMenuOptionsCloseOnAnyTouchAndOnlyAnOptionActs) {
    join();
    auto* menu = dynamic_cast<IngameMenu*>(find("ingameMenu"));
    ASSERT_TRUE(menu);
    int giveUps = 0;
    app().bus->on(AppEvent::GIVE_UP_REQUESTED, [&](di::Event&) { ++giveUps; });
    auto& stage = *menu->stage();
    // Goes through the touch processor at the object's centre, so hit testing and touchable count
    // here, unlike with a directly raised event.
    auto tapAt = [&](display::DisplayObject* obj) {
        const auto b = obj->getBounds(nullptr);
        stage.touchProcessor().tap(b.x + b.width / 2, b.y + b.height / 2);
        app().advance(0.5);
    };
    tapAt(find("ingameMenuIcon"));
    ASSERT_TRUE(menu->optionsOpen());
    EXPECT_FALSE(menu->mainColumn()->touchable());
    // A point away from the options: the touch closes them and must not act as a choice.
    stage.touchProcessor().tap(300, 400);
    app().advance(0.5);
    EXPECT_FALSE(menu->optionsOpen());
    EXPECT_EQ(giveUps, 0);
    EXPECT_EQ(menu->optionColumn()->parent(), nullptr) << "removed once faded out";

    tapAt(find("ingameMenuIcon"));
    ASSERT_TRUE(menu->optionsOpen());
    tapAt(menu->optionColumn()->getChildByName(IngameMenu::GIVE_UP).get());
    EXPECT_EQ(giveUps, 1);
    EXPECT_FALSE(menu->optionsOpen());
    EXPECT_TRUE(menu->mainColumn()->touchable());
}

TEST_F(Screen, TheChatTooltipShowsOncePerUser) {
    auto local = app().container->get<LocalDataController>();
    // A value left by an earlier run would suppress the tooltip that join is expected to show.
    local->clearValue(IngameMenu::CHAT_TOOLTIP_KEY, true);
    join();
    EXPECT_TRUE(find("chatTooltip"));
    EXPECT_EQ(local->getValue(IngameMenu::CHAT_TOOLTIP_KEY, true), "1");
    auto again = std::make_shared<IngameMenu>();
    app().root->addChild(again);
    again->create();
    // Searched inside the second menu only, as the first menu's tooltip may still be on the
    // screen.
    EXPECT_FALSE(again->findByName("chatTooltip"));
}

TEST_F(Screen, ASpeechBubbleWidensByTheTextUpToAThirdOfTheScreenAndShowsFor3_7Seconds) {
    struct Case {
        std::size_t chars;
        double widen;
    };
    // One percent of the 1280 width per character, up to 30: 10 characters add 128, and 40 add 384
    // instead of 512.
    for (const Case c : {Case{10, 10}, Case{40, 30}}) {
        auto bubble = std::make_shared<SpeechBubble>(8, false);
        app().root->addChild(bubble);
        bubble->create();
        bubble->showText(std::string(c.chars, 'a'));
        EXPECT_NEAR(bubble->targetWidth() - bubble->restWidth(), 1280 * c.widen / 100, 1) << c.chars;
        app().advance(0.6);
        EXPECT_NEAR(bubble->background()->width(), bubble->targetWidth(), 1);
        EXPECT_TRUE(bubble->label()->visible());
        // 0.6 s and 3.2 s make 3.8 s, just past the 3.7 s the bubble stays.
        app().advance(3.2);
        EXPECT_FALSE(bubble->background()->visible()) << "gone after 3.7 s";
        EXPECT_NEAR(bubble->background()->width(), bubble->restWidth(), 1);
    }
}

TEST_F(Screen, TheChatPanelSendsNothingEmptyAndShowsTheLastFiveLines) {
    join();
    dealt();
    // The chat panel comes with the first snapshot, so it can be fetched only after this.
    initGame();
    auto chat = view()->chatPanel();
    ASSERT_TRUE(chat);
    std::vector<std::string> sent;
    app().bus->on(AppEvent::SEND_GAME_CHAT_MSG, [&](di::Event& e) {
        if (auto* t = e.dataAs<std::string>()) sent.push_back(*t);
    });
    auto press = [&](const std::string& name) {
        dynamic_cast<BaseButton*>(chat->findByName(name))->dispatchEventWith(display::Event::TRIGGERED);
        app().advance(0.3);
    };
    view()->setEnabled(chat, true, 0.5, 0);
    press("chatSend");
    EXPECT_TRUE(sent.empty());
    EXPECT_FALSE(chat->visible());
    // The empty send has closed the panel, but the event is raised on the button itself, so it
    // need not be visible.
    press("GOOD_LUCK");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], "Good luck !") << "sent in the sender's language";
    for (int i = 0; i < 7; ++i) {
        net::PublicMessageEvent line(net::ServerUser{9000 + i, "Seat1", -1, {}}, "line " + std::to_string(i),
                                     {}, nullptr);
        app().server->dispatchEvent(line);
    }
    const std::string history = chat->history()->text();
    EXPECT_EQ(history.find("line 1"), std::string::npos);
    EXPECT_NE(history.find("line 2"), std::string::npos);
    EXPECT_NE(history.find("line 6"), std::string::npos);
}

}  // namespace
}  // namespace tabletest
