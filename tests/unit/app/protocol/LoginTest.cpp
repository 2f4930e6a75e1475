// The login request, the pending login, and the login reply taken apart in its fixed order.
#include <gtest/gtest.h>

#include <cmath>

#include "Fixtures.h"
#include "controllers/LocalDataController.h"
#include "controllers/TimerController.h"
#include "events/AppEvent.h"
#include "king/controllers/KingController.h"
#include "models/AppModel.h"
#include "runtime/Version.h"

namespace apptest {
namespace {

constexpr const char* kToken = "EAAB-secret-token-1234";
// Differs from the id in fullLoginReply, so a test can tell the stored id from the one the server
// sent.
constexpr const char* kDeviceId = "fedcba9876543210fedcba9876543210";

// Each case gets its own folder, peer and app, and is judged by the login message that really
// arrives at the peer. An empty token or an empty stored id counts as absent: the last case
// expects the same single key as a new guest.
TEST(LoginRequest, ParametersInOrderTokenOnlyWithOneDeviceIdOnlyWhenStoredVersionAlways) {
    struct Case {
        const char* name;
        std::optional<std::string> token;
        std::optional<std::string> storedDeviceId;
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        {"new guest", std::nullopt, std::nullopt, {"clientVer"}},
        {"returning guest", std::nullopt, kDeviceId, {"deviceId", "clientVer"}},
        {"facebook on a fresh device", kToken, std::nullopt, {"fbToken", "clientVer"}},
        {"facebook on a known device", kToken, kDeviceId, {"fbToken", "deviceId", "clientVer"}},
        {"empty token and empty stored id", std::string(), std::string(), {"clientVer"}},
    };
    for (const auto& c : cases) {
        TempDir dir;
        // This controller lives only for the statement. The app opens the same folder with a
        // controller of its own, so the id must come back from the store and not from memory.
        if (c.storedDeviceId) LocalDataController(dir.path()).saveValue("deviceId", *c.storedDeviceId);
        FakePeer peer;
        AppWiring app(dir.path(), peer.port());
        // The token is still in time here: the login goes out while pumpUntil polls, after the
        // constructor has finished.
        app.fb->token = c.token;
        ASSERT_TRUE(
            app.pumpUntil([&] { return peer.count(net::MessageKind::Login) == 1; }, [&] { peer.poll(); }))
            << c.name;
        const net::Message* login = peer.last(net::MessageKind::Login);
        EXPECT_EQ(login->command, "King") << c.name;
        EXPECT_EQ(login->params.getUtfString("userName"), "") << c.name;
        EXPECT_EQ(login->params.getUtfString("password"), "") << c.name;
        const net::ServerObject params = login->params.getObject("params");
        // Both sides are ordered lists, so this checks the order of the parameters as well as
        // which ones are present.
        EXPECT_EQ(params.keys(), c.keys) << c.name;
        EXPECT_EQ(params.getUtfString("clientVer"), runtime::Version::string()) << c.name;
        if (c.token && !c.token->empty()) {
            EXPECT_EQ(params.getUtfString("fbToken"), *c.token) << c.name;
        }
        if (c.storedDeviceId && !c.storedDeviceId->empty()) {
            EXPECT_EQ(params.getUtfString("deviceId"), *c.storedDeviceId) << c.name;
        }
        // The configuration turns debug traces on, which makes this a real test: the login is
        // traced, yet neither the token nor the device id may appear in any line.
        for (const auto& line : app.traces) {
            EXPECT_EQ(line.find(kToken), std::string::npos) << c.name << ": " << line;
            EXPECT_EQ(line.find(kDeviceId), std::string::npos) << c.name << ": " << line;
        }
    }
}

using PendingLogin = ConnectedApp;

// SetUp has already seen the first login arrive and nobody has answered it, so both calls meet a
// pending login. The count stays at 1.
TEST_F(PendingLogin, ASecondLoginWhilePendingSendsNothing) {
    EXPECT_TRUE(app->game->loginPending());
    app->game->login();
    app->game->login();
    // A later request proves the earlier ones had their chance to arrive.
    app->server->send(net::ExtensionRequest{"MARK", {}, nullptr});
    ASSERT_TRUE(waitFor(net::MessageKind::ZoneRequest, "MARK"));
    EXPECT_EQ(peer.count(net::MessageKind::Login), 1u);
}

// Each of the three events is raised directly on the client, with no answer from the peer. A new
// login() comes between them because the flag must be set again before the next event can be seen
// to clear it.
TEST_F(PendingLogin, ClearedByTheLoginReplyTheLoginErrorAndTheLogout) {
    loginWith(*app->server, fullLoginReply());
    EXPECT_FALSE(app->game->loginPending());

    app->game->login();
    EXPECT_TRUE(app->game->loginPending());
    net::LoginErrorEvent refused("unknown token");
    app->server->dispatchEvent(refused);
    EXPECT_FALSE(app->game->loginPending());

    app->game->login();
    net::LogoutEvent out("King");
    app->server->dispatchEvent(out);
    EXPECT_FALSE(app->game->loginPending());
    // Three in all: the one sent on connection and the two calls above. This shows that a cleared
    // flag really lets the next login through.
    ASSERT_TRUE(waitFor(net::MessageKind::Login, "", 3));
}

TEST_F(PendingLogin, TheLoginAfterAReconnectionIsSent) {
    ASSERT_TRUE(app->game->loginPending());  // never answered
    // The client learns of the closed connection only while it is polled, hence the wait. If the
    // flag outlived the connection, the login after reconnecting would be held back like the ones
    // in the test before.
    peer.drop();
    ASSERT_TRUE(pumpUntil([&] { return !app->server->isConnected(); }));
    EXPECT_FALSE(app->game->loginPending());
    app->server->connect();
    ASSERT_TRUE(waitFor(net::MessageKind::Login, "", 2));
}

TEST(PendingLoginOffline, AFailedConnectionAndALoginWhileDisconnectedLeaveNothingPending) {
    TempDir dir;
    std::uint16_t closedPort;
    {
        FakePeer gone;  // a port that was just free and is closed again
        // The port number is copied out because the peer is destroyed at the end of this scope,
        // before the app tries to connect to it.
        closedPort = gone.port();
    }
    AppWiring app(dir.path(), closedPort);
    ASSERT_TRUE(app.pumpUntil([&] { return !app.server->isConnecting(); }));
    EXPECT_FALSE(app.server->isConnected());
    EXPECT_FALSE(app.game->loginPending());
    // The client answers a login while disconnected with a login error at once.
    app.game->login();
    EXPECT_FALSE(app.game->loginPending());
}

using LoginReply = OfflineApp;

// No network takes part: the login event is raised on the client and the results are read from the
// model, the store, the timer and the recorded bus events.
TEST_F(LoginReply, FillsThePlayerTheTablesAndTheKeptPartsInOrder) {
    // Starts as true so that the check at the end fails if LOG_IN is never raised. The listener
    // notes whether the online counts were there at that moment; they must not be, since they are
    // filled only after the event.
    bool onlineSetBeforeLogIn = true;
    app.bus->on(AppEvent::LOG_IN,
                [&](di::Event&) { onlineSetBeforeLogIn = !app.game->loginData.online.empty(); });
    // With this draw the reply also raises SHOW_INVITE_DIALOG, which the list of events below
    // expects.
    app.game->setRandom([] { return 0.19; });
    net::ServerObject reply = fullLoginReply();
    // The fixture sends 0 here, which could not be told from a field that was never set.
    reply.putInt("tournamentReward", 5);
    loginWith(*app.server, reply);

    EXPECT_EQ(app.local->getValue("deviceId"),
              std::optional<std::string>("0123456789abcdef0123456789abcdef"));
    auto p = app.model->localPlayer;
    ASSERT_TRUE(p);
    EXPECT_EQ(p->user->name, "guest_7");
    EXPECT_EQ(p->level, 3);
    EXPECT_EQ(p->experience, 150);
    EXPECT_EQ(p->levelUpReward, 40);
    EXPECT_EQ(p->money, 1000);
    // nextMoneyGift was 0, so this countdown is complete from the start, yet it is registered with
    // the timer all the same.
    EXPECT_TRUE(p->giftCountdown->isComplete());
    EXPECT_EQ(p->minigameCountdown->getSecondsRemaining(), 3600);
    EXPECT_EQ(p->miniGameType, 2);
    EXPECT_TRUE(p->isGuest);
    EXPECT_EQ(p->userDbId, 42);
    EXPECT_EQ(p->tournamentReward, 5);
    EXPECT_FALSE(p->fbName);
    EXPECT_FALSE(p->fbAvatar);
    EXPECT_TRUE(app.timer->isRegistered(*p->giftCountdown));
    EXPECT_EQ(app.model->ENTRY_FEES, (std::vector<std::int32_t>{10, 20, 30}));
    EXPECT_EQ(app.model->PRIZES, (std::vector<std::int32_t>{40, 80, 120}));
    EXPECT_EQ(app.model->MINIGAME_PRICE, 100);

    const LoginData& kept = app.game->loginData;
    EXPECT_EQ(kept.newMessages, 2);
    ASSERT_TRUE(kept.giftPrices);
    EXPECT_EQ(kept.giftPrices->size(), 2u);
    EXPECT_EQ(kept.tournamentTier, 2);
    EXPECT_EQ(kept.tournamentPhase, 1);
    EXPECT_EQ(kept.ownedItems, (std::vector<std::string>{"deck_red"}));
    ASSERT_EQ(kept.campaigns.size(), 1u);
    EXPECT_EQ(kept.campaigns[0].packId, 3);
    ASSERT_TRUE(kept.friends);
    // One slot per tier, matching the three fees in the reply. Slot 2 holds room 2, with 2 * 10 =
    // 20 and 20 + 5 = 25.
    ASSERT_EQ(kept.online.size(), 3u);
    EXPECT_EQ(kept.online[2].min, 20);
    EXPECT_EQ(kept.online[2].max, 25);

    // The comparison is exact, so an extra, missing or reordered event among the recorded types
    // fails it.
    EXPECT_EQ(app.busEvents, (std::vector<std::string>{AppEvent::NEW_MESSAGES, AppEvent::SHOW_INVITE_DIALOG,
                                                       AppEvent::USER_UPDATED, AppEvent::LOG_IN}));
    EXPECT_FALSE(onlineSetBeforeLogIn);
}

TEST_F(LoginReply, TestedKeysMayBeAbsentAndLevelZeroSkipsTheLevelBlock) {
    net::ServerObject d = fullLoginReply();
    for (const char* key :
         {"deviceId", "newMessages", "giftModel", "items", "fbFriends", "fbName", "fbAvatar"}) {
        d.remove(key);
    }
    // At level 0 the level keys are skipped even though the reply still has them: experience stays
    // 0 and not 150, and the reward 0 and not 40.
    d.putInt("level", 0);
    // The test above got the invite dialog with 0.19, so with a still lower draw its absence comes
    // from the missing friends.
    app.game->setRandom([] { return 0.0; });
    loginWith(*app.server, d);

    EXPECT_FALSE(app.local->getValue("deviceId"));
    auto p = app.model->localPlayer;
    EXPECT_EQ(p->level, 0);
    EXPECT_EQ(p->experience, 0);
    EXPECT_EQ(p->levelUpReward, 0);
    EXPECT_EQ(p->money, 1000);  // the rest is still read
    EXPECT_FALSE(app.game->loginData.newMessages);
    EXPECT_FALSE(app.game->loginData.giftPrices);
    EXPECT_FALSE(app.game->loginData.friends);
    // No friends: no invite dialog, however the draw falls; the mail event comes either way.
    EXPECT_EQ(app.busEvents,
              (std::vector<std::string>{AppEvent::NEW_MESSAGES, AppEvent::USER_UPDATED, AppEvent::LOG_IN}));
}

// An empty id in the reply must not overwrite the stored one, or the guest would log in without an
// id next time and be taken for a new one.
TEST_F(LoginReply, AnEmptyDeviceIdKeepsTheStoredOne) {
    app.local->saveValue("deviceId", kDeviceId);
    net::ServerObject d = fullLoginReply();
    d.putUtfString("deviceId", "");
    loginWith(*app.server, d);
    EXPECT_EQ(app.local->getValue("deviceId"), std::optional<std::string>(kDeviceId));
}

TEST_F(LoginReply, ServerIndexesOutsideTheirTablesAreIgnored) {
    net::ServerObject d = fullLoginReply();
    net::ServerArray online;
    // Five slots exist, 0 to 4. Room 0 is taken, 5 is one past the end, -1 is below it, and room 1
    // comes twice, where the first entry wins. That leaves slots 2 to 4 unknown.
    for (auto [room, min] : {std::pair{0, 1}, {5, 2}, {-1, 3}, {1, 4}, {1, 5}}) {
        online.addObject(net::ServerObject().putInt("roomId", room).putInt("min", min).putInt("max", min));
    }
    d.putArray("online", online);
    d.putIntArray("tierRewards", {1, 2});  // not one per tier: both tables are kept
    loginWith(*app.server, d);

    const auto& counts = app.game->loginData.online;
    ASSERT_EQ(counts.size(), 5u);
    EXPECT_EQ(counts[0].min, 1);
    EXPECT_EQ(counts[1].min, 4);  // the duplicate is ignored
    for (std::size_t i = 2; i < counts.size(); ++i) EXPECT_FALSE(counts[i].known) << i;
    // Three fees came with only two rewards, so neither table was replaced. Both are indexed by
    // the same tier, which is why their lengths must stay equal.
    EXPECT_EQ(app.model->ENTRY_FEES.size(), KingController::DEFAULT_ENTRY_FEES.size());
    EXPECT_EQ(app.model->ENTRY_FEES.size(), app.model->PRIZES.size());
}

TEST_F(LoginReply, ASecondLoginReplacesThePlayerAndStopsTheOldCountdowns) {
    loginWith(*app.server, fullLoginReply());
    // Holding the old record keeps it and its countdowns alive, so they can be looked up after the
    // second login has replaced it.
    auto first = app.model->localPlayer;
    // A changed balance on the old record shows that the new one takes its 1000 from the reply and
    // inherits nothing.
    first->money = 5;
    loginWith(*app.server, fullLoginReply());
    EXPECT_NE(app.model->localPlayer, first);
    EXPECT_EQ(app.model->localPlayer->money, 1000);
    EXPECT_FALSE(app.timer->isRegistered(*first->giftCountdown));
    EXPECT_FALSE(app.timer->isRegistered(*first->minigameCountdown));
    EXPECT_TRUE(app.timer->isRegistered(*app.model->localPlayer->minigameCountdown));
}

}  // namespace
}  // namespace apptest
