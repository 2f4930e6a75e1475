// The stake-tier menu: its cards, paging by arrow and swipe, the money lock with the live tables,
// the tournament ribbon, the online counts, and the menu without items.
#include <gtest/gtest.h>

#include "LobbyKit.h"
#include "components/BaseButton.h"
#include "components/TierInfo.h"
#include "components/TierMenu.h"
#include "controllers/LayoutController.h"
#include "events/AppEvent.h"
#include "models/AppModel.h"
#include "models/OnlineModel.h"
#include "models/TournamentModel.h"
#include "ui/Button.h"
#include "ui/Label.h"

namespace {

using lobbytest::Kit;
using lobbytest::kit;

// Tests a menu placed straight on the kit's screen, without a lobby around it. Nothing refreshes
// the menu on its own here, so tests about locks, changed tables or the tournament phase call
// refreshTiers themselves.
class TierMenuTest : public ::testing::Test {
protected:
    void SetUp() override { kit().reset(); }
    // The menu is destroyed before its parent is emptied. Bus listeners are left to the destructor
    // below.
    void TearDown() override {
        if (menu) menu->destroy();
        kit().clearScreen();
    }

    // Without items the menu is given an empty event name as well as the switch, so it has no
    // request to raise. The defaults give three cards a page, which the page arithmetic in the
    // paging cases relies on.
    void build(int perPage = 3, bool itemsEnabled = true) {
        Kit& k = kit();
        menu = std::make_shared<TierMenu>(k.layout->subRect(10, 19, 80, 57), perPage,
                                          itemsEnabled ? AppEvent::START_GAME_REQ : "", itemsEnabled);
        k.screen->addChild(menu);
        menu->create();
    }
    // One second is longer than a slide, which the test on taps during a slide finds finished
    // after 0.7 seconds.
    void settle() { lobbytest::run(clock, kit(), 1.0); }
    std::vector<int> shownTiers() const {
        std::vector<int> tiers;
        for (const auto& c : menu->cards()) {
            // A card that is visible but still partly transparent is not counted, so call settle
            // after a page change before reading this. The result keeps the order of the cards.
            if (c->visible() && c->alpha() > 0.99f) tiers.push_back(c->tierId());
        }
        return tiers;
    }
    // Start-game requests heard on the bus, by tier.
    void listenForJoins() {
        // Emptied first, so a test sees requests from here on. A request without an integer is
        // stored as -99, which is no tier, so it fails the comparison instead of going unnoticed.
        joins.clear();
        kit().bus().on(
            AppEvent::START_GAME_REQ,
            [this](di::Event& e) { joins.push_back(e.dataAs<int>() ? *e.dataAs<int>() : -99); }, this);
    }

    tween::ScopedManager clock;
    std::shared_ptr<TierMenu> menu;
    std::vector<int> joins;

public:
    // The join listener holds a raw pointer to this fixture, so it must leave the bus before the
    // fixture's memory goes. The body runs before the members are destroyed, so joins still exists
    // at that point.
    ~TierMenuTest() override { kit().bus().offAll(this); }
};

TEST_F(TierMenuTest, CardsShowTheTablesAsPlainDigitsAndTheFirstPage) {
    // Set before build because the ribbon is expected on a menu that has not been refreshed.
    kit().tournament->tier = 4;
    build();
    ASSERT_EQ(menu->cards().size(), 12u);
    EXPECT_EQ(menu->totalPages(), 4);
    EXPECT_EQ(shownTiers(), (std::vector<int>{0, 1, 2}));
    // Cards stand in tier order, so index 10 is tier 10.
    const auto& top = menu->cards()[10];
    EXPECT_EQ(top->prizeLabel()->text(), "100000$");
    EXPECT_EQ(top->feeLabel()->text(), "25000$");
    // A new menu shows no counts until the online model next changes.
    EXPECT_EQ(top->onlineLabel()->text(), "");
    // The comparison works both ways: tier 4 must have the ribbon and every other card must have
    // none.
    for (const auto& c : menu->cards()) EXPECT_EQ(c->ribbon() != nullptr, c->tierId() == 4) << c->tierId();
    // The left arrow starts disabled, the right one enabled.
    EXPECT_FALSE(menu->leftArrow()->isEnabled());
    EXPECT_TRUE(menu->rightArrow()->isEnabled());
}

// A gesture or arrow on a given page, and where the menu ends up.
struct PagingCase {
    // Pages count from 0, so with twelve cards at three a page the last one is 3.
    const char* name;
    int startPage;
    enum Input { LeftArrow, RightArrow, SwipeRight, SwipeLeft, SwipeDown } input;
    int endPage;
};

class TierMenuPaging : public TierMenuTest, public ::testing::WithParamInterface<PagingCase> {};

TEST_P(TierMenuPaging, MovesOnlyWithinThePages) {
    const PagingCase& c = GetParam();
    build();
    // The start page is reached one step at a time, each slide finishing before the next begins.
    // The assertion after it separates a failure to get there from a failure of the input under
    // test.
    for (int i = 0; i < c.startPage; ++i) {
        menu->nextPage();
        settle();
    }
    ASSERT_EQ(menu->currentPage(), c.startPage);
    Kit& k = kit();
    // The middle card of the current page: on page 2 that is 2 * 3 + 1 = 7. After settling it lies
    // in view, so the gesture begins on the menu.
    const display::Point middle =
        lobbytest::centreOf(*menu->cards()[static_cast<std::size_t>(c.startPage * 3 + 1)]);
    const auto far = static_cast<float>(k.layout->relWidth(20));
    switch (c.input) {
        case PagingCase::LeftArrow:
            lobbytest::tapOn(k, *menu->leftArrow());
            break;
        case PagingCase::RightArrow:
            lobbytest::tapOn(k, *menu->rightArrow());
            break;
        case PagingCase::SwipeRight:
            lobbytest::drag(k, middle, far, 0);
            break;
        case PagingCase::SwipeLeft:
            lobbytest::drag(k, middle, -far, 0);
            break;
        case PagingCase::SwipeDown:
            // Starts half the distance above the card's middle and ends half below it, with no
            // sideways movement at all. The menu is expected to take this as a step forward.
            lobbytest::drag(k, {middle.x, middle.y - far / 2}, 0, far);
            break;
    }
    settle();
    EXPECT_EQ(menu->currentPage(), c.endPage);
    // Page 2 starts at tier 6, so tiers 6, 7 and 8 must be the ones in view.
    const int first = c.endPage * 3;
    EXPECT_EQ(shownTiers(), (std::vector<int>{first, first + 1, first + 2}));
    // The strip holds the pages side by side and moves left by one menu width a page, so page 2
    // rests at minus two widths. An exact match shows that the slide ended and did not stop short.
    EXPECT_FLOAT_EQ(menu->strip()->x(), -static_cast<float>(c.endPage) * menu->layoutRect()->width);
    EXPECT_EQ(menu->leftArrow()->isEnabled(), c.endPage > 0);
    EXPECT_EQ(menu->rightArrow()->isEnabled(), c.endPage < 3);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TierMenuPaging,
    ::testing::Values(PagingCase{"RightArrowNext", 0, PagingCase::RightArrow, 1},
                      PagingCase{"LeftArrowOnFirstPage", 0, PagingCase::LeftArrow, 0},
                      PagingCase{"RightwardSwipeOnFirstPage", 0, PagingCase::SwipeRight, 0},
                      PagingCase{"LeftwardSwipeNext", 0, PagingCase::SwipeLeft, 1},
                      PagingCase{"VerticalSwipeCountsAsNext", 1, PagingCase::SwipeDown, 2},
                      PagingCase{"RightwardSwipeBack", 2, PagingCase::SwipeRight, 1},
                      PagingCase{"LeftArrowBack", 3, PagingCase::LeftArrow, 2},
                      PagingCase{"RightArrowOnLastPage", 3, PagingCase::RightArrow, 3},
                      PagingCase{"LeftwardSwipeOnLastPage", 3, PagingCase::SwipeLeft, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TierMenuTest, DuringASlideTheCardsTakeNoTaps) {
    build();
    listenForJoins();
    // No settling here: 0.2 seconds later the strip is still on its way to the page of tiers 3, 4
    // and 5, and card 4 is its middle card. The arrow stays touchable throughout because the block
    // is on the strip.
    menu->nextPage();
    lobbytest::run(clock, kit(), 0.2);
    EXPECT_FALSE(menu->strip()->touchable());
    EXPECT_TRUE(menu->rightArrow()->touchable());
    lobbytest::tapOn(kit(), *menu->cards()[4]->background());
    // The slide is over 0.7 seconds after it began. The joins are read after this wait, so a tap
    // that was stored and acted on late would also be caught.
    lobbytest::run(clock, kit(), 0.5);
    EXPECT_TRUE(menu->strip()->touchable());
    EXPECT_TRUE(joins.empty());
}

struct LockCase {
    const char* name;
    std::int32_t money;
    bool playable;
};

class TierMenuLock : public TierMenuTest, public ::testing::WithParamInterface<LockCase> {};

// Tier 2 costs 75.
TEST_P(TierMenuLock, JoinNeedsTheEntryFee) {
    const LockCase& c = GetParam();
    // The lock compares the local player's coins with the fee, so the player has to be in the
    // model before refreshTiers runs. Card 2 is on the first page and can be tapped without
    // paging.
    kit().appModel->localPlayer = lobbytest::makePlayer(c.money);
    build();
    menu->refreshTiers();
    listenForJoins();
    const auto& card = menu->cards()[2];
    EXPECT_FLOAT_EQ(card->joinButton()->alpha(), c.playable ? 1.0f : TierInfo::LOCKED_JOIN_ALPHA);

    // There are two ways to join, the button and the card's background, and both must obey the
    // lock. An open tier gives two requests for tier 2, a locked one gives none.
    lobbytest::tapOn(kit(), *card->joinButton());
    settle();
    lobbytest::tapOn(kit(), *card->background());
    settle();
    EXPECT_EQ(joins, c.playable ? (std::vector<int>{2, 2}) : std::vector<int>{});
}

// The cases lie on both sides of the fee of 75: 74 coins are one too few, and exactly 75 are
// enough.
INSTANTIATE_TEST_SUITE_P(Cases, TierMenuLock,
                         ::testing::Values(LockCase{"FewerCoins", 74, false},
                                           LockCase{"ExactlyTheFee", 75, true},
                                           LockCase{"MoreCoins", 5000, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TierMenuTest, RefreshShowsAndChargesTheLiveTables) {
    Kit& k = kit();
    k.appModel->localPlayer = lobbytest::makePlayer(150);
    build();
    // A later login raises tier 1 above the player's coins and lowers tier 3 below them.
    k.appModel->ENTRY_FEES[1] = 200;
    k.appModel->PRIZES[1] = 800;
    k.appModel->ENTRY_FEES[3] = 120;
    // The refresh reads the tables again and applies them to the cards already built. With 150
    // coins, tier 1 at 200 becomes locked and tier 3 at 120 becomes open.
    menu->refreshTiers();
    const auto& cards = menu->cards();
    EXPECT_EQ(cards[1]->feeLabel()->text(), "200$");
    EXPECT_EQ(cards[1]->prizeLabel()->text(), "800$");
    EXPECT_TRUE(cards[1]->locked());
    EXPECT_EQ(cards[3]->entryFee(), 120);
    EXPECT_FALSE(cards[3]->locked());

    // Tables that shrink leave the missing tiers unplayable rather than reading past them.
    k.appModel->ENTRY_FEES.resize(6);
    k.appModel->PRIZES.resize(6);
    // Six entries leave tiers 0 to 5. A million coins rule out money as the reason for a lock, so
    // tier 6 can be locked only because its entry is missing.
    k.appModel->localPlayer->money = 1'000'000;
    menu->refreshTiers();
    EXPECT_FALSE(cards[5]->locked());
    EXPECT_TRUE(cards[6]->locked());
}

TEST_F(TierMenuTest, TheRibbonFollowsTheTournamentPhase) {
    Kit& k = kit();
    k.tournament->tier = 1;
    k.tournament->phase = 2;
    build();
    // Never refreshed, the menu shows the ribbon whatever the phase.
    EXPECT_TRUE(menu->cards()[1]->ribbon());
    // Starting with phase 2 takes away the ribbon the menu was built with, and phase 0 must bring
    // it back, so a refresh has to work in both directions on the same cards.
    for (int phase : {2, 0, 1}) {
        k.tournament->phase = phase;
        menu->refreshTiers();
        for (const auto& c : menu->cards())
            EXPECT_EQ(c->ribbon() != nullptr, phase != 2 && c->tierId() == 1) << "phase " << phase;
    }
}

// Fills the online model's counts when it has them; false while it has none.
template <class M>
bool setOnlineCounts(M& model, const std::vector<std::int32_t>& counts) {
    // The test for the member works because the model's type is a template parameter: the branch
    // not taken is never compiled for a model that lacks onlinePlayers. In an ordinary function
    // the same code would not build.
    if constexpr (requires { model.onlinePlayers; }) {
        model.onlinePlayers.assign(counts.begin(), counts.end());
        // Sent after the counts are in place, since the menu takes them up when it hears this
        // event.
        model.dispatchEventWith(AppEvent::MODEL_UPDATED);
        return true;
    } else {
        return false;
    }
}

TEST_F(TierMenuTest, OnlineCountsGoToTheirCardsAndExtraEntriesAreIgnored) {
    Kit& k = kit();
    build();
    std::vector<std::int32_t> counts;
    // Fourteen entries for twelve cards, numbered from 100: card 11 shows 111, and 112 and 113
    // have no card to go to.
    for (int i = 0; i < 14; ++i) counts.push_back(100 + i);
    if (!setOnlineCounts(*k.online, counts)) GTEST_SKIP() << "the online model has no counts yet";
    EXPECT_EQ(menu->cards()[0]->onlineLabel()->text(), "100");
    EXPECT_EQ(menu->cards()[11]->onlineLabel()->text(), "111");
    // A destroyed menu no longer listens.
    menu->destroy();
    // The card can still be read because the fixture holds the menu; its text must stay at the old
    // 100. TearDown destroys this menu again, so destroy has to bear a second call.
    counts[0] = 7;
    setOnlineCounts(*k.online, counts);
    EXPECT_EQ(menu->cards()[0]->onlineLabel()->text(), "100");
}

TEST_F(TierMenuTest, WithoutItemsThereIsNoJoinNoArrowAndNoSwipe) {
    // One card a page turns the twelve tiers into twelve pages.
    build(1, false);
    listenForJoins();
    EXPECT_EQ(menu->totalPages(), 12);
    EXPECT_FALSE(menu->leftArrow());
    EXPECT_FALSE(menu->swipe());
    for (const auto& c : menu->cards()) EXPECT_FALSE(c->joinButton());
    // With neither arrows nor swipe, the page is set from code. Tier 7 is then in view, and its
    // background, which joins in a menu with items, must do nothing.
    menu->setPage(7);
    settle();
    EXPECT_EQ(shownTiers(), (std::vector<int>{7}));
    lobbytest::tapOn(kit(), *menu->cards()[7]->background());
    settle();
    EXPECT_TRUE(joins.empty());
}

}  // namespace
