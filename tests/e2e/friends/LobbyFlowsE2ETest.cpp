// What the lobby shows at once, the app on the "android" phone against a real king-server whose
// social network holds Ayse, Mehmet, John and Layla: the link reward as soon as the login that
// linked the account comes back, a friend accepted from the mail window in the friends bar without
// a reconnection (and the inviter told of her too), and the challenge a profile sends to a friend
// who is away, its words and the friend's name apart.
#include <gtest/gtest.h>

#include "../HeadlessApp.h"
#include "../ServerDatabase.h"
#include "ServerHarness.h"
#include "components/FbLinkRewardWindow.h"
#include "components/FriendListItemRenderer.h"
#include "components/MailWindow.h"
#include "components/ProfileWin.h"
#include "constants/C_Color.h"
#include "controllers/BaseGameController.h"
#include "controllers/LocaleController.h"
#include "events/AppEvent.h"
#include "king/views/KingView.h"
#include "models/AppModel.h"
#include "models/FriendModel.h"
#include "models/ShortPlayer.h"
#include "ui/Label.h"
#include "ui/List.h"

namespace {

// The server, with the app's game server and social network pointed at it for the test's life.
struct Network {
    itest::ServerProcess server;
    e2e::ServerSettings pointed{server.port(), server.dir() / "data"};
    Network() {
        runtime::Settings::global().set("graphHost",
                                        "http://127.0.0.1:" + std::to_string(server.httpPort()) + "/graph");
    }
    ~Network() { runtime::Settings::global().unset("graphHost"); }
    std::int64_t stored(int accountId, const char* column = "money") {
        return e2e::sql(server.databasePath(), std::string("SELECT ") + column +
                                                   " FROM accounts WHERE id = " + std::to_string(accountId));
    }
};

struct Phone : e2e::HeadlessApp {
    Phone()
        : e2e::HeadlessApp(Clock::BackToBack, 1, e2e::headlessWindow(),
                           runtime::DeviceProfile::parse(R"({"preset": "android"})")) {}
    BaseGameController& game() { return *container()->get<BaseGameController>("gameController"); }
    AppModel& model() { return *container()->get<AppModel>(); }
    bool inLobby() {
        return container() && game().isInLobby() && !game().navigationInProgress() && model().localPlayer;
    }
    template <class W>
    W* shown() {
        for (const auto& w : game().windows())
            if (auto* found = dynamic_cast<W*>(w.get()); found && !found->isClosing) return found;
        return nullptr;
    }
    void tap(const char* name) {
        auto* obj = window.stage().findByName(name);
        ASSERT_NE(obj, nullptr) << name;
        tapOn(*obj);
    }
    // The guest the app started as links the account to Ayse through the network's login dialog;
    // the lobby stays on the screen throughout.
    void linkAsAyse() {
        ASSERT_TRUE(runUntil([&] { return inLobby(); }, 90)) << "no lobby";
        run(1);
        game().closeAllWindows();
        ASSERT_TRUE(model().localPlayer->isGuest);
        const auto* guest = model().localPlayer.get();
        AppEvent e(AppEvent::FB_LOGIN_REQ);
        game().dispatcher->dispatchEvent(e);
        ASSERT_TRUE(runUntil([&] { return window.stage().findByName("fbLoginDialog"); }, 5));
        run(0.5);
        tap("fbLoginUser0");
        ASSERT_TRUE(runUntil([&] { return model().localPlayer.get() != guest && inLobby(); }, 30));
        ASSERT_EQ(model().localPlayer->fbName, std::optional<std::string>("Ayse Yilmaz"));
    }
    FriendListItemRenderer* friendTile(const std::string& fbName) {
        auto* list = dynamic_cast<ui::List*>(find("friendsList"));
        if (!list) return nullptr;
        list->validate();
        for (const auto& r : list->activeRenderers()) {
            auto* tile = dynamic_cast<FriendListItemRenderer*>(r.get());
            if (tile && tile->player() && tile->player()->fbName == std::optional<std::string>(fbName))
                return tile;
        }
        return nullptr;
    }
};


std::string labelText(display::DisplayObject* root, const char* name) {
    auto* label = root ? dynamic_cast<ui::Label*>(e2e::shownByName(*root, name)) : nullptr;
    return label ? label->text() : "<none>";
}

TEST(LobbyFlowsE2E, TheLinkRewardShowsAsSoonAsTheLinkingLoginComesBackAndOnce) {
    Network net;
    Phone a;
    a.linkAsAyse();
    if (HasFatalFailure()) return;
    const int ayse = a.model().localPlayer->userDbId;
    ASSERT_TRUE(a.runUntil([&] { return a.shown<FbLinkRewardWindow>() != nullptr; }, 3))
        << "no link reward in the lobby";
    EXPECT_TRUE(a.inLobby());
    a.run(1);
    EXPECT_EQ(labelText(a.shown<FbLinkRewardWindow>(), "moneyAmount"), "1000");
    EXPECT_EQ(a.model().localPlayer->money, 6000) << "the login's money holds the reward";
    EXPECT_EQ(net.stored(ayse), 6000);
    EXPECT_EQ(a.model().localPlayer->fbLinkReward, 0);

    a.tap("okBut");
    ASSERT_TRUE(a.runUntil([&] { return a.shown<FbLinkRewardWindow>() == nullptr; }, 5));
    // Back in the lobby after a match given up: not shown again, nothing paid again.
    ASSERT_TRUE(a.runUntil([&] { return a.game().windows().empty(); }, 5));
    a.run(1);
    a.tap("quickPlayBut");
    ASSERT_TRUE(a.runUntil([&] { return a.container() && a.game().viewClass().is<KingView>(); }, 20))
        << "no table";
    a.run(1);
    a.game().dispatcher->dispatchEventWith(AppEvent::GIVE_UP_CONFIRMED);
    ASSERT_TRUE(a.runUntil([&] { return a.inLobby(); }, 15)) << "not back in the lobby";
    const std::int64_t fee = a.model().ENTRY_FEES.at(static_cast<std::size_t>(a.model().tierSelected));
    a.run(2);
    EXPECT_EQ(a.shown<FbLinkRewardWindow>(), nullptr);
    EXPECT_EQ(net.stored(ayse), 6000 - fee) << "only the fee of the match given up";
}

TEST(LobbyFlowsE2E, AFriendAcceptedFromTheMailWindowIsInBothFriendsListsAtOnce) {
    Network net;
    Phone a;
    a.linkAsAyse();
    if (HasFatalFailure()) return;
    a.run(1);
    a.game().closeAllWindows();
    const int ayse = a.model().localPlayer->userDbId;

    // Layla, a stranger to her on the network, invites her from her own client.
    itest::TestClient layla(net.server.port());
    auto login = layla.login("", "test-token-layla");
    ASSERT_TRUE(login);
    ASSERT_EQ(a.friendTile("Layla Haddad"), nullptr);
    net::ServerObject invite;
    invite.putInt("userId", ayse);
    layla.zone("SEND_FRIEND_INVITE", invite);

    a.run(0.5);
    ASSERT_TRUE(a.runUntil([&] { return a.find("mailButton") != nullptr; }, 5)) << "no mail button";
    a.tapOn(*a.find("mailButton"));
    ASSERT_TRUE(a.runUntil([&] { return a.shown<MailWindow>() != nullptr; }, 10)) << "no mail window";
    a.run(1);
    display::DisplayObject* confirm = nullptr;
    ASSERT_TRUE(a.runUntil([&] { return (confirm = e2e::shownByName(*a.shown<MailWindow>(), "confirmBut")); }, 5))
        << "no invitation in the mail";
    a.tapOn(*confirm);
    a.run(0.5);
    a.shown<MailWindow>()->close();

    // No reconnection: her bar shows Layla, online, and Layla's client has Ayse.
    ASSERT_TRUE(a.runUntil(
        [&] {
            auto* tile = a.friendTile("Layla Haddad");
            return tile && tile->dotColor() == C_Color::USER_ONLINE;
        },
        10))
        << "the accepted friend is not in the bar";
    auto added = layla.waitFor(net::MessageKind::BuddyAdded);
    ASSERT_TRUE(added) << "the inviter was not told";
    EXPECT_TRUE(added->params.getObject(net::keys::kBuddy).getBool("isOnline"));
    auto init = layla.reply("FRIEND_INIT");
    ASSERT_TRUE(init);
    bool hasAyse = false;
    for (const auto& f : init->params.getArray("fbFriends").objects()) hasAyse |= f.getInt("userId") == ayse;
    EXPECT_TRUE(hasAyse);
}

TEST(LobbyFlowsE2E, TheChallengeToAFriendAwaySaysItsWordsAndTheNameApart) {
    Network net;
    {
        // John has played once, so the network's friendship with him is made.
        itest::TestClient john(net.server.port());
        ASSERT_TRUE(john.login("", "test-token-john"));
    }
    Phone a;
    a.linkAsAyse();
    if (HasFatalFailure()) return;
    const struct {
        int locale;
        const char* message;
    } cases[] = {{0, "Meydan Oku John Smith"}, {1, "Challenge John Smith"}, {2, "تحد John Smith"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        a.container()->get<LocaleController>()->setLocale(c.locale);
        ASSERT_TRUE(a.runUntil([&] { return a.inLobby(); }, 10));
        a.run(1.5);
        a.game().closeAllWindows();
        a.run(0.5);
        FriendListItemRenderer* tile = nullptr;
        ASSERT_TRUE(a.runUntil([&] { return (tile = a.friendTile("John Smith")); }, 5)) << "no tile for John";
        a.tapOn(*tile->findByName("friendFrame"));
        ASSERT_TRUE(a.runUntil([&] { return a.shown<ProfileWin>() != nullptr; }, 10)) << "no profile";
        a.run(1);
        a.tap("T_Challenge");
        ASSERT_TRUE(a.runUntil([&] { return a.window.stage().findByName("fbDialogText"); }, 5))
            << "no game-request dialog";
        EXPECT_EQ(labelText(a.window.stage().findByName("fbDialog"), "fbDialogText"), c.message);
        a.tap("fbDialogCancel");
        ASSERT_TRUE(a.runUntil([&] { return !a.window.stage().findByName("fbDialog"); }, 5));
    }
}

}  // namespace
