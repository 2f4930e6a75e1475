// A challenge to a friend who is not online here goes out as a game request of the social
// network: the app's challenge model with the Facebook controller it was given, against the real
// graph of an in-process front, so what the player confirmed is read back from the server's store.
#include <gtest/gtest.h>

#include <asio.hpp>
#include <nlohmann/json.hpp>
#include <string>

#include "FacebookKit.h"
#include "Fixtures.h"
#include "NavKit.h"
#include "controllers/BaseGameController.h"
#include "controllers/MobileFBController.h"
#include "display/Stage.h"
#include "events/AppEvent.h"
#include "models/ChallengeModel.h"
#include "models/ShortPlayer.h"
#include "server/Graph.h"
#include "server/HttpFront.h"

namespace {

using navtest::NavTest;

class ChallengeRequestTest : public NavTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(app().connected());
        app().assetsLoaded();
        app().login(apptest::fullLoginReply());
        port = front.listen("127.0.0.1", 0);
        graph.attach(front);
        challenges = app().container->get<ChallengeModel>();
    }
    void TearDown() override {
        front.stop();
        NavTest::TearDown();
    }
    std::shared_ptr<MobileFBController> facebook(bool loggedIn) {
        return fbtest::mobileFacebook(app(), port, loggedIn);
    }
    template <class F>
    void pump(MobileFBController& c, F done) {
        fbtest::pump(io, c, done);
    }
    void challenge(const std::shared_ptr<ShortPlayer>& p) {
        AppEvent e(AppEvent::FRIEND_CHALLENGE, p);
        app().bus->dispatchEvent(e);
    }
    static std::shared_ptr<ShortPlayer> mehmet(bool online) {
        auto p = std::make_shared<ShortPlayer>();
        p->fbId = "100002";
        p->fbName = "Mehmet Kaya";
        if (online) p->buddy = net::ServerBuddy{"Mehmet", true, {}};
        return p;
    }
    display::DisplayObject* dialog() { return app().root->stage()->findByName("fbDialog"); }

    asio::io_context io;
    server::Settings settings = server::Settings::defaults();
    server::Storage storage{":memory:"};
    server::HttpFront front{io, storage, [] { return std::int64_t{1}; }};
    server::Graph graph{settings, storage, [] { return std::int64_t{1}; }};
    unsigned short port = 0;
    std::shared_ptr<ChallengeModel> challenges;
};

TEST_F(ChallengeRequestTest, AnOfflineFriendGetsTheGameRequestThePlayerConfirms) {
    auto fb = facebook(true);
    challenges->fbController = fb;
    challenge(mehmet(false));
    ASSERT_NE(dialog(), nullptr) << "no game-request dialog";
    EXPECT_FALSE(challenges->challengedFriend());
    fb->network()->confirmDialog(true);
    pump(*fb, [&] { return !storage.graphPosts().empty(); });

    const auto posts = storage.graphPosts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].kind, "request");
    EXPECT_EQ(posts[0].fbId, "100001");
    const auto body = nlohmann::json::parse(posts[0].body);
    EXPECT_EQ(body, (nlohmann::json{{"message", "Challenge Mehmet Kaya"},
                                    {"title", "Challenge"},
                                    {"to", "100002"},
                                    {"action_type", "turn"}}));
    app().flush();
    EXPECT_EQ(app().sent(net::MessageKind::ZoneRequest, "START_CHALLENGE_GAME"), 0u)
        << "a Facebook challenge sends nothing to the game server";
}

// What cannot become a request (online here in King, no Facebook id, no login to the network,
// no Facebook on the device) opens nothing, posts nothing and sends nothing.
TEST_F(ChallengeRequestTest, WhatCannotBecomeARequestDoesNothing) {
    auto noId = mehmet(false);
    noId->fbId.reset();
    struct Case {
        const char* name;
        std::shared_ptr<FBController> fb;
        std::shared_ptr<ShortPlayer> friendRecord;
    } cases[] = {
        {"online buddy in King", facebook(true), mehmet(true)},
        {"no Facebook id", facebook(true), noId},
        {"network logged out", facebook(false), mehmet(false)},
        {"no Facebook on the device", std::make_shared<FBController>("100000000000001"), mehmet(false)},
        {"no Facebook service", nullptr, mehmet(false)},
    };
    for (const auto& k : cases) {
        challenges->fbController = k.fb;
        challenge(k.friendRecord);
        EXPECT_EQ(dialog(), nullptr) << k.name;
        // Should one open after all, what it would post is looked for too.
        auto* mobile = dynamic_cast<MobileFBController*>(k.fb.get());
        if (mobile && mobile->network()->isDialogOpen()) {
            mobile->network()->confirmDialog(true);
            pump(*mobile, [&] { return !storage.graphPosts().empty(); });
        }
        EXPECT_TRUE(storage.graphPosts().empty()) << k.name;
    }
    app().flush();
    EXPECT_EQ(app().sent(net::MessageKind::ZoneRequest, "START_CHALLENGE_GAME"), 0u);
}

// The app's own wiring hands the model the device's Facebook service.
TEST_F(ChallengeRequestTest, TheModelIsGivenTheFacebookServiceOfTheContainer) {
    EXPECT_EQ(challenges->fbController, app().container->get<FBController>("fbController"));
}

}  // namespace
