#include <gtest/gtest.h>

#include <asio.hpp>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FacebookKit.h"
#include "Fixtures.h"
#include "NavKit.h"
#include "controllers/BaseGameController.h"
#include "controllers/LocaleController.h"
#include "controllers/MobileFBController.h"
#include "display/Stage.h"
#include "events/AppEvent.h"
#include "models/AppModel.h"
#include "models/FriendModel.h"
#include "runtime/Log.h"
#include "server/HttpFront.h"

namespace fs = std::filesystem;

namespace {

using navtest::NavTest;

// A graph host whose answers the test chooses.
struct FakeGraph {
    FakeGraph() {
        // Port 0 lets the system pick a free port, and listen() returns the one chosen.
        port = front.listen("127.0.0.1", 0);
        front.routeAnswer("/graph/", [this](const server::HttpRequest& r) {
            paths.push_back(r.path);
            return answer;
        });
    }
    ~FakeGraph() { front.stop(); }
    // Declared before the front, which is built on it and on the storage: members are destroyed in
    // reverse order, so both outlive it.
    asio::io_context io;
    server::Storage storage{":memory:"};
    server::HttpFront front{io, storage, [] { return std::int64_t{1}; }};
    server::HttpAnswer answer{200, "{}", "application/json"};
    // Grows by one per request, which is how a test knows that the graph was really asked.
    std::vector<std::string> paths;
    unsigned short port = 0;
};

class FBControllerTest : public NavTest {
protected:
    void SetUp() override {
        // Installed first, so the lines of connecting and logging in are recorded too; a test that
        // counts lines has to clear them beforehand.
        previousSink = runtime::setTraceSink([this](std::string_view l) { traces.emplace_back(l); });
        ASSERT_TRUE(app().connected());
        app().assetsLoaded();
        app().login(apptest::fullLoginReply());
    }
    void TearDown() override {
        // The sink points into this fixture, so it goes before the app is taken down and before
        // the fixture is destroyed.
        runtime::setTraceSink(previousSink);
        NavTest::TearDown();
    }
    // The friend model is shared with the test, which fills it and reads it directly. It is handed
    // over before postConstruct() so that it is in place when the first event comes.
    std::shared_ptr<MobileFBController> controller(bool loggedIn) {
        auto c = fbtest::mobileFacebook(app(), graph.port, loggedIn);
        c->friendModel = friends;
        c->postConstruct();
        return c;
    }
    void raise(const char* type) {
        AppEvent e(type);
        app().bus->dispatchEvent(e);
    }
    template <class F>
    void pump(MobileFBController& c, F done) {
        // Gives up silently when time runs out, so callers check the awaited condition again
        // afterwards.
        fbtest::pump(graph.io, c, done);
    }
    display::DisplayObject* onStage(const char* name) { return app().root->stage()->findByName(name); }

    runtime::TraceSink previousSink;
    std::vector<std::string> traces;
    FakeGraph graph;
    std::shared_ptr<FriendModel> friends = std::make_shared<FriendModel>();
};

// Needs no app, since the address is built by static functions. The rejected ids would change the
// path or the query of the address; the last consists of digits only but has 33 of them, so length
// is limited as well.
TEST(FBControllerAvatar, OnlyAUserIdOfDigitsGivesAPictureAddress) {
    const std::string host = FBController::graphHost();
    EXPECT_EQ(FBController::getAvatarURL("100001", 80), host + "/100001/picture?width=80&height=80");
    for (const char* id :
         {"", "abc", "12a", "../1", "1/2", "1?x=2", " 1", "123456789012345678901234567890123"})
        EXPECT_EQ(FBController::getAvatarURL(id, 80), "") << id;
}

TEST_F(FBControllerTest, ALoginRequestWhileLoggedInGoesStraightToAGameServerLogin) {
    auto c = controller(true);
    ASSERT_TRUE(c->getToken());
    // Flushed before counting, so that traffic of the set-up login cannot slip into the
    // difference.
    app().flush();
    const auto before = app().sent(net::MessageKind::Logout) + app().sent(net::MessageKind::Login);
    raise(AppEvent::FB_LOGIN_REQ);
    EXPECT_EQ(onStage("fbLoginDialog"), nullptr);
    app().flush();
    EXPECT_EQ(app().sent(net::MessageKind::Logout) + app().sent(net::MessageKind::Login), before + 1)
        << "the re-login leaves the zone, or logs in at once when it is not in it";
}

TEST_F(FBControllerTest, ACancelledOrFailedLoginChangesNothing) {
    graph.answer = {401, R"({"error": {"type": "OAuthException"}})", "application/json"};
    auto c = controller(false);
    // Kept to compare identity: the model must still hold the very same player object at the end.
    const auto* player = app().model->localPlayer.get();
    app().flush();
    const auto before = app().sent(net::MessageKind::Logout) + app().sent(net::MessageKind::Login);
    // -1 cancels the dialog. 0 picks the first user, whose token the graph then answers with 401.
    // Both ways the dialog has to close and no token may remain.
    for (int choice : {-1, 0}) {  // cancelled, then refused by the graph
        raise(AppEvent::FB_LOGIN_REQ);
        ASSERT_NE(onStage("fbLoginDialog"), nullptr);
        c->network()->chooseUser(choice);
        pump(*c, [&] { return onStage("fbLoginDialog") == nullptr; });
        EXPECT_EQ(onStage("fbLoginDialog"), nullptr);
        EXPECT_FALSE(c->getToken());
    }
    app().flush();
    EXPECT_EQ(app().sent(net::MessageKind::Logout) + app().sent(net::MessageKind::Login), before);
    EXPECT_EQ(app().model->localPlayer.get(), player);
}

TEST_F(FBControllerTest, AnInvitableFriendsAnswerThatIsNoListChangesNothing) {
    auto c = controller(true);
    friends->invitableFriends = {
        std::make_shared<InvitableFriend>(InvitableFriend{"Kept", "", "invite-1", false})};
    struct Case {
        const char* name;
        server::HttpAnswer answer;
    } cases[] = {
        {"not json", {200, "<html>", "text/html"}},
        {"no data", {200, R"({"summary": {}})", "application/json"}},
        {"data not a list", {200, R"({"data": 5})", "application/json"}},
        {"server error", {500, R"({"data": []})", "application/json"}},
    };
    for (const auto& k : cases) {
        graph.answer = k.answer;
        traces.clear();
        const auto before = graph.paths.size();
        raise(AppEvent::SHOW_INVITE_DIALOG);
        pump(*c, [&] { return graph.paths.size() > before && !traces.empty(); });
        ASSERT_EQ(friends->invitableFriends.size(), 1u) << k.name;
        EXPECT_EQ(friends->invitableFriends[0]->fbName, "Kept") << k.name;
        EXPECT_EQ(traces.size(), 1u) << k.name;
    }
    EXPECT_EQ(graph.paths.back(), "/graph/me/invitable_friends");

    graph.answer = {200, R"({"data": [{"id": "invite-4", "name": "Layla Haddad"}]})", "application/json"};
    raise(AppEvent::SHOW_INVITE_DIALOG);
    pump(*c, [&] { return friends->invitableFriends[0]->fbName != "Kept"; });
    ASSERT_EQ(friends->invitableFriends.size(), 1u);
    EXPECT_EQ(friends->invitableFriends[0]->inviteToken, "invite-4");
    for (const auto& t : traces) EXPECT_EQ(t.find("test-token"), std::string::npos) << t;
}

TEST_F(FBControllerTest, InvitingOpensTheDialogOnlyWithAFriendSelected) {
    auto c = controller(true);
    friends->invitableFriends = {
        std::make_shared<InvitableFriend>(InvitableFriend{"A", "", "invite-1", false}),
        std::make_shared<InvitableFriend>(InvitableFriend{"B", "", "invite-2", false})};
    raise(AppEvent::INVITE_SELECTED_FRIENDS);
    EXPECT_EQ(onStage("fbDialog"), nullptr);
    EXPECT_TRUE(app().analytics->events.empty());

    friends->invitableFriends[1]->isSelected = true;
    raise(AppEvent::INVITE_SELECTED_FRIENDS);
    EXPECT_NE(onStage("fbDialog"), nullptr);
    ASSERT_EQ(app().analytics->events.size(), 1u);
    EXPECT_EQ(app().analytics->events[0].first, "facebook");
    EXPECT_EQ(app().analytics->events[0].second,
              (AnalyticsController::Properties{{"action", "invite"}, {"numFriendsInvited", "1"}}));
}

// Select-all stays on after a search, but only the matches keep their ticks: the invite counts
// the ticks.
TEST_F(FBControllerTest, AnInviteAfterASearchCountsOnlyTheTickedMatches) {
    auto c = controller(true);
    friends->invitableFriends = {
        std::make_shared<InvitableFriend>(InvitableFriend{"Deniz Kaya", "", "invite-1", false}),
        std::make_shared<InvitableFriend>(InvitableFriend{"Ece Demir", "", "invite-2", false}),
        std::make_shared<InvitableFriend>(InvitableFriend{"Ali Denizci", "", "invite-3", false})};
    friends->toggleSelectAllInvitable();
    ASSERT_EQ(friends->getFriendsFilteredByName("deniz").size(), 2u);
    ASSERT_TRUE(friends->allInvitableSelected);
    raise(AppEvent::INVITE_SELECTED_FRIENDS);
    EXPECT_NE(onStage("fbDialog"), nullptr);
    ASSERT_EQ(app().analytics->events.size(), 1u);
    EXPECT_EQ(app().analytics->events[0].second,
              (AnalyticsController::Properties{{"action", "invite"}, {"numFriendsInvited", "2"}}));
}

TEST_F(FBControllerTest, WithoutTheExtensionNothingHappens) {
    app().flush();
    const auto before = app().sent(net::MessageKind::Logout) + app().sent(net::MessageKind::Login);
    // The plain base controller, without a social network. Friend model, analytics and locale stay
    // unset here, so its handlers have to manage without them.
    auto c = std::make_shared<FBController>("100000000000001");
    c->dispatcher = app().bus;
    c->gameController = app().game;
    c->postConstruct();
    for (const char* type : {AppEvent::FB_LOGIN_REQ, AppEvent::SHOW_INVITE_DIALOG,
                             AppEvent::INVITE_SELECTED_FRIENDS, AppEvent::FB_LOGOUT_REQ})
        raise(type);
    c->shareEvent({{"name", "n"}, {"desc", "d"}});
    EXPECT_FALSE(c->getToken());
    EXPECT_EQ(onStage("fbLoginDialog"), nullptr);
    EXPECT_EQ(onStage("fbDialog"), nullptr);
    app().flush();
    EXPECT_EQ(app().sent(net::MessageKind::Logout) + app().sent(net::MessageKind::Login), before);
    bool ok = false;
    // Success is reported before authenticate() returns: the flag is checked right away, with no
    // pumping. Code waiting for a Facebook login can therefore go on without one.
    c->authenticate([&] { ok = true; }, [] {});
    EXPECT_TRUE(ok);
}

}  // namespace
