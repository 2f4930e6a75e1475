// The lobby, the tier menu, the card table and its windows as a player sees them at 16:9 and on a
// 19.5:9 phone, in Turkish, English and Arabic: each screen is written to a PNG under the build
// folder (screens/) and checked for what players noticed: stretched or short backgrounds,
// controls off the picture, the table's corner pieces covering each other, the contract choice
// over the deal, a hand over a window's shade, windows whose figures run together, and texts
// that do not fit their boxes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>

#include "ScreenApp.h"
#include "components/AlertWindow.h"
#include "components/BaseButton.h"
#include "components/BaseWindow.h"
#include "components/IngameMenu.h"
#include "components/TierMenu.h"
#include "controllers/LayoutController.h"
#include "display/Image.h"
#include "display/Quad.h"
#include "display/Stage.h"
#include "display/TouchProcessor.h"
#include "events/AppEvent.h"
#include "king/components/CardComp.h"
#include "king/components/CardZoneComp.h"
#include "king/components/ContractSelector.h"
#include "king/components/KingPlayerAvatar.h"
#include "king/components/KingResultWin.h"
#include "king/components/ScoreWin.h"
#include "king/components/TimeoutCounter.h"
#include "king/models/KingModel.h"
#include "king/views/KingView.h"
#include "models/AppModel.h"
#include "models/ChatModel.h"
#include "models/Countdown.h"
#include "models/ShortPlayer.h"
#include "net/ServerEvents.h"
#include "ui/Label.h"

namespace screentest {
namespace {

using display::DisplayObject;
using display::Rectangle;

void walk(const DisplayObject& obj, const std::function<void(const DisplayObject&)>& fn) {
    fn(obj);
    if (auto* s = dynamic_cast<const display::Sprite*>(&obj))
        for (const auto& c : s->children()) walk(*c, fn);
}

// Drawn at all: it and every parent visible and not transparent.
bool shown(const DisplayObject& obj) {
    for (const DisplayObject* o = &obj; o; o = o->parent())
        if (!o->visible() || o->alpha() < 0.01f) return false;
    return obj.stage() != nullptr;
}

// Children indices from the stage down: a later path draws over an earlier one.
std::vector<int> drawPath(const DisplayObject& obj) {
    std::vector<int> path;
    for (const DisplayObject* o = &obj; o->parent(); o = o->parent())
        path.insert(path.begin(), o->parent()->getChildIndex(o));
    return path;
}

bool inside(const Rectangle& inner, const Rectangle& outer, float slack = 1) {
    return inner.x >= outer.x - slack && inner.y >= outer.y - slack &&
           inner.x + inner.width <= outer.x + outer.width + slack &&
           inner.y + inner.height <= outer.y + outer.height + slack;
}

bool overlap(const Rectangle& a, const Rectangle& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

std::string describe(const Rectangle& r) {
    std::ostringstream o;
    o << r.x << "," << r.y << " " << r.width << "x" << r.height;
    return o.str();
}

// Where a label's text is drawn, in stage coordinates.
Rectangle textOnStage(const ui::Label& label) {
    const Rectangle t = label.textBounds();
    const auto a = label.localToGlobal({t.x, t.y});
    const auto b = label.localToGlobal({t.x + t.width, t.y + t.height});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

class Screens : public ::testing::TestWithParam<std::tuple<int, int>> {
protected:
    ScreenApp& a() { return app(kShapes[std::get<0>(GetParam())], std::get<1>(GetParam())); }
    DisplayObject* find(const std::string& name) { return a().root->findByName(name); }
    // A button's action, as after a tap on it, and a second for what it starts.
    void press(const std::string& name) {
        auto* button = dynamic_cast<BaseButton*>(find(name));
        ASSERT_TRUE(button) << name;
        button->dispatchEventWith(display::Event::TRIGGERED);
        a().advance(1);
    }

    // Every shown label's text fits its box: one line within its width, wrapped lines within its
    // height (a pixel of anti-aliasing spare).
    void expectLabelsFit(const DisplayObject& root, const std::string& where) {
        walk(root, [&](const DisplayObject& o) {
            auto* label = dynamic_cast<const ui::Label*>(&o);
            if (!label || label->text().empty() || !shown(*label)) return;
            const float w = label->textWidth(), h = label->textHeight();
            if (label->wordWrap()) {
                EXPECT_LE(h, label->boxHeight() + 1)
                    << where << ": \"" << label->text() << "\" (" << label->name() << ") takes " << h
                    << " of " << label->boxHeight();
            } else {
                EXPECT_LE(w, label->boxWidth() + 1)
                    << where << ": \"" << label->text() << "\" (" << label->name() << ") takes " << w
                    << " of " << label->boxWidth();
            }
        });
    }
    // Every shown button lies on the screen.
    void expectButtonsOnScreen(const DisplayObject& root, const std::string& where) {
        walk(root, [&](const DisplayObject& o) {
            if (!dynamic_cast<const ui::Button*>(&o) || !shown(o)) return;
            const Rectangle b = o.getBounds(nullptr);
            EXPECT_TRUE(inside(b, a().stageRect())) << where << ": " << o.name() << " at " << describe(b);
        });
    }
    // Every shown button of a window lies on its background, none over its border.
    void expectButtonsInside(const BaseWindow& window, const std::string& where) {
        auto* bg = const_cast<BaseWindow&>(window).findByName("winBackground");
        ASSERT_TRUE(bg) << where;
        const Rectangle box = bg->getBounds(nullptr);
        walk(window, [&](const DisplayObject& o) {
            if (!dynamic_cast<const ui::Button*>(&o) || !shown(o)) return;
            EXPECT_TRUE(inside(o.getBounds(nullptr), box))
                << where << ": " << o.name() << " hangs over the window's border";
        });
    }
    // An open window, written to its PNG: its texts fit and its buttons stay on it.
    void expectWindowReads(const BaseWindow& window, const std::string& what) {
        EXPECT_FALSE(a().shoot(what).empty());
        expectLabelsFit(window, what);
        expectButtonsInside(window, what);
    }
    // A full-screen picture keeps its aspect and leaves no part of the screen bare.
    void expectCovers(const DisplayObject* picture, const std::string& what) {
        ASSERT_TRUE(picture) << what;
        const auto* img = dynamic_cast<const display::Image*>(picture);
        ASSERT_TRUE(img && img->texture()) << what;
        const Rectangle b = picture->getBounds(nullptr);
        const double sx = b.width / img->texture()->width(), sy = b.height / img->texture()->height();
        EXPECT_NEAR(sx / sy, 1, 0.01) << what << " is stretched";
        EXPECT_TRUE(inside(a().stageRect(), b)) << what << " leaves bars: " << describe(b);
    }

    void deal() {
        auto& t = a().table;
        t = kingtest::Table{};
        t.seats[1].username = "Mehmet Öztürk";
        t.seats[2].username = "Ayşe Nur Yılmaz";
        t.seats[3].username = "Muhammed Abdurrahman Yıldırımoğlu";
        t.state = "WAITING_FOR_PLAYERS";
        t.addAll(
            "2S 5S 9S QS AS 3H 10H KH 4D JD 7C 8C AC 2H 4H 5H 6H 7H 8H 9H JH QH AH 2D 3D 6S "
            "5D 6D 7D 8D 9D 10D QD KD AD 2C 3C 4C 5C 6C 9C 10C JC QC KC 3S 4S 7S 8S 10S JS KS",
            t.deckId);
        a().reply("INIT_GAME", a().snapshot());
        a().advance(0.5);
        const char* hands[4] = {
            "2S 5S 9S QS AS 3H 10H KH 4D JD 7C 8C AC", "2H 4H 5H 6H 7H 8H 9H JH QH AH 2D 3D 6S",
            "5D 6D 7D 8D 9D 10D QD KD AD 2C 3C 4C 5C", "6C 9C 10C JC QC KC 3S 4S 7S 8S 10S JS KS"};
        for (int s = 0; s < 4; ++s) {
            std::istringstream in(hands[s]);
            std::string c;
            while (in >> c) t.move(t.idOf(c), t.seats[static_cast<std::size_t>(s)].handId);
        }
        t.state = "SELECT_CONTRACT";
        t.seats[0].isActive = true;
        a().reply("MODEL_UPDATED", a().snapshot());
    }
};

TEST_P(Screens, TheLobbyAndTheTierMenuFillTheScreenWithEveryControlOnIt) {
    a().startInLobby();
    auto* lobby = find("lobby");
    ASSERT_TRUE(lobby);
    EXPECT_FALSE(a().shoot("lobby").empty());
    expectCovers(lobby->findByName("background"), "the lobby's background");
    expectButtonsOnScreen(*lobby, "lobby");
    expectLabelsFit(*lobby, "lobby");
    // The wooden bars at the top and the bottom run across the whole width.
    for (const char* bar : {"woodTop", "woodBottom"}) {
        auto* wood = lobby->findByName(bar);
        ASSERT_TRUE(wood) << bar;
        const Rectangle b = wood->getBounds(nullptr);
        EXPECT_LE(b.x, 0) << bar << " at " << describe(b);
        EXPECT_GE(b.x + b.width, a().stageRect().width) << bar << " at " << describe(b);
    }

    press("playButton");
    a().advance(0.5);
    EXPECT_FALSE(a().shoot("tiers").empty());
    expectButtonsOnScreen(*lobby, "tier menu");
    expectLabelsFit(*lobby, "tier menu");
    // The last page holds the largest amounts.
    auto* tiers = dynamic_cast<TierMenu*>(find("tierMenu"));
    ASSERT_TRUE(tiers);
    tiers->setPage(3);
    a().advance(1);
    EXPECT_FALSE(a().shoot("tiers-last").empty());
    expectLabelsFit(*tiers, "tier menu's last page");
}

TEST_P(Screens, TheTableKeepsItsFeltRoundItsCornersApartAndTheChoiceAfterTheDeal) {
    a().startInLobby();
    a().joinTable();
    auto* view = a().tableView();
    ASSERT_TRUE(view);
    expectCovers(view->findByName("background"), "the table's background");
    expectCovers(view->findByName("tablePicture"), "the table picture");

    deal();
    a().advance(0.3);
    auto* selector = dynamic_cast<ContractSelector*>(find("contractSelector"));
    ASSERT_TRUE(selector);
    auto* hand = dynamic_cast<CardZoneComp*>(find("handZone_0"));
    ASSERT_TRUE(hand);
    EXPECT_FALSE(shown(*selector)) << "the choice waits while the cards fly in";
    a().advance(1.5);
    EXPECT_FALSE(shown(*selector)) << "the last cards are still on their way";
    a().advance(2);
    EXPECT_TRUE(shown(*selector)) << "and shows once they are in the hand";
    EXPECT_FALSE(a().shoot("contracts").empty());
    expectLabelsFit(*selector, "contract selector");
    expectButtonsOnScreen(*view, "contract choice");

    auto& t = a().table;
    t.state = "GAME_RUNNING";
    t.setContract(5);
    t.seats[0].isActive = false;
    t.seats[1].isActive = true;
    for (auto [seat, card] : {std::pair{1, "2H"}, std::pair{2, "5D"}, std::pair{3, "6C"}})
        t.move(t.idOf(card), t.playId);
    a().reply("MODEL_UPDATED", a().snapshot());
    a().advance(1);
    // The local player says something: the bubble opens at the bottom seat, over the hand.
    const std::string me = a().model->localPlayer->user->name;
    net::PublicMessageEvent said(*a().model->localPlayer->user, "Kolay gelsin, iyi oyunlar!",
                                 net::ServerObject().putUtfString("sender", me), nullptr);
    a().server->dispatchEvent(said);
    a().advance(1.2);
    EXPECT_FALSE(a().shoot("table").empty());

    auto* prize = dynamic_cast<ui::Label*>(find("tierPrize"));
    ASSERT_TRUE(prize);
    const Rectangle prizeText = textOnStage(*prize);
    EXPECT_TRUE(inside(prizeText, a().stageRect())) << "the prize at " << describe(prizeText);
    auto* gift = find("giftBut");
    ASSERT_TRUE(gift);
    EXPECT_TRUE(shown(*gift)) << "the gift is ready in this login";
    EXPECT_FALSE(overlap(prizeText, gift->getBounds(nullptr))) << "the gift button covers the prize";
    for (const auto& card : hand->cardViews())
        EXPECT_FALSE(overlap(prizeText, card->getBounds(nullptr))) << "a card covers the prize";

    auto* seat = dynamic_cast<KingPlayerAvatar*>(find("seat_0"));
    ASSERT_TRUE(seat && seat->speechBubble());
    auto* bubbleText = dynamic_cast<ui::Label*>(seat->speechBubble()->findByName("bubbleText"));
    ASSERT_TRUE(bubbleText);
    EXPECT_TRUE(shown(*bubbleText));
    EXPECT_GT(drawPath(*bubbleText), drawPath(*hand)) << "the own bubble is drawn over the hand";
    EXPECT_LE(bubbleText->textWidth(), bubbleText->boxWidth() + 1) << "the bubble's text is not cut";
    auto* bubbleBg = seat->speechBubble()->findByName("bubbleBg");
    ASSERT_TRUE(bubbleBg);
    EXPECT_TRUE(inside(textOnStage(*bubbleText), bubbleBg->getBounds(nullptr), 2))
        << "the text stays in its bubble";
    {
        // Its lines start on the side the language reads from.
        const Rectangle text = textOnStage(*bubbleText);
        const float boxLeft = bubbleText->localToGlobal({0, 0}).x;
        const float boxRight = bubbleText->localToGlobal({bubbleText->boxWidth(), 0}).x;
        if (a().language == "ar")
            EXPECT_NEAR(text.x + text.width, boxRight, 2) << "Arabic is right-aligned";
        else
            EXPECT_NEAR(text.x, boxLeft, 2) << "left-aligned";
    }
    expectLabelsFit(*view, "table");
    expectButtonsOnScreen(*view, "table");

    // The in-game menu's options and the chat panel, in every language.
    press("ingameMenuIcon");
    auto* menu = find("ingameMenu");
    ASSERT_TRUE(menu);
    expectLabelsFit(*menu, "in-game menu");
    menu->dispatchEventWith(IngameMenu::CHAT_REQ);
    a().advance(1);
    auto* chatPanel = find("chatPanel");
    ASSERT_TRUE(chatPanel && shown(*chatPanel));
    EXPECT_FALSE(a().shoot("chat").empty());
    expectLabelsFit(*chatPanel, "chat panel");
    expectButtonsOnScreen(*chatPanel, "chat panel");
    press("chatClose");

    // Giving up, as a player does it: the option of the open menu. The window's shade lies over
    // the whole table, the hand included.
    auto* giveUpOption = menu->findByName(IngameMenu::GIVE_UP);
    ASSERT_TRUE(giveUpOption && shown(*giveUpOption));
    const Rectangle option = giveUpOption->getBounds(nullptr);
    a().window->stage().touchProcessor().tap(option.x + option.width / 2, option.y + option.height / 2);
    a().advance(1.5);
    auto* giveUp = dynamic_cast<BaseWindow*>(find("giveUpWin"));
    ASSERT_TRUE(giveUp) << "the give-up window is open";
    expectWindowReads(*giveUp, "giveup");
    auto* shade = giveUp->findByName("shade");
    ASSERT_TRUE(shade);
    for (const auto& card : hand->cardViews())
        EXPECT_LT(drawPath(*card), drawPath(*shade)) << "a card of the hand over the shade";
    auto* header = giveUp->findByName("header");
    ASSERT_TRUE(header);
    EXPECT_FALSE(header->touchable()) << "the header picture takes no touches";
}

// The player's turn with the top seat's card in the trick: the seconds left stand over the trick
// and over the open chat panel, the top seat's card leaves its seat's picture free, and the menu's
// options open beside its icons, not over them.
TEST_P(Screens, TheTurnTimerTheTopSeatAndTheMenuStayInSightOverTheTablesOwnLayers) {
    a().startInLobby();
    // What earlier tests of this app left open stands over nothing of this one.
    for (const auto& w : a().game->windows()) w->close();
    a().joinTable();
    deal();
    a().advance(4);
    auto& t = a().table;
    t.state = "GAME_RUNNING";
    t.setContract(5);
    t.move(t.idOf("5D"), t.playId);
    t.timeout = 15;
    t.playAllowed = true;
    a().reply("MODEL_UPDATED", a().snapshot());
    // The one-second timer's ticks, until the countdown shows.
    for (int s = 0; s < 6; ++s) {
        a().kingModel()->timeout->decrementBy(1);
        a().advance(1);
    }
    auto* timer = dynamic_cast<TimeoutCounter*>(find("turnTimer"));
    ASSERT_TRUE(timer);
    const ui::Label& seconds = *timer->label();
    ASSERT_TRUE(shown(seconds));
    EXPECT_EQ(seconds.text(), "9");
    auto* card = find(CardComp::nameFor(t.idOf("5D")));
    auto* top = find("seat_2");
    ASSERT_TRUE(card && top && top->findByName("avatarFrame"));
    EXPECT_FALSE(overlap(card->getBounds(nullptr), top->findByName("avatarFrame")->getBounds(nullptr)))
        << "the top seat's card at " << describe(card->getBounds(nullptr)) << " covers its picture at "
        << describe(top->findByName("avatarFrame")->getBounds(nullptr));
    EXPECT_GT(drawPath(seconds), drawPath(*card)) << "the countdown is drawn over the trick";
    EXPECT_FALSE(a().shoot("turn").empty());

    find("ingameMenu")->dispatchEventWith(IngameMenu::CHAT_REQ);
    a().advance(1);
    auto* chatPanel = find("chatPanel");
    ASSERT_TRUE(chatPanel && shown(*chatPanel) && shown(seconds));
    EXPECT_GT(drawPath(seconds), drawPath(*chatPanel)) << "the open chat panel hides the countdown";
    EXPECT_FALSE(a().shoot("chat-turn").empty());
    press("chatClose");

    auto* menu = dynamic_cast<IngameMenu*>(find("ingameMenu"));
    ASSERT_TRUE(menu);
    press("ingameMenuIcon");
    ASSERT_TRUE(menu->optionsOpen());
    const Rectangle options = menu->optionColumn()->getBounds(nullptr);
    for (const char* icon : {"ingameMenuIcon", "ingameChatIcon", "ingameSndIcon"})
        EXPECT_FALSE(overlap(options, find(icon)->getBounds(nullptr))) << "the options cover " << icon;
    EXPECT_TRUE(inside(options, a().stageRect()));
    EXPECT_FALSE(a().shoot("menu").empty());
    expectLabelsFit(*menu, "in-game menu");
    a().window->stage().touchProcessor().tap(1, 1);
    a().advance(0.5);

    // The turn runs out: the notice of the move made for the player, on its band, over it all.
    while (a().kingModel()->timeout->getSecondsRemaining() > 0) a().kingModel()->timeout->decrementBy(1);
    a().advance(0.5);
    const ui::Label& notice = *timer->notice();
    ASSERT_TRUE(shown(notice));
    const Rectangle text = textOnStage(notice);
    auto* band = timer->findByName("turnNoticeBand");
    ASSERT_TRUE(band);
    EXPECT_TRUE(inside(text, band->getBounds(nullptr)))
        << "\"" << notice.text() << "\" runs out of its band";
    EXPECT_TRUE(inside(text, a().stageRect()));
    expectLabelsFit(*timer, "turn notice");
    EXPECT_FALSE(a().shoot("notice").empty());
}

TEST_P(Screens, TheScoreSheetResultsAndAlertsReadWell) {
    a().startInLobby();
    a().joinTable();
    deal();
    a().advance(3);
    // The names and figures of the widest kind the sheet shows.
    auto& t = a().table;
    t.seats[1].username = "Mehmet Öztürk";
    t.seats[3].username = "Muhammed Abdurrahman Yıldırımoğlu";
    for (int i = 0; i < 4; ++i) t.seats[static_cast<std::size_t>(i)].totalScore = -1320 + 700 * i;
    a().reply("MODEL_UPDATED", a().snapshot());
    a().advance(0.5);

    auto sheet = std::make_shared<ScoreWin>();
    a().open(sheet);
    expectWindowReads(*sheet, "scores");
    // Neighbouring columns leave a gap a reader sees: at least a third of a text line.
    auto* totals0 = dynamic_cast<ui::Label*>(sheet->sheet()->findByName("total_0"));
    auto* totals1 = dynamic_cast<ui::Label*>(sheet->sheet()->findByName("total_1"));
    ASSERT_TRUE(totals0 && totals1);
    const float gap = textOnStage(*totals1).x - (textOnStage(*totals0).x + textOnStage(*totals0).width);
    EXPECT_GE(gap, totals0->format().size / 3) << "\"" << totals0->text() << " " << totals1->text() << "\"";
    sheet->close();
    a().advance(1);

    auto results = std::make_shared<KingResultWin>();
    a().open(results);
    expectWindowReads(*results, "results");
    for (int place = 1; place <= 4; ++place) {
        auto* row = results->findByName("resultRow_" + std::to_string(place));
        ASSERT_TRUE(row);
        std::vector<Rectangle> cells;
        for (const char* n : {"name", "points", "money", "xp"})
            if (auto* l = dynamic_cast<ui::Label*>(row->findByName(n))) cells.push_back(textOnStage(*l));
        ASSERT_EQ(cells.size(), 4u);
        for (std::size_t i = 1; i < cells.size(); ++i)
            EXPECT_GE(cells[i].x - (cells[i - 1].x + cells[i - 1].width), a().layout->relWidth(1))
                << "result columns " << i - 1 << " and " << i << " of place " << place;
    }
    results->close();
    a().advance(1);

    // The longest message a one-line alert is given.
    auto alert = std::make_shared<AlertWindow>("T_PurchaseValidationFail");
    a().open(alert);
    expectWindowReads(*alert, "alert");
    auto* header = alert->findByName("header");
    ASSERT_TRUE(header);
    EXPECT_FALSE(header->touchable());
}

std::string name(const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
    std::string shape = kShapes[std::get<0>(info.param)].name;
    return "s" + shape + "_" + kLanguages[std::get<1>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(ShapesAndLanguages, Screens,
                         ::testing::Combine(::testing::Range(0, 3), ::testing::Range(0, 3)), name);

}  // namespace
}  // namespace screentest
