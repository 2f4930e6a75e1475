// The app's protocol side against the real king-server: the guest's round trip through its device
// id, the login reply's keys and types, and the reply registry with real replies.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "AppWiring.h"
#include "KingServer.h"
#include "constants/C_CommType.h"
#include "controllers/LocalDataController.h"
#include "events/AppEvent.h"
#include "king/controllers/KingController.h"
#include "models/AppModel.h"
#include "net/ServerEvents.h"

namespace apptest {
namespace {

// Fixture with one server and one store directory, on which a test can start the app several
// times. Since the store outlives each AppWiring, a second start() behaves like the app being
// launched again on the same device.
class AppAgainstServer : public ::testing::Test {
protected:
    // Builds the app on the shared store and the server's port and records the data of each login.
    // The listener captures the fixture, so the app must not outlive it; the tests keep it in a
    // local variable.
    std::unique_ptr<AppWiring> start() {
        auto app = std::make_unique<AppWiring>(store, server.port());
        app->server->on(net::ServerEvent::LOGIN,
                        [this](di::Event& e) { lastLogin = static_cast<net::LoginEvent&>(e).data; });
        return app;
    }
    // Waits for the next "LOG_IN" of this app.
    bool loggedIn(AppWiring& app, std::size_t times = 1) {
        // The count covers all LOG_IN events since this app was created, so times is a total and
        // not a number of further logins. After one login, a call with 1 returns true at once, and
        // the wait for a reconnect must pass 2.
        return app.pumpUntil([&] {
            return static_cast<std::size_t>(std::count(app.busEvents.begin(), app.busEvents.end(),
                                                       std::string(AppEvent::LOG_IN))) >= times;
        });
    }

    // Declared first because the initialisers of store and server below use it, and members are
    // initialised in declaration order.
    TempDir dir;
    // The initialiser also creates the directory, so the path exists before an app is given it.
    std::filesystem::path store = [this] {
        auto p = dir.path() / "store";
        std::filesystem::create_directories(p);
        return p;
    }();
    KingServer server{dir.path()};
    // Data of the latest login, overwritten by the next one and empty until the first has arrived.
    std::optional<net::ServerObject> lastLogin;
};

// Follows one guest through a first start, a reconnect within the same app and a second start on
// the same store. The account must be the same throughout, and the device id must stay as first
// saved.
TEST_F(AppAgainstServer, ANewGuestGetsADeviceIdAndComesBackWithItAsTheSameAccount) {
    std::string deviceId;
    std::int32_t dbId = 0, money = 0;
    std::string userName;
    {
        // The first app lives in an inner block, so it is fully gone before the second start reads
        // the store.
        auto app = start();
        ASSERT_TRUE(loggedIn(*app)) << server.log();
        auto stored = app->local->getValue("deviceId");
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->size(), 32u);
        deviceId = *stored;
        const auto& p = *app->model->localPlayer;
        EXPECT_TRUE(p.isGuest);
        // These are copies, because p refers into the app's model and ends with this block, while
        // the values are compared with the next app's player.
        dbId = p.userDbId;
        money = p.money;
        userName = p.user->name;
        EXPECT_GT(dbId, 0);

        // A lost connection clears the pending login, so the login after reconnecting goes out.
        app->game->login();
        // Without a login really pending here, the check after the disconnect would pass without
        // showing anything.
        ASSERT_TRUE(app->game->loginPending());
        app->server->disconnect();
        EXPECT_FALSE(app->game->loginPending());
        app->server->connect();
        // The first login is already counted, so the second must be waited for. It would not come
        // if the lost connection had left the earlier login pending and thereby blocked a new one.
        ASSERT_TRUE(loggedIn(*app, 2));
        EXPECT_EQ(app->model->localPlayer->userDbId, dbId);
    }
    // The app starts again on the same device.
    auto app = start();
    ASSERT_TRUE(loggedIn(*app));
    const auto& p = *app->model->localPlayer;
    EXPECT_EQ(p.userDbId, dbId);
    EXPECT_EQ(p.money, money);
    EXPECT_EQ(p.user->name, userName);
    EXPECT_EQ(app->local->getValue("deviceId"), std::optional<std::string>(deviceId));
}

// Checks the raw login data as the app received it, key by key and then inside the arrays, and
// finally compares parts of it with what the app kept in its model.
TEST_F(AppAgainstServer, TheLoginReplyHasEveryKeyWithItsType) {
    using T = net::ValueType;
    struct Key {
        const char* name;
        T type;
        // False marks a key that may be absent, such as fbName for a guest; if it is present, its
        // type is still checked.
        bool always;
    };
    const Key keys[] = {
        {"deviceId", T::Utf, false},
        {"newMessages", T::Int, false},
        {"giftModel", T::Array, false},
        {"level", T::Int, true},
        {"experience", T::Int, true},
        {"currLvlXp", T::Int, true},
        {"nextLvlXp", T::Int, true},
        {"levelUp", T::Bool, true},
        {"levelUpReward", T::Int, true},
        {"money", T::Int, true},
        {"nextMoneyGift", T::Long, true},
        {"miniGameCooldown", T::Long, true},
        {"miniGameType", T::Int, true},
        {"isGuest", T::Bool, true},
        {"fbLinkReward", T::Int, true},
        {"tournamentReward", T::Int, true},
        {"userId", T::Int, true},
        {"fbName", T::Utf, false},
        {"fbAvatar", T::Utf, false},
        {"tierFees", T::IntArray, true},
        {"tierRewards", T::IntArray, true},
        {"miniGamePrice", T::Int, true},
        {"clientUpdateNeeded", T::Bool, true},
        {"tournament", T::Object, true},
        {"items", T::Array, false},
        {"campaignData", T::Array, true},
        {"fbFriends", T::Array, false},
        {"online", T::Array, true},
    };
    auto app = start();
    ASSERT_TRUE(loggedIn(*app));
    ASSERT_TRUE(lastLogin);
    const net::ServerObject& d = *lastLogin;
    for (const auto& k : keys) {
        // Presence and type are tested apart: a missing key fails only when it is marked always,
        // and a wrong type fails in either case.
        auto type = d.typeOf(k.name);
        if (k.always) {
            EXPECT_TRUE(type.has_value()) << k.name;
        }
        if (type) {
            EXPECT_EQ(*type, k.type) << k.name;
        }
    }
    // Checks that each object in the named array has the given keys as Int, and then by index that
    // the elements are objects. An empty array passes, since there is nothing to compare.
    auto elementsHave = [&](const char* array, std::initializer_list<const char*> intKeys) {
        for (const net::ServerObject& o : d.getArray(array).objects()) {
            for (const char* key : intKeys) EXPECT_EQ(o.typeOf(key), T::Int) << array << "." << key;
        }
        for (std::size_t i = 0; i < d.getArray(array).size(); ++i)
            EXPECT_EQ(d.getArray(array).typeAt(i), T::Object);
    };
    elementsHave("giftModel", {"id", "price"});
    elementsHave("campaignData", {"bonusCoinsPercent", "packId"});
    elementsHave("online", {"roomId", "min", "max"});
    for (std::size_t i = 0; i < d.getArray("items").size(); ++i)
        EXPECT_EQ(d.getArray("items").typeAt(i), T::Utf);
    // Both lists are indexed by tier, so a difference in length would leave some tier without a
    // fee or a reward.
    EXPECT_EQ(d.getIntArray("tierFees").size(), d.getIntArray("tierRewards").size());
    // What the app made of it.
    EXPECT_EQ(app->model->ENTRY_FEES, d.getIntArray("tierFees"));
    EXPECT_EQ(app->game->loginData.online.size(), d.getArray("online").size());
}

// Uses two rounds of real replies to pin down the one-shot registry. A later registration for a
// command replaces the earlier one, an entry runs once, and an entry made inside a callback waits
// for the next reply.
TEST_F(AppAgainstServer, OneShotEntriesWithRealRepliesLaterWinsAndAChainedEntryGetsTheNext) {
    auto app = start();
    ASSERT_TRUE(loggedIn(*app));
    std::vector<std::string> calls;
    int replies = 0;
    app->server->on(net::ServerEvent::EXTENSION_RESPONSE, [&](di::Event& e) {
        // The comparison adds 1 for a matching reply and 0 otherwise. Counting at the event rather
        // than in the registry lets the test notice replies that no entry takes.
        replies += static_cast<net::ExtensionResponseEvent&>(e).cmd == C_CommType::LOAD_TOURNAMENT_INFO;
    });
    auto ask = [&] {
        app->server->send(
            net::ExtensionRequest{C_CommType::LOAD_TOURNAMENT_INFO, net::ServerObject{}, nullptr});
    };
    app->game->listenOnceFor(C_CommType::LOAD_TOURNAMENT_INFO,
                             [&](const net::ServerObject&) { calls.push_back("first"); });
    ask();
    // Registered before anything is pumped, so it replaces "first" although the first request has
    // already gone out. The first reply uses it up and the second finds no entry, which leaves a
    // single call for two replies.
    app->game->listenOnceFor(C_CommType::LOAD_TOURNAMENT_INFO, [&](const net::ServerObject& o) {
        EXPECT_TRUE(o.tryGetObject("tournament"));
        calls.push_back("second");
    });
    ask();
    ASSERT_TRUE(app->pumpUntil([&] { return replies == 2; }));
    EXPECT_EQ(calls, (std::vector<std::string>{"second"}));

    calls.clear();
    // The new entry is made while the old one is running, so removing the used entry must not take
    // the new one with it. The request sent from inside supplies the reply that "two" waits for.
    app->game->listenOnceFor(C_CommType::LOAD_TOURNAMENT_INFO, [&](const net::ServerObject&) {
        calls.push_back("one");
        app->game->listenOnceFor(C_CommType::LOAD_TOURNAMENT_INFO,
                                 [&](const net::ServerObject&) { calls.push_back("two"); });
        ask();
    });
    ask();
    // The counter was not reset, so the two replies of this round bring it from 2 to 4.
    ASSERT_TRUE(app->pumpUntil([&] { return replies == 4; }));
    EXPECT_EQ(calls, (std::vector<std::string>{"one", "two"}));
}

// Compares two kinds of command. The gift reply is handled without its registry entry being
// called, while the tournament reply must reach the entry as well as the start of the game.
TEST_F(AppAgainstServer, TheZoneSwitchKeepsItsCommandsAndATournamentReplyReachesEveryoneWaiting) {
    auto app = start();
    ASSERT_TRUE(loggedIn(*app));
    bool giftEntryCalled = false, tournamentEntryCalled = false;
    bool giftReplied = false;
    app->server->on(net::ServerEvent::EXTENSION_RESPONSE, [&](di::Event& e) {
        // Using |= keeps the flag set once the gift reply has been seen, whatever replies follow.
        giftReplied |= static_cast<net::ExtensionResponseEvent&>(e).cmd == C_CommType::GET_GIFT_REQ;
    });
    app->game->addServerListener(C_CommType::GET_GIFT_REQ,
                                 [&](const net::ServerObject&) { giftEntryCalled = true; });
    const std::int32_t before = app->model->localPlayer->money;
    // Read before the request goes out, because it decides whether a reply is waited for. A gift
    // that is not due skips the wait and the balance check.
    const bool due = app->model->localPlayer->giftCountdown->isComplete();
    app->bus->dispatchEventWith(AppEvent::GIFT_REQ);
    if (due) {
        ASSERT_TRUE(app->pumpUntil([&] { return giftReplied; }));
        EXPECT_GE(app->model->localPlayer->money, before);
    }
    // Checked after the wait above, so when the gift was due its reply has already passed through
    // the app.
    EXPECT_FALSE(giftEntryCalled);

    // Starting a tier the tournament does not run in: the controller and a registry entry both get
    // the tournament reply, and the server joins the app to a room.
    app->game->listenOnceFor(C_CommType::LOAD_TOURNAMENT_INFO,
                             [&](const net::ServerObject&) { tournamentEntryCalled = true; });
    // Picks tier 0, or tier 1 when the tournament runs in tier 0, so the chosen tier is never the
    // tournament's.
    const std::int32_t tier = app->game->loginData.tournamentTier == 0 ? 1 : 0;
    // The player must be able to pay the fee, otherwise no room would follow and the wait below
    // would fail for an unrelated reason.
    ASSERT_GE(app->model->localPlayer->money, app->model->ENTRY_FEES.at(static_cast<std::size_t>(tier)));
    app->bus->dispatchEventWith(AppEvent::START_GAME_REQ, false, int{tier});
    ASSERT_TRUE(app->pumpUntil([&] { return app->game->gameRoom() != nullptr; })) << server.log();
    // There is no separate wait for this entry, so the tournament reply must have been handled by
    // the time the app has its room.
    EXPECT_TRUE(tournamentEntryCalled);
    EXPECT_EQ(app->model->tierSelected, tier);
}

}  // namespace
}  // namespace apptest
