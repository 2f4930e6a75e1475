// The rankings window and its controller: the first page with the own row, the stretch loaded
// before and after it with its trimming, and what a row shows.
#include "Fixtures.h"
#include "NavKit.h"
#include "components/BaseButton.h"
#include "components/DynamicList.h"
#include "components/PlayerRankListItemRenderer.h"
#include "components/RankingWindow.h"
#include "constants/C_CommType.h"
#include "controllers/RankingController.h"
#include "display/Image.h"
#include "events/RankEvent.h"
#include "mediators/RankingWindowMediator.h"
#include "models/RankItem.h"
#include "net/ServerEvents.h"
#include "ui/Label.h"

namespace navtest {
namespace {

// Plays the server to the rankings controller and checks the rows it keeps and the requests it
// sends. Replies built by row and stretch are fed to the client by answer, while lastAsk reads
// what really reached the peer. A ranking is loaded in two steps, the own row and then the first
// page, so replies must be given in that order. Positions count from 0 and ranks from 1: position
// 41 is rank 42.
net::ServerObject row(std::int64_t position, bool named = true) {
    net::ServerObject o;
    if (named) o.putUtfString("fbName", "Ada King Lovelace");
    o.putInt("userId", 77).putInt("money", 1234567).putInt("level", 12).putInt("victories", 5);
    o.putInt("rank", static_cast<std::int32_t>(position + 1));
    return o;
}

// The rows from..to, or an empty list (the end of the ranking).
net::ServerObject stretch(std::int64_t from, std::int64_t to) {
    net::ServerArray rows;
    // Both ends are included, so 0 to 9 gives ten rows. The 64-bit counter matters when the end is
    // 2147483647, as it must step past that value to leave the loop.
    for (std::int64_t p = from; p <= to; ++p) rows.addObject(row(p));
    net::ServerObject o;
    o.putArray("rankings", rows);
    // An empty list, as from stretch(1, 0), carries no bounds at all.
    if (to >= from)
        o.putInt("from", static_cast<std::int32_t>(from)).putInt("to", static_cast<std::int32_t>(to));
    return o;
}

class Rankings : public NavTest {
protected:
    void SetUp() override {
        // A failed assertion here keeps the test body from running, so the tests can rely on a
        // connected, logged-in app.
        ASSERT_TRUE(app().connected());
        app().assetsLoaded();
        app().login(apptest::fullLoginReply());
        app().advance(1);
    }
    RankingController& ctrl() { return *app().container->get<RankingController>(); }
    const net::Message* lastAsk() {
        // The request travels over a connection; without the flush the peer might still show the
        // one before.
        app().flush();
        return app().peer.last(net::MessageKind::ZoneRequest, C_CommType::LOAD_RANKS);
    }
    void answer(const net::ServerObject& o) {
        // The reply is handed to the client directly and does not pass through the peer. The time
        // advanced afterwards lets the controller ask again.
        apptest::reply(*app().server, C_CommType::LOAD_RANKS, o);
        app().advance(0.3);  // past the hold after a list
    }
    // Opens the window and answers its two first requests.
    RankingWindow* open(const net::ServerObject& own, const net::ServerObject& firstPage) {
        app().bus->dispatchEventWith(RankEvent::SHOW_RANKING_WINDOW);
        // The own row comes first: the page is requested only after this reply, so swapped answers
        // would be taken for each other.
        answer(own);
        answer(firstPage);
        app().advance(1);
        // Gives null when the window is absent or of another class, so callers assert on the
        // result.
        return dynamic_cast<RankingWindow*>(app().window("rankingWindow"));
    }
    std::vector<std::int32_t> ranks() {
        std::vector<std::int32_t> out;
        for (int i = 0; i < ctrl().rankings->length(); ++i)
            out.push_back(std::any_cast<RankItem>(ctrl().rankings->getItemAt(i)).rank);
        return out;
    }
};

TEST_F(Rankings, OpeningAsksForTheOwnRowThenTheFirstPageAndShowsBoth) {
    app().bus->dispatchEventWith(RankEvent::SHOW_RANKING_WINDOW);
    const net::Message* ask = lastAsk();
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->params.getInt("from"), 0);
    EXPECT_EQ(ask->params.getInt("to"), 9);
    EXPECT_EQ(ask->params.getUtfString("rankType"), "money");
    EXPECT_TRUE(ask->params.getBool("isPlayer"));
    net::ServerArray own;
    // Position 41 without a name: the controller makes up Guest77 from user id 77, and the rank
    // sent is 42.
    own.addObject(row(41, false));
    answer(net::ServerObject().putArray("rankings", own));
    // The own row's reply set off this second request, for the same range but without the player
    // flag.
    ask = lastAsk();
    EXPECT_FALSE(ask->params.getBool("isPlayer"));
    EXPECT_EQ(ask->params.getInt("to"), 9);
    answer(stretch(0, 9));
    app().advance(1);
    auto* win = dynamic_cast<RankingWindow*>(app().window("rankingWindow"));
    ASSERT_TRUE(win);
    EXPECT_EQ(ranks(), (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(ctrl().localPlayerRankInfo.name, "Guest77");
    EXPECT_EQ(ctrl().localPlayerRankInfo.rank, 42);

    // The rows: commas and a coin for money; the own row holds the player's place.
    auto* first = dynamic_cast<PlayerRankListItemRenderer*>(win->rankList->rendererForIndex(0).get());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->scoreLabel()->text(), "1,234,567");
    // The last of the three names is cut to its initial, while the middle one stays whole.
    EXPECT_EQ(first->nameLabel()->text(), "Ada King L.");
    ASSERT_TRUE(first->scoreIcon());
    EXPECT_EQ(first->scoreIcon()->name(), "coinIcon");
    // The own row sits in a list of its own, with a single entry at index 0; validating brings its
    // renderer up to date before it is read.
    win->ownRow()->validate();
    auto* ownRow = dynamic_cast<PlayerRankListItemRenderer*>(win->ownRow()->rendererForIndex(0).get());
    ASSERT_TRUE(ownRow);
    EXPECT_EQ(ownRow->nameLabel()->text(), "Guest77");

    // Open already: nothing more.
    app().bus->dispatchEventWith(RankEvent::SHOW_RANKING_WINDOW);
    app().advance(1);
    EXPECT_EQ(app().game->windows().size(), 1u);

    // The level ranking shows the level with the experience picture.
    win->filterButton(2)->dispatchEventWith(display::Event::TRIGGERED);
    // Changing the filter runs the same two steps again, so this answers the own-row request and
    // the next check sees the page request.
    answer(net::ServerObject().putArray("rankings", net::ServerArray{}));  // no own row this time
    EXPECT_EQ(lastAsk()->params.getUtfString("rankType"), "level");
    answer(stretch(0, 9));
    app().advance(1);
    first = dynamic_cast<PlayerRankListItemRenderer*>(win->rankList->rendererForIndex(0).get());
    EXPECT_EQ(first->scoreLabel()->text(), "12");
    EXPECT_EQ(first->scoreIcon()->name(), "xpIcon");
    win->ownRow()->validate();
    EXPECT_EQ(ownRow->nameLabel()->text(), "Guest77") << "the previous own row stays";
}

TEST_F(Rankings, RangeLoadsExtendTheStretchTrimItAndStopAtItsEnds) {
    ASSERT_TRUE(open(net::ServerObject().putArray("rankings", net::ServerArray{}), stretch(0, 9)));
    ctrl().requestRangeLoad(RankingController::LOAD_DIR_DOWN);  // nothing before position 0
    EXPECT_FALSE(ctrl().loading());
    // Later rows, five at a time, until more than 50 are held: then the first 20 go.
    for (std::int64_t from = 10; from < 55; from += 5) {
        ctrl().requestRangeLoad(RankingController::LOAD_DIR_UP);
        const net::Message* ask = lastAsk();
        ASSERT_EQ(ask->params.getInt("from"), from);
        ASSERT_EQ(ask->params.getInt("to"), from + 4);
        answer(stretch(from, from + 4));
    }
    EXPECT_EQ(ctrl().startIndex(), 20);
    EXPECT_EQ(ctrl().endIndex(), 54);
    EXPECT_EQ(ranks().front(), 21);
    EXPECT_EQ(ranks().back(), 55);
    // Earlier rows go in front, in order.
    ctrl().requestRangeLoad(RankingController::LOAD_DIR_DOWN);
    // Five rows before the trimmed start: 20 - 5 = 15. Rows dropped by the trimming can thus be
    // loaded again.
    EXPECT_EQ(lastAsk()->params.getInt("from"), 15);
    answer(stretch(15, 19));
    EXPECT_EQ(ctrl().itemsLoaded, 5);
    EXPECT_EQ(ranks().front(), 16);
    EXPECT_EQ(ctrl().startIndex(), 15);
    // An empty answer marks the end; no later rows are asked for after it.
    ctrl().requestRangeLoad(RankingController::LOAD_DIR_UP);
    answer(stretch(1, 0));
    // The total takes the last held position, 54, and not the number of rows up to it.
    EXPECT_EQ(ctrl().total(), 54);
    // That nothing was asked can only be shown by counting, since the last request would simply be
    // the older one. The flush before the comparison gives a stray request time to arrive.
    const std::size_t asks = app().sent(net::MessageKind::ZoneRequest, C_CommType::LOAD_RANKS);
    ctrl().requestRangeLoad(RankingController::LOAD_DIR_UP);
    app().flush();
    EXPECT_EQ(app().sent(net::MessageKind::ZoneRequest, C_CommType::LOAD_RANKS), asks);
}

TEST_F(Rankings, PositionsAtTheTopOfTheIntRangeDoNotWrap) {
    ASSERT_TRUE(
        open(net::ServerObject().putArray("rankings", net::ServerArray{}), stretch(2147483640, 2147483647)));
    EXPECT_EQ(ctrl().endIndex(), 2147483647);
    const std::size_t asks = app().sent(net::MessageKind::ZoneRequest, C_CommType::LOAD_RANKS);
    // The next position would be 2147483648, which no int holds; a wrapped value would go out as a
    // negative start.
    ctrl().requestRangeLoad(RankingController::LOAD_DIR_UP);  // no position after the last int
    app().flush();
    EXPECT_EQ(app().sent(net::MessageKind::ZoneRequest, C_CommType::LOAD_RANKS), asks);
    ctrl().requestRangeLoad(RankingController::LOAD_DIR_DOWN);
    const net::Message* ask = lastAsk();
    // Loading downwards still works here: 2147483640 - 5 = 2147483635, up to the position just
    // before the first one held.
    EXPECT_EQ(ask->params.getInt("from"), 2147483635);
    EXPECT_EQ(ask->params.getInt("to"), 2147483639);
}

TEST_F(Rankings, AChangeWhileLoadingIsDroppedAndAnEmptyFirstPageEndsTheRankingAtZero) {
    app().bus->dispatchEventWith(RankEvent::SHOW_RANKING_WINDOW);
    app().advance(1);
    auto* win = dynamic_cast<RankingWindow*>(app().window("rankingWindow"));
    ASSERT_TRUE(win);
    // No reply has been given, so the controller is still loading. The event is dispatched on the
    // button directly, past its touch state, so the controller itself has to refuse the change.
    win->filterButton(2)->dispatchEventWith(display::Event::TRIGGERED);
    EXPECT_EQ(ctrl().rankType, "money");
    EXPECT_FALSE(win->filterButton(2)->touchable());
    answer(net::ServerObject().putArray("rankings", net::ServerArray{}));
    answer(stretch(1, 0));
    EXPECT_EQ(ctrl().rankings->length(), 0);
    EXPECT_EQ(ctrl().total(), 0);
    // The refused change is not kept for later either: after both replies the latest request is
    // still for money.
    EXPECT_EQ(lastAsk()->params.getUtfString("rankType"), "money");
}

}  // namespace
}  // namespace navtest
