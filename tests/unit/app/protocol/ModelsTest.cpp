// The application state, the player record and the countdowns they hold.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Fixtures.h"
#include "events/AppEvent.h"
#include "events/TimeEvent.h"
#include "models/AppModel.h"
#include "models/ShortPlayer.h"

namespace apptest {
namespace {

// Progress is the experience above curr divided by the width of the band, held between 0 and 1:
// (150 - 100) / (200 - 100) is 0.5, and 900 is cut to 1. With a band of width 0, one point above
// gives 1 and one below gives 0; exactly on it the quotient is 0 / 0, which is not a number.
TEST(ShortPlayerRecord, LevelProgressIsClampedAndUndefinedOnlyWithoutABand) {
    struct Case {
        std::int32_t experience, curr, next;
        double expected;  // NaN: not a number
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {{150, 100, 200, 0.5},
                          {200, 100, 200, 1.0},
                          {90, 100, 200, 0.0},
                          {900, 100, 200, 1.0},
                          {101, 100, 100, 1.0},
                          {99, 100, 100, 0.0},
                          {100, 100, 100, nan},
                          // Extremes whose differences do not fit in 32 bits.
                          {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min(),
                           std::numeric_limits<std::int32_t>::max(), 1.0}};
    for (const auto& c : cases) {
        ShortPlayer p;
        p.experience = c.experience;
        p.currLvlXp = c.curr;
        p.nextLvlXp = c.next;
        // NaN is not equal even to itself, so a plain comparison would fail for the right answer.
        if (std::isnan(c.expected)) {
            EXPECT_TRUE(std::isnan(p.getLevelProgress())) << c.experience;
        } else {
            EXPECT_DOUBLE_EQ(p.getLevelProgress(), c.expected) << c.experience;
        }
    }
}

// Types 1, 2 and 3 belong to the scratch, slot and wheel requests in that order, hence r + 1.
// Types 0 and 4 lie just outside and match none, and a request that is no mini-game never matches.
TEST(ShortPlayerRecord, FreeMiniGameMatchesTheRequestToTheType) {
    const char* requests[] = {"SCRATCH_GAME_REQ", "SLOT_GAME_REQ", "WHEEL_GAME_REQ"};
    ShortPlayer p;
    for (int type = 0; type <= 4; ++type) {
        p.miniGameType = type;
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(p.hasFreeMiniGame(requests[r]), type == r + 1) << type << requests[r];
        EXPECT_FALSE(p.hasFreeMiniGame("GET_GIFT_REQ"));
    }
}

// The name falls back in steps: the Facebook name if there is one, else the server user's name,
// else an empty string.
TEST(ShortPlayerRecord, DisplayNameAndFacebookData) {
    ShortPlayer p;
    EXPECT_EQ(p.displayName(), "");
    p.user = testUser(3, "guest_3");
    EXPECT_EQ(p.displayName(), "guest_3");
    p.setFBData(
        net::ServerObject().putUtfString("fbName", "Can Demir").putUtfString("fbAvatar", "http://pic/3"));
    EXPECT_EQ(p.displayName(), "Can Demir");
    EXPECT_TRUE(p.hasFbActive());
    // Missing keys clear the two fields and don't leave the old values standing.
    p.setFBData(net::ServerObject());
    EXPECT_FALSE(p.fbName);
    EXPECT_FALSE(p.fbAvatar);
    EXPECT_EQ(p.displayName(), "guest_3");
}

// Without a buddy the score is 0, and with the one set here it is 1.
TEST(ShortPlayerRecord, ProfileDeedsAndOnlineScore) {
    ShortPlayer p;
    EXPECT_EQ(p.onlineScore(), 0.0);
    p.buddy = net::ServerBuddy{"guest_3", true, {}};
    EXPECT_EQ(p.onlineScore(), 1.0);
    net::ServerArray deeds;
    deeds.addObject(net::ServerObject()
                        .putInt("complete", 1)
                        .putInt("type", 2)
                        .putInt("progress", 5)
                        .putInt("goal", 5)
                        .putInt("deedId", 8));
    deeds.addObject(net::ServerObject().putInt("complete", 2).putInt("deedId", 9));
    // A value that is not an object is skipped, so three entries give two deeds. Of the complete
    // codes, 1 reads as true and 2 as false.
    deeds.addUtfString("not a deed");
    p.setDeedData(net::ServerObject().putArray("deeds", deeds));
    ASSERT_TRUE(p.deeds);
    ASSERT_EQ(p.deeds->size(), 2u);
    EXPECT_TRUE((*p.deeds)[0].complete);
    EXPECT_EQ((*p.deeds)[0].goal, 5.0);
    EXPECT_FALSE((*p.deeds)[1].complete);
}

TEST(CountdownSeconds, TicksCompletesAndResets) {
    Countdown c(3);
    std::vector<std::string> seen;
    for (const char* t : {TimeEvent::TICK, TimeEvent::COMPLETE, TimeEvent::RESET}) {
        // The listener reads the seconds while the event is being raised, so each entry shows the
        // value a listener would see at that moment, not the final one.
        c.on(t,
             [&](di::Event& e) { seen.push_back(e.type + ":" + std::to_string(c.getSecondsRemaining())); });
    }
    // From 3, three steps tick down to 0, and only the fourth raises COMPLETE. Reaching zero is
    // thus a tick of its own, and completion comes one step later.
    for (int i = 0; i < 4; ++i) c.decrementBy(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"TICK:2", "TICK:1", "TICK:0", "COMPLETE:0"}));
    seen.clear();
    c.setSecondsRemaining(5);
    c.setSecondsRemaining(0);  // listeners still see the old value
    c.setSecondsRemaining(0);
    c.reset();
    // Setting 5 raises nothing. The first 0 raises COMPLETE before the new value is stored, so 5
    // is seen; the second raises it again with 0 in place, so setting zero twice announces it
    // twice.
    EXPECT_EQ(seen, (std::vector<std::string>{"COMPLETE:5", "COMPLETE:0", "RESET:0"}));
    // A count below zero is not complete, so isComplete can't be used as a test for "zero or
    // less".
    c.setSecondsRemaining(-4);
    c.decrementBy(1);
    EXPECT_FALSE(c.isComplete());
    // 2 to the power of 40 doesn't fit in 32 bits; it is held at the largest value and not cut to
    // its low bits, which would be 0.
    c.setSecondsRemaining64(std::int64_t{1} << 40);
    EXPECT_EQ(c.getSecondsRemaining(), std::numeric_limits<std::int32_t>::max());
}

using AppState = OfflineApp;

TEST_F(AppState, FeesRewardsAndTheirLimits) {
    loginWith(*app.server, fullLoginReply());  // tiers 10, 20, 30; money 1000
    auto& m = *app.model;
    // The tiers cost 10, 20 and 30. With 20 in hand, tier 1 is affordable because an equal amount
    // is enough, and tier 2 is not. Tier 3 lies outside the table, so it is never affordable and
    // subtracting its fee changes nothing.
    m.localPlayer->money = 20;
    m.tierSelected = 1;
    EXPECT_TRUE(m.playerHasTierFee());
    m.tierSelected = 2;
    EXPECT_FALSE(m.playerHasTierFee());
    m.tierSelected = 3;  // no such tier
    EXPECT_FALSE(m.playerHasTierFee());
    m.subtractFees();
    EXPECT_EQ(m.localPlayer->money, 20);
    m.tierSelected = 1;
    m.subtractFees();
    EXPECT_EQ(m.localPlayer->money, 0);

    app.busEvents.clear();
    m.addRewards();  // nothing waiting: still announced
    EXPECT_EQ(app.busEvents, (std::vector<std::string>{AppEvent::USER_UPDATED}));
    // Money is 0 by now, so the largest reward lands exactly on the top of the range. Experience
    // goes from 150 to 180.
    m.moneyReward = std::numeric_limits<std::int32_t>::max();
    m.xpReward = 30;
    // The event leads to the same payout as addRewards(). Both waiting rewards are then back at 0,
    // so a second event can't pay them again.
    app.bus->dispatchEventWith(AppEvent::MONEY_GAINED);
    EXPECT_EQ(m.localPlayer->money, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(m.localPlayer->experience, 180);
    EXPECT_EQ(m.moneyReward, 0);
    EXPECT_EQ(m.xpReward, 0);
}

// The local player has server id 7 and database id 42. While the other record has no server user,
// the database id decides. Once it has one, that alone decides: id 7 matches even though the
// database ids, 43 and 42, differ.
TEST_F(AppState, IsMeByServerUserElseByDatabaseId) {
    loginWith(*app.server, fullLoginReply(), testUser(7, "guest_7"));  // userId 42
    ShortPlayer other;
    other.userDbId = 42;
    EXPECT_TRUE(app.model->isMe(other));
    other.userDbId = 43;
    EXPECT_FALSE(app.model->isMe(other));
    other.user = testUser(7, "guest_7");
    EXPECT_TRUE(app.model->isMe(other));
    other.user = testUser(8, "guest_8");
    EXPECT_FALSE(app.model->isMe(other));
}

// No login has happened, so there is no local player. addRewards() stays silent here, while with a
// player it announces USER_UPDATED even when nothing is waiting.
TEST_F(AppState, WithoutAPlayerNothingChanges) {
    auto& m = *app.model;
    m.setGift(net::ServerObject().putInt("gift", 100));
    m.setScratchGame(net::ServerObject().putInt("price", 10));
    m.addRewards();
    EXPECT_FALSE(m.localPlayer);
    EXPECT_TRUE(app.busEvents.empty());
    EXPECT_EQ(AppModel::getInstance(), &m);
}

}  // namespace
}  // namespace apptest
