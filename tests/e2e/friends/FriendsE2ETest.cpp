// The whole app headless against a real king-server, as a guest: the lobby's friends bar shows
// the five sample friends with the offline dot; the Facebook prompt that follows the lobby keeps
// its "don't show again" across a restart, while a tap on a sample friend still opens it; the
// profile, gift and invite windows open over the lobby. Screens are saved for looking at.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "../HeadlessApp.h"
#include "KingServer.h"
#include "Orlenta.h"
#include "components/FbPromptWindow.h"
#include "components/FriendListItemRenderer.h"
#include "components/FriendSelectWin.h"
#include "components/ProfileWin.h"
#include "components/SendGiftWin.h"
#include "constants/C_Color.h"
#include "controllers/BaseGameController.h"
#include "models/AppModel.h"
#include "models/FriendModel.h"
#include "ui/Button.h"
#include "ui/List.h"
#include "views/BaseMain.h"

namespace fs = std::filesystem;

namespace {

struct App : e2e::HeadlessApp {
    BaseGameController& game() { return *container()->get<BaseGameController>("gameController"); }
    template <class W>
    W* top() {
        auto windows = game().windows();
        return windows.empty() ? nullptr : dynamic_cast<W*>(windows.back().get());
    }
    void shot(const std::string& name) {
        const std::string path = std::string(KING_SHOT_DIR) + "/" + name + ".png";
        ASSERT_TRUE(window.renderToPng(path));
        EXPECT_GT(e2e::colourCount(path), 40u) << name << " looks blank";
    }
    void tap(const char* name) {
        auto* obj = find(name);
        ASSERT_NE(obj, nullptr) << name;
        tapOn(*obj);
    }
    bool lobbyWithPlayer() {
        auto model = container() ? container()->get<AppModel>() : nullptr;
        return find("lobby") && model && model->localPlayer;
    }
};

TEST(FriendsE2E, AGuestSeesTheSampleFriendsAndThePromptKeepsItsAnswer) {
    const fs::path dir = fs::temp_directory_path() / ("king-e2e-friends-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    apptest::KingServer server(dir);
    e2e::ServerSettings pointed(server.port(), dir / "data", 0, false);
    {
        App a;
        ASSERT_TRUE(a.runUntil([&] { return a.lobbyWithPlayer(); }, 60)) << server.log();
        // The prompt follows the lobby for a guest who never answered it.
        ASSERT_TRUE(a.runUntil([&] { return a.top<FbPromptWindow>() != nullptr; }, 10));
        a.run(1);
        a.shot("fb_prompt");
        auto* check = dynamic_cast<ui::ToggleButton*>(a.find("dontShowCheck"));
        ASSERT_NE(check, nullptr);
        check->setSelected(true);
        a.tap("guestBut");
        ASSERT_TRUE(a.runUntil([&] { return a.game().windows().empty(); }, 5));

        // Five sample friends in the bar, every dot the offline colour.
        auto* list = dynamic_cast<ui::List*>(a.find("friendsList"));
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(
            a.runUntil([&] { return list->dataProvider() && list->dataProvider()->items().size() == 5; }, 5));
        a.run(1);
        list->validate();
        auto tiles = list->activeRenderers();
        ASSERT_FALSE(tiles.empty());
        for (const auto& r : tiles) {
            auto* tile = dynamic_cast<FriendListItemRenderer*>(r.get());
            ASSERT_NE(tile, nullptr);
            EXPECT_EQ(tile->dotColor(), C_Color::USER_OFFLINE);
        }
        a.shot("friends_bar_guest");

        // A tap on a sample friend: the prompt again, whatever was answered.
        a.tapOn(*static_cast<display::Sprite&>(*tiles.front()).findByName("friendFrame"));
        ASSERT_TRUE(a.runUntil([&] { return a.top<FbPromptWindow>() != nullptr; }, 3));
        a.tap("guestBut");
        ASSERT_TRUE(a.runUntil([&] { return a.game().windows().empty(); }, 5));

        // The windows of the profile, the gift and the invites, over the lobby.
        auto me = a.container()->get<AppModel>()->localPlayer;
        me->deeds.reset();
        a.game().displayWindow(std::make_shared<ProfileWin>(me, false, true));
        a.run(1);
        a.shot("profile_own");
        a.game().closeAllWindows();
        a.run(1);
        auto other = std::make_shared<ShortPlayer>();
        other->fbName = "Mehmet Kaya";
        other->money = 12500;
        other->level = 7;
        other->userDbId = 99;
        other->deeds = std::vector<Deed>(3);
        a.game().displayWindow(std::make_shared<ProfileWin>(other, false, true));
        a.run(1);
        a.shot("profile_other");
        a.game().closeAllWindows();
        a.run(1);
        a.game().displayWindow(std::make_shared<SendGiftWin>(other));
        a.run(1);
        a.shot("send_gift");
        a.game().closeAllWindows();
        a.run(1);
        nlohmann::json data = nlohmann::json::array();
        for (int i = 0; i < 30; ++i)
            data.push_back({{"name", "Friend " + std::to_string(i)}, {"id", std::to_string(i)}});
        a.container()->get<FriendModel>()->setInvitableFriends({{"data", data}});
        a.run(1);
        auto* invite = a.top<FriendSelectWin>();
        ASSERT_NE(invite, nullptr);
        EXPECT_EQ(invite->shownCount(), 30u);
        a.tap("selectBut");
        a.run(0.5);
        EXPECT_EQ(a.container()->get<FriendModel>()->getFriendsSelectedForInvite().size(), 30u);
        a.shot("invite_window");
        a.app.reset();
    }
    {
        // Restarted: the answer was kept, the lobby opens without the prompt.
        App b;
        ASSERT_TRUE(b.runUntil([&] { return b.lobbyWithPlayer(); }, 60));
        b.run(3);
        EXPECT_EQ(b.top<FbPromptWindow>(), nullptr);
        b.app.reset();
    }
    fs::remove_all(dir);
}

}  // namespace
