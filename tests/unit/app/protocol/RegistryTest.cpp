// The reply registry and the zone switch in front of it.
#include <gtest/gtest.h>

#include "Fixtures.h"
#include "constants/C_CommType.h"
#include "king/controllers/KingController.h"

namespace apptest {
namespace {

using Registry = OfflineApp;

// Builds a reply body with one integer, so a callback can show which of several replies it was
// given.
net::ServerObject tagged(int n) {
    return net::ServerObject().putInt("n", n);
}

// The first callback registers another one for the same command while it is still running. That
// works only because the registry drops a one-shot entry before calling it; removal after the call
// would wipe out the new registration.
TEST_F(Registry, OneShotEntryIsGoneBeforeItsCallbackSoTheCallbackMayChainTheNext) {
    std::vector<int> got;
    // Declared ahead of the first registration because that lambda captures it by reference and
    // registers it later. Multiplying by ten makes its output distinguishable from the first
    // callback's.
    std::function<void(const net::ServerObject&)> second = [&](const net::ServerObject& o) {
        got.push_back(o.getInt("n") * 10);
    };
    app.game->listenOnceFor(C_CommType::LOAD_RANKS, [&](const net::ServerObject& o) {
        EXPECT_EQ(app.game->serverListener(C_CommType::LOAD_RANKS), nullptr);
        got.push_back(o.getInt("n"));
        app.game->listenOnceFor(C_CommType::LOAD_RANKS, second);
    });
    reply(*app.server, C_CommType::LOAD_RANKS, tagged(1));
    reply(*app.server, C_CommType::LOAD_RANKS, tagged(2));
    reply(*app.server, C_CommType::LOAD_RANKS, tagged(3));
    // Reply 1 pushes 1, reply 2 reaches the chained callback and pushes 2 * 10 = 20, and reply 3
    // finds no entry, so no third value appears.
    EXPECT_EQ(got, (std::vector<int>{1, 20}));
    EXPECT_EQ(app.game->serverListener(C_CommType::LOAD_RANKS), nullptr);
}

TEST_F(Registry, LastingEntryStaysUntilReplacedOrRemoved) {
    int lasting = 0, once = 0;
    app.game->addServerListener(C_CommType::SEND_GIFT, [&](const net::ServerObject&) { ++lasting; });
    reply(*app.server, C_CommType::SEND_GIFT);
    reply(*app.server, C_CommType::SEND_GIFT);
    EXPECT_EQ(lasting, 2);

    // A one-shot registration replaces the lasting entry; after its reply nothing is left.
    app.game->listenOnceFor(C_CommType::SEND_GIFT, [&](const net::ServerObject&) { ++once; });
    reply(*app.server, C_CommType::SEND_GIFT);
    reply(*app.server, C_CommType::SEND_GIFT);
    EXPECT_EQ(lasting, 2);
    EXPECT_EQ(once, 1);
    EXPECT_EQ(app.game->serverListener(C_CommType::SEND_GIFT), nullptr);

    // Repeats the check with a lasting entry that is removed before any reply comes. It shares the
    // counter with the first half, so a total still at 2 shows that the removed callback did not
    // run.
    app.game->addServerListener(C_CommType::LOAD_MAIL, [&](const net::ServerObject&) { ++lasting; });
    app.game->removeServerListener(C_CommType::LOAD_MAIL);
    app.game->removeServerListener(C_CommType::LOAD_MAIL);  // none left: nothing happens
    reply(*app.server, C_CommType::LOAD_MAIL);
    EXPECT_EQ(lasting, 2);
}

// A command has one slot, not a queue. The second registration overwrites the first, the first
// reply uses it up, and the second reply has nobody to go to. Callers that need both answers must
// not overlap requests for one command.
TEST_F(Registry, TwoOutstandingOneShotRequestsTheLaterWinsAndTheSecondReplyIsDropped) {
    std::vector<std::string> calls;
    app.game->listenOnceFor(C_CommType::LOAD_PLAYER_PROFILE,
                            [&](const net::ServerObject&) { calls.push_back("first"); });
    app.game->listenOnceFor(C_CommType::LOAD_PLAYER_PROFILE,
                            [&](const net::ServerObject&) { calls.push_back("second"); });
    reply(*app.server, C_CommType::LOAD_PLAYER_PROFILE);
    reply(*app.server, C_CommType::LOAD_PLAYER_PROFILE);
    EXPECT_EQ(calls, (std::vector<std::string>{"second"}));
}

// The zone switch handles these commands itself and does not pass them on to the registry.
// Registering for one of them is accepted but has no effect.
TEST_F(Registry, EntriesForTheZoneSwitchsOwnCommandsAreNeverCalled) {
    const char* own[] = {C_CommType::ERROR,
                         C_CommType::GET_GIFT_REQ,
                         C_CommType::FB_LOGIN_RESPONSE,
                         C_CommType::SCRATCH_GAME_RESP,
                         C_CommType::SLOT_GAME_RESP,
                         C_CommType::WHEEL_GAME_RESP,
                         C_CommType::LEVEL_UP,
                         C_CommType::QUICK_PLAY_REQ};
    for (const char* cmd : own) {
        bool called = false;
        app.game->addServerListener(cmd, [&](const net::ServerObject&) { called = true; });
        reply(*app.server, cmd);
        EXPECT_FALSE(called) << cmd;
        // The entry is still in place after the reply, so the callback was bypassed and not merely
        // removed beforehand.
        EXPECT_NE(app.game->serverListener(cmd), nullptr) << cmd;
    }
}

// One known command without an entry and one unknown name. There is no state to compare, so the
// test passes when neither reply throws or crashes.
TEST_F(Registry, AReplyThatNoWayHandlesIsDroppedQuietly) {
    reply(*app.server, C_CommType::MAIL_NOTIF, tagged(1));
    reply(*app.server, "NOT_A_COMMAND");
    SUCCEED();
}

TEST_F(Registry, EntriesOutliveAConnectionLoss) {
    int calls = 0;
    app.game->addServerListener(C_CommType::MAIL_NOTIF, [&](const net::ServerObject&) { ++calls; });
    // The event is dispatched straight on the server object, which imitates a loss without closing
    // a connection. The entry is not registered again afterwards, so the count of 1 proves that it
    // survived.
    net::ConnectionLostEvent lost("remote");
    app.server->dispatchEvent(lost);
    reply(*app.server, C_CommType::MAIL_NOTIF);
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace apptest
