// The zone switch's own commands and the lobby requests that lead to them.
#include <gtest/gtest.h>

#include "Fixtures.h"
#include "constants/C_CommType.h"
#include "events/AppEvent.h"
#include "events/PurchaseEvent.h"
#include "king/controllers/KingController.h"
#include "models/AppModel.h"

namespace apptest {
namespace {

// Starts each test with a logged-in player and twelve configured tiers. Requests are checked
// through what the peer received, and local effects through the model, the recorded bus events and
// the analytics records.
class ZoneSwitch : public ConnectedApp {
protected:
    void SetUp() override {
        ConnectedApp::SetUp();
        loginWith(*app->server, fullLoginReply());
        // Twelve entries make tiers 0 to 11 valid and 12 the first one outside. The tables are
        // filled after the login, so the tests see these values whatever the login reply did.
        app->model->ENTRY_FEES.assign(12, 10);
        app->model->PRIZES.assign(12, 40);
        // The login's own events are dropped, so that tests can compare the whole list with
        // exactly what they caused.
        app->busEvents.clear();
    }
    // Valid only after the login in SetUp, since it dereferences the model's local player.
    ShortPlayer& player() { return *app->model->localPlayer; }
    // Sends a marker and waits for it: whatever the app sent before it has arrived.
    void flush() {
        // Static, so the number keeps rising across tests and a wait can't be satisfied by an
        // earlier marker.
        static int n = 0;
        std::string mark = "MARK_" + std::to_string(++n);
        app->server->send(net::ExtensionRequest{mark, {}, nullptr});
        // A failed assertion here leaves only this helper; the calling test goes on.
        ASSERT_TRUE(waitFor(net::MessageKind::ZoneRequest, mark));
    }
    // Counts what has reached the peer so far, each match adding 1. Call flush() first, or a
    // request still on its way is missed and a check for zero proves nothing.
    std::size_t sent(const std::string& cmd) const {
        std::size_t n = 0;
        for (const auto& m : peer.received) n += m.kind == net::MessageKind::ZoneRequest && m.command == cmd;
        return n;
    }
};

// A valid highestTierWithPlayers wins, even above maxTier: 5 with maxTier 2 starts tier 5.
// Otherwise a valid maxTier picks a lower or equal tier, and if neither is usable the purchase
// window opens. The expected fallback tiers fit the whole part of the square root of maxTier: 11
// gives 3, 4 gives 2, 2 gives 1 and 0 gives 0.
TEST_F(ZoneSwitch, QuickPlayStartsTheTierTheReplyPointsTo) {
    struct Case {
        std::int32_t withPlayers, maxTier;
        std::optional<std::int32_t> started;  // none: the coin window
    };
    const Case cases[] = {
        {5, 2, 5},
        {-1, 11, 3},
        {-1, 2, 1},
        {-1, 0, 0},
        {-1, -1, std::nullopt},
        // Out of the tables: ignored, the next rule decides.
        {12, 4, 2},
        {-7, 1, 1},
        {-1, 12, std::nullopt},
        {99, -3, std::nullopt},
    };
    for (const auto& c : cases) {
        app->busEvents.clear();
        // No case expects tier 8, so finding it afterwards shows that the refusal left the
        // selection alone.
        app->model->tierSelected = 8;
        // The peer's record grows over the whole loop, so each case compares with its own starting
        // count.
        const std::size_t before = sent(C_CommType::START_GAME_REQ);
        reply(
            *app->server, C_CommType::QUICK_PLAY_REQ,
            net::ServerObject().putInt("highestTierWithPlayers", c.withPlayers).putInt("maxTier", c.maxTier));
        flush();
        const std::string label = std::to_string(c.withPlayers) + "/" + std::to_string(c.maxTier);
        if (c.started) {
            EXPECT_EQ(app->model->tierSelected, *c.started) << label;
            ASSERT_EQ(sent(C_CommType::START_GAME_REQ), before + 1) << label;
            EXPECT_EQ(
                peer.last(net::MessageKind::ZoneRequest, C_CommType::START_GAME_REQ)->params.getInt("tier"),
                *c.started)
                << label;
            EXPECT_TRUE(app->busEvents.empty()) << label;
        } else {
            EXPECT_EQ(app->model->tierSelected, 8) << label;
            // Checked after the flush, so a wrongly sent start request would already have arrived
            // and be counted.
            EXPECT_EQ(sent(C_CommType::START_GAME_REQ), before) << label;
            EXPECT_EQ(app->busEvents, (std::vector<std::string>{PurchaseEvent::SHOW_PURCHASE_WINDOW}))
                << label;
        }
    }
}

// The countdown decides whether a request goes out, and the amount in the reply decides whether
// anything changes.
TEST_F(ZoneSwitch, GiftIsAskedForOnlyWhenDueAndPaysOnlyAPositiveGift) {
    // With 30 seconds left the first event sends nothing; at 0 the second one does. A single flush
    // covers both, so the count of 1 below belongs to the second event.
    player().giftCountdown->setSecondsRemaining(30);
    app->bus->dispatchEventWith(AppEvent::GIFT_REQ);
    player().giftCountdown->setSecondsRemaining(0);
    app->bus->dispatchEventWith(AppEvent::GIFT_REQ);
    flush();
    EXPECT_EQ(sent(C_CommType::GET_GIFT_REQ), 1u);

    // A gift of 0 makes the whole reply void: the 99 seconds are ignored as well and the countdown
    // stays complete, so the player can ask again.
    reply(*app->server, C_CommType::GET_GIFT_REQ,
          net::ServerObject().putInt("gift", 0).putLong("nextMoneyGift", 99));
    EXPECT_EQ(player().money, 1000);
    EXPECT_TRUE(player().giftCountdown->isComplete());
    EXPECT_TRUE(app->busEvents.empty());

    reply(*app->server, C_CommType::GET_GIFT_REQ,
          net::ServerObject().putInt("gift", 250).putLong("nextMoneyGift", 86400));
    // The login balance of 1000 plus 250. This time the countdown restarts too, and the gift event
    // is recorded.
    EXPECT_EQ(player().money, 1250);
    EXPECT_EQ(player().giftCountdown->getSecondsRemaining(), 86400);
    EXPECT_EQ(app->busEvents, (std::vector<std::string>{AppEvent::GIFT_RECEIVED}));
    ASSERT_EQ(app->analytics->events.size(), 2u);
    EXPECT_EQ(app->analytics->events[0].second.at("action"), "getGift");
}

TEST_F(ZoneSwitch, MiniGameRequestFreeOnlyForTheFreeGameWhenDueElsePaidOrRefused) {
    // The free play needs both conditions: the countdown has run out and the requested game
    // matches the player's free type, here 1 for the scratch game.
    player().minigameCountdown->setSecondsRemaining(0);
    player().miniGameType = 1;
    app->bus->dispatchEventWith(AppEvent::SCRATCH_GAME_REQ);
    flush();
    EXPECT_EQ(sent(C_CommType::SCRATCH_GAME_REQ), 1u);
    ASSERT_EQ(app->analytics->events.size(), 1u);
    EXPECT_EQ(app->analytics->events[0].second.at("mode"), "free");

    // The slot machine is not the free one: a paid play; the price is there exactly.
    player().money = app->model->MINIGAME_PRICE;
    app->bus->dispatchEventWith(AppEvent::SLOT_GAME_REQ);
    flush();
    EXPECT_EQ(sent(C_CommType::SLOT_GAME_REQ), 0u);
    EXPECT_TRUE(app->busEvents.empty());

    // One coin below the price is refused with an event on the bus. It is recorded during the
    // dispatch, so no flush is needed.
    player().money = app->model->MINIGAME_PRICE - 1;
    app->bus->dispatchEventWith(AppEvent::SLOT_GAME_REQ);
    EXPECT_EQ(app->busEvents, (std::vector<std::string>{AppEvent::INSUFFICIENT_FUNDS}));
}

// The price leaves the balance when the reply arrives, while the winnings wait in the model until
// MONEY_GAINED. A screen can thus play its animation before the balance grows.
TEST_F(ZoneSwitch, MiniGameReplyTakesThePriceAtOnceAndKeepsTheWinningsForLater) {
    // Starts at -1 so that a recorded 0 also proves that the listener ran.
    std::int32_t rewardWhenUserUpdated = -1;
    app->bus->on(AppEvent::USER_UPDATED,
                 [&](di::Event&) { rewardWhenUserUpdated = app->model->moneyReward; });
    app->model->moneyReward = 0;
    reply(*app->server, C_CommType::WHEEL_GAME_RESP,
          net::ServerObject()
              .putInt("price", 0)
              .putInt("moneyReward", 300)
              .putLong("miniGameCooldown", 7200)
              .putInt("miniGameType", 3)
              .putIntArray("sectorRewards", {0, 100, 300})
              .putIntArray("wheelSectors", {2, 1, 0})
              .putInt("finalSector", 2));
    EXPECT_EQ(rewardWhenUserUpdated, 0);  // "USER_UPDATED" comes before the winnings are stored
    // The price was 0 and the 300 won is not paid out yet, so the balance is unchanged.
    EXPECT_EQ(player().money, 1000);
    EXPECT_EQ(app->model->moneyReward, 300);
    EXPECT_EQ(player().minigameCountdown->getSecondsRemaining(), 7200);
    EXPECT_EQ(player().miniGameType, 3);
    EXPECT_EQ(app->model->finalSector, 2);
    EXPECT_EQ(app->model->wheelSectors, (std::vector<std::int32_t>{2, 1, 0}));

    // This reply carries no cooldown, type or wheel fields, only what a slot play needs. Its price
    // gives 1000 - 100 = 900.
    reply(*app->server, C_CommType::SLOT_GAME_RESP,
          net::ServerObject()
              .putInt("price", 100)
              .putInt("moneyReward", 0)
              .putIntArray("slotSymbols", {1, 1, 2}));
    EXPECT_EQ(player().money, 900);
    EXPECT_EQ(app->model->slotSymbols, (std::vector<std::int32_t>{1, 1, 2}));

    // Pays out what the model holds at this moment. Had the wheel's 300 still been there, the
    // balance would be 1200.
    app->bus->dispatchEventWith(AppEvent::MONEY_GAINED);
    EXPECT_EQ(player().money, 900);  // the slot reply's winnings (0) replaced the wheel's
}

TEST_F(ZoneSwitch, LevelUpFacebookDataAndErrorPushes) {
    reply(*app->server, C_CommType::LEVEL_UP,
          net::ServerObject()
              .putInt("level", 4)
              .putInt("experience", 210)
              .putInt("currLvlXp", 200)
              .putInt("nextLvlXp", 400)
              .putInt("level", 4)
              .putBool("levelUp", true)
              .putInt("levelUpReward", 75));
    EXPECT_EQ(player().level, 4);
    // The reward of 75 is added to the login balance of 1000 as soon as the reply arrives, without
    // a separate event to collect it.
    EXPECT_EQ(player().money, 1075);

    reply(*app->server, C_CommType::FB_LOGIN_RESPONSE,
          net::ServerObject().putUtfString("fbName", "Ayse Kaya").putUtfString("fbAvatar", "http://pic/1"));
    EXPECT_EQ(player().displayName(), "Ayse Kaya");
    // The list was not cleared in between, so it covers the level-up and the Facebook reply:
    // together they recorded a single USER_UPDATED.
    EXPECT_EQ(app->busEvents, (std::vector<std::string>{AppEvent::USER_UPDATED}));

    // A server error is passed to analytics with its code unchanged, filed under "extensionError".
    reply(*app->server, C_CommType::ERROR, net::ServerObject().putUtfString("error", "T_NotEnoughMoney"));
    ASSERT_EQ(app->analytics->errors.size(), 1u);
    EXPECT_EQ(app->analytics->errors[0],
              (std::pair<std::string, std::string>{"extensionError", "T_NotEnoughMoney"}));
}

// A start request first asks for the tournament info, and the reply decides whether the game
// starts. The start is held back only when the chosen tier is the tournament's and the phase is 1.
TEST_F(ZoneSwitch, StartingATierGoesThroughTheTournamentUnlessItIsRunningThere) {
    struct Case {
        std::int32_t chosen, tournamentTier, phase;
        bool starts;
    };
    // The first three cases keep the tier equal and vary the phase; the last keeps phase 1 and
    // changes the tier. Neither condition alone holds the start back.
    const Case cases[] = {{2, 2, 1, false}, {2, 2, 0, true}, {2, 2, 2, true}, {3, 2, 1, true}};
    for (const auto& c : cases) {
        const std::size_t before = sent(C_CommType::START_GAME_REQ);
        app->bus->dispatchEventWith(AppEvent::START_GAME_REQ, false, int{c.chosen});
        reply(
            *app->server, C_CommType::LOAD_TOURNAMENT_INFO,
            net::ServerObject().putObject(
                "tournament", net::ServerObject().putInt("tier", c.tournamentTier).putInt("phase", c.phase)));
        flush();
        // The choice is stored even when no game starts.
        EXPECT_EQ(app->model->tierSelected, c.chosen);
        EXPECT_EQ(sent(C_CommType::START_GAME_REQ), before + (c.starts ? 1 : 0))
            << c.chosen << " " << c.phase;
    }
    // Each start asked again, also when the same tier was chosen twice in a row, so an earlier
    // tournament reply is not reused for this decision.
    EXPECT_EQ(sent(C_CommType::LOAD_TOURNAMENT_INFO), std::size(cases));
    // The tournament window's play button starts the tournament's tier, without asking again.
    const std::size_t asked = sent(C_CommType::LOAD_TOURNAMENT_INFO);
    // A tier unlike the tournament's, so the 2 expected below must come from the last tournament
    // reply and not from the selection.
    app->model->tierSelected = 7;
    app->bus->dispatchEventWith(AppEvent::START_GAME_IN_TOURNAMENT_TIER);
    flush();
    EXPECT_EQ(app->model->tierSelected, 2);
    EXPECT_EQ(peer.last(net::MessageKind::ZoneRequest, C_CommType::START_GAME_REQ)->params.getInt("tier"), 2);
    EXPECT_EQ(sent(C_CommType::LOAD_TOURNAMENT_INFO), asked);

    // A tier outside the tables is not started.
    app->bus->dispatchEventWith(AppEvent::START_GAME_REQ, false, int{12});
    flush();
    // Tier 12 is rejected before the tournament is asked about, so the number of info requests
    // doesn't move.
    EXPECT_EQ(sent(C_CommType::LOAD_TOURNAMENT_INFO), asked);
}

}  // namespace
}  // namespace apptest
