// The app on the "android" phone logged in through the simulated social network as Ayse, with
// her friend Mehmet (a bare client) online: the bar shows him with the online dot, the banner
// turns to the offline colour when he leaves, a gift sent from his profile costs Ayse its price
// on the server and lands in his mail, and his challenge opens the challenge window at his tier,
// whose Confirm puts both into one room at that tier.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "../HeadlessApp.h"
#include "../ServerDatabase.h"
#include "ServerHarness.h"
#include "components/ChallengeWin.h"
#include "components/FriendListItemRenderer.h"
#include "components/FriendNotif.h"
#include "components/GiftItemRenderer.h"
#include "components/ProfileWin.h"
#include "components/SendGiftWin.h"
#include "components/TierMenu.h"
#include "constants/C_Color.h"
#include "controllers/BaseGameController.h"
#include "data/Gift.h"
#include "events/AppEvent.h"
#include "models/AppModel.h"
#include "models/ShortPlayer.h"
#include "ui/List.h"

namespace {

constexpr int kGiftMailType = 130;

struct Phone : e2e::HeadlessApp {
    Phone() : e2e::HeadlessApp(runtime::DeviceProfile::parse(R"({"preset": "android"})")) {}
    BaseGameController& game() { return *container()->get<BaseGameController>("gameController"); }
    AppModel& model() { return *container()->get<AppModel>(); }
    template <class W>
    W* top() {
        auto windows = game().windows();
        return windows.empty() ? nullptr : dynamic_cast<W*>(windows.back().get());
    }
    bool loggedIn() { return container() && game().isInLobby() && model().localPlayer != nullptr; }
    void tap(const char* name) {
        auto* obj = window.stage().findByName(name);
        ASSERT_NE(obj, nullptr) << name;
        tapOn(*obj);
    }
    void raise(const char* type) {
        AppEvent e(type);
        game().dispatcher->dispatchEvent(e);
    }
    // Mehmet's tile in the bar, when it is drawn.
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

TEST(FriendsE2E, TwoLinkedFriendsSeeEachOtherSendAGiftAndMeetThroughAChallenge) {
    itest::ServerProcess server;
    ASSERT_NE(server.httpPort(), 0);
    e2e::ServerSettings pointed(server.port(), server.dir() / "data");
    runtime::Settings::global().set("graphHost",
                                    "http://127.0.0.1:" + std::to_string(server.httpPort()) + "/graph");
    struct Restore {
        ~Restore() { runtime::Settings::global().unset("graphHost"); }
    } restore;
    const std::filesystem::path db = server.databasePath();

    Phone a;
    ASSERT_TRUE(a.runUntil([&] { return a.loggedIn(); }, 90)) << server.log();
    a.run(2);
    a.game().closeAllWindows();
    const auto* guest = a.model().localPlayer.get();
    a.raise(AppEvent::FB_LOGIN_REQ);
    ASSERT_TRUE(a.runUntil([&] { return a.window.stage().findByName("fbLoginDialog"); }, 5));
    a.run(0.5);
    a.tap("fbLoginUser0");
    ASSERT_TRUE(a.runUntil([&] { return a.model().localPlayer.get() != guest && a.loggedIn(); }, 30));
    ASSERT_EQ(a.model().localPlayer->fbName, std::optional<std::string>("Ayse Yilmaz"));
    const int ayse = a.model().localPlayer->userDbId;
    a.run(2);
    a.game().closeAllWindows();

    // Mehmet comes online: his tile shows the online dot.
    auto mehmet = std::make_unique<itest::TestClient>(server.port());
    auto login = mehmet->login("", "test-token-mehmet");
    ASSERT_TRUE(login);
    const int mehmetId = login->getInt("userId");
    // The server's user names, as the challenge carries them.
    const std::string ayseName = login->getArray("fbFriends").getObject(0).getUtfString("name");
    std::string mehmetName;
    ASSERT_TRUE(a.runUntil(
        [&] {
            auto* t = a.friendTile("Mehmet Kaya");
            if (t && t->player()->buddy) mehmetName = t->player()->buddy->name;
            return t && t->dotColor() == C_Color::USER_ONLINE;
        },
        10))
        << "no online tile for the friend";

    // He leaves: the banner shows his tile in the offline colour.
    mehmet.reset();
    ASSERT_TRUE(a.runUntil(
        [&] {
            auto* banner = dynamic_cast<FriendNotif*>(a.window.stage().findByName("friendNotif"));
            return banner && banner->tile() && banner->tile()->dotColor() == C_Color::USER_OFFLINE;
        },
        10))
        << "no offline banner";

    // His profile from his tile, and a gift from it.
    auto* tile = a.friendTile("Mehmet Kaya");
    ASSERT_NE(tile, nullptr);
    a.tapOn(*tile->findByName("friendFrame"));
    ASSERT_TRUE(a.runUntil([&] { return a.top<ProfileWin>() != nullptr; }, 10)) << "no profile";
    a.run(1);
    EXPECT_NE(a.top<ProfileWin>()->findByName("T_SendGift"), nullptr);
    EXPECT_EQ(a.top<ProfileWin>()->findByName("T_Shop"), nullptr);
    a.tap("T_SendGift");
    ASSERT_TRUE(a.runUntil([&] { return a.top<SendGiftWin>() != nullptr; }, 10)) << "no gift window";
    a.run(1);
    auto* giftTile = dynamic_cast<GiftItemRenderer*>(a.top<SendGiftWin>()->findByName("gift0"));
    ASSERT_TRUE(giftTile && giftTile->gift());
    const int price = giftTile->gift()->price();
    const int giftId = giftTile->gift()->id;
    const auto before = e2e::sql(db, "SELECT money FROM accounts WHERE id = " + std::to_string(ayse));
    a.tapOn(*giftTile);
    a.run(0.5);
    a.tap("sendBut");
    ASSERT_TRUE(a.runUntil(
        [&] {
            return e2e::sql(db, "SELECT COUNT(*) FROM mail WHERE type = " + std::to_string(kGiftMailType) +
                                    " AND account_id = " + std::to_string(mehmetId) +
                                    " AND sender_id = " + std::to_string(ayse)) == 1;
        },
        10))
        << "no gift in the friend's mail";
    EXPECT_EQ(e2e::sql(db, "SELECT money FROM accounts WHERE id = " + std::to_string(ayse)), before - price);
    EXPECT_EQ(
        e2e::sql(db, "SELECT json_extract(data, '$.giftId') FROM mail WHERE type = " +
                         std::to_string(kGiftMailType) + " AND account_id = " + std::to_string(mehmetId)),
        giftId);
    a.run(1);
    a.game().closeAllWindows();

    // Back online, he challenges her at tier 2: the window shows his tier, Confirm seats both.
    mehmet = std::make_unique<itest::TestClient>(server.port());
    ASSERT_TRUE(mehmet->login("", "test-token-mehmet"));
    ASSERT_TRUE(a.runUntil(
        [&] {
            auto* t = a.friendTile("Mehmet Kaya");
            return t && t->dotColor() == C_Color::USER_ONLINE;
        },
        10));
    net::ServerObject challenge;
    challenge.putUtfString("action", "send");
    challenge.putInt("tier", 2);
    challenge.putUtfString("challenger", mehmetName);
    challenge.putUtfString("challengedFriend", ayseName);
    mehmet->zone("START_CHALLENGE_GAME", challenge);
    ASSERT_TRUE(a.runUntil([&] { return a.top<ChallengeWin>() != nullptr; }, 10)) << "no challenge window";
    a.run(1);
    auto* win = a.top<ChallengeWin>();
    ASSERT_TRUE(win->tierMenu());
    EXPECT_EQ(win->tierMenu()->currentPage(), 2);
    a.tap("confirmButton");
    std::optional<net::Message> his;
    ASSERT_TRUE(a.runUntil(
        [&] {
            his = mehmet->waitFor(net::MessageKind::RoomJoined, "", std::chrono::milliseconds(1));
            return his.has_value();
        },
        15))
        << "the challenger joined no room";
    EXPECT_NE(his->params.getObject(net::keys::kRoom).getUtfString("name").find("_2_"), std::string::npos);
    ASSERT_TRUE(a.runUntil([&] { return !a.game().isInLobby(); }, 15)) << "the app stayed in the lobby";
    a.app.reset();
}

}  // namespace
