// The friends flows that take a match or the social network's people to play through: the app on
// the "android" phone as Ayse, her friend Mehmet as a bare client, against a real king-server.
// A challenge that comes while she plays waits for the lobby at most 30 s; a gift Mehmet sends
// while both sit at one table shows on her seat; her invite window lists the 30 people of the
// network who do not play yet, and the invite she makes reaches the server.
#include <SDL2/SDL_events.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>

#include "../HeadlessApp.h"
#include "../ServerDatabase.h"
#include "ServerHarness.h"
#include "components/BaseButton.h"
#include "components/ChallengeWin.h"
#include "components/FbLinkRewardWindow.h"
#include "components/FriendInviteListItemRenderer.h"
#include "components/FriendSelectWin.h"
#include "components/ImageLoader.h"
#include "components/TierMenu.h"
#include "controllers/BaseGameController.h"
#include "controllers/LayoutController.h"
#include "controllers/LocaleController.h"
#include "device/MobileAnalytics.h"
#include "events/AppEvent.h"
#include "king/components/KingPlayerAvatar.h"
#include "king/models/KingPlayerModel.h"
#include "king/views/KingView.h"
#include "models/AppModel.h"
#include "models/ChallengeModel.h"
#include "models/FriendModel.h"
#include "models/ShortPlayer.h"
#include "ui/Label.h"
#include "ui/List.h"
#include "ui/TextInput.h"

namespace {

using json = nlohmann::json;

constexpr int kInvitees = 30;

// Ayse and her two friends, and 30 people who are nobody's friends: a third of them named Deniz.
std::string inviteeName(int i) {
    return (i % 3 == 0 ? "Deniz " : "Ece ") + std::to_string(i + 1);
}

std::string serverSettings() {
    json ids = json::array({
        {{"token", "test-token-ayse"}, {"id", "100001"}, {"name", "Ayse Yilmaz"}},
        {{"token", "test-token-mehmet"}, {"id", "100002"}, {"name", "Mehmet Kaya"}},
        {{"token", "test-token-john"}, {"id", "100003"}, {"name", "John Smith"}},
    });
    for (int i = 0; i < kInvitees; ++i)
        ids.push_back({{"token", "test-token-invitee" + std::to_string(i)},
                       {"id", std::to_string(200001 + i)},
                       {"name", inviteeName(i)}});
    return json{{"testIdentities", ids}}.dump();
}

// The server, with the app's game server and social network pointed at it for the test's life.
struct Network {
    itest::LimitedServer server{serverSettings()};
    e2e::ServerSettings pointed{server->port(), server->dir() / "data"};
    Network() {
        runtime::Settings::global().set("graphHost",
                                        "http://127.0.0.1:" + std::to_string(server->httpPort()) + "/graph");
    }
    ~Network() { runtime::Settings::global().unset("graphHost"); }
    std::filesystem::path data() { return server->dir() / "data"; }
};

struct Ayse : e2e::HeadlessApp {
    Ayse()
        : e2e::HeadlessApp(Clock::BackToBack, 1, e2e::headlessWindow(),
                           runtime::DeviceProfile::parse(R"({"preset": "android"})")) {}

    BaseGameController& game() { return *container()->get<BaseGameController>("gameController"); }
    AppModel& model() { return *container()->get<AppModel>(); }
    ChallengeModel& challenges() { return *container()->get<ChallengeModel>(); }
    bool inLobby() { return container() && game().isInLobby() && !game().navigationInProgress(); }
    bool atTable() {
        return container() && game().viewClass().is<KingView>() && !game().navigationInProgress();
    }
    template <class W>
    W* shown() {
        for (const auto& w : game().windows())
            if (auto* found = dynamic_cast<W*>(w.get())) return found;
        return nullptr;
    }
    void tap(const char* name) {
        auto* obj = window.stage().findByName(name);
        ASSERT_NE(obj, nullptr) << name;
        tapOn(*obj);
    }

    // Through the network's login dialog, as its first test user.
    void logIn() {
        ASSERT_TRUE(runUntil([&] { return inLobby() && model().localPlayer; }, 90)) << "no lobby";
        run(2);
        game().closeAllWindows();
        const auto* guest = model().localPlayer.get();
        AppEvent e(AppEvent::FB_LOGIN_REQ);
        game().dispatcher->dispatchEvent(e);
        ASSERT_TRUE(runUntil([&] { return window.stage().findByName("fbLoginDialog"); }, 5));
        run(0.5);
        tap("fbLoginUser0");
        ASSERT_TRUE(runUntil([&] { return model().localPlayer.get() != guest && inLobby(); }, 30));
        ASSERT_EQ(model().localPlayer->fbName, std::optional<std::string>("Ayse Yilmaz"));
        run(2);
        // The link reward greets the link; gone before the lobby is touched.
        game().closeAllWindows();
        ASSERT_TRUE(runUntil([&] { return game().windows().empty(); }, 5));
        run(1);
    }
    // Her friend's server user name, once he is on her buddy list and online.
    std::string onlineFriendName(const std::string& fbName) {
        std::string name;
        runUntil(
            [&] {
                for (const auto& f : container()->get<FriendModel>()->friends())
                    if (f->fbName == fbName && f->buddy && f->buddy->isOnline) name = f->buddy->name;
                return !name.empty();
            },
            10);
        return name;
    }
    void quickPlay() {
        tap("quickPlayBut");
        ASSERT_TRUE(runUntil([&] { return atTable(); }, 20)) << "no table";
    }
    void giveUp() {
        game().dispatcher->dispatchEventWith(AppEvent::GIVE_UP_CONFIRMED);
        ASSERT_TRUE(runUntil([&] { return inLobby(); }, 15)) << "not back in the lobby";
    }
};

struct Mehmet {
    std::unique_ptr<itest::TestClient> client;
    std::string ayseName;
    explicit Mehmet(unsigned short port) : client(std::make_unique<itest::TestClient>(port)) {
        auto login = client->login("", "test-token-mehmet");
        if (!login) return;
        dbId = login->getInt("userId");
        ayseName = login->getArray("fbFriends").getObject(0).getUtfString("name");
    }
    void challenge(const std::string& myName, int tier) {
        net::ServerObject o;
        o.putUtfString("action", "send");
        o.putInt("tier", tier);
        o.putUtfString("challenger", myName);
        o.putUtfString("challengedFriend", ayseName);
        client->zone("START_CHALLENGE_GAME", o);
    }
    // What reaches him while the app goes on: her answers leave only from her frames.
    std::optional<net::Message> await(Ayse& a, net::MessageKind kind, const std::string& command = "",
                                      double seconds = 10) {
        std::optional<net::Message> m;
        a.runUntil(
            [&] {
                m = client->waitFor(kind, command, std::chrono::milliseconds(1));
                return m.has_value();
            },
            seconds);
        return m;
    }
    int dbId = 0;
};

// Ayse logged in, in the lobby, for each test.
class FriendsFlowsE2E : public ::testing::Test {
protected:
    void SetUp() override { a.logIn(); }
    void TearDown() override { a.app.reset(); }
    Network net;
    Ayse a;
};

// A challenge that comes during a match, on the app's clock: shown when she is back within 30 s
// of its arrival; dropped (nothing shown, nothing answered) when she comes back later.
TEST_F(FriendsFlowsE2E, AChallengeDuringAMatchIsShownBackInTheLobbyOnlyWithinThirtySeconds) {
    Mehmet mehmet(net.server->port());
    ASSERT_FALSE(mehmet.ayseName.empty());
    const std::string mehmetName = a.onlineFriendName("Mehmet Kaya");
    ASSERT_FALSE(mehmetName.empty()) << "he is not online on her buddy list";

    struct Case {
        double secondsAtTable;
        int tier;
        bool shown;
    } cases[] = {{20, 1, true}, {ChallengeModel::MAX_CHALLENGE_WAIT + 1, 2, false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.secondsAtTable);
        a.quickPlay();
        if (HasFatalFailure()) return;
        mehmet.challenge(mehmetName, k.tier);
        ASSERT_TRUE(a.runUntil([&] { return a.challenges().pending(); }, 5)) << "the challenge did not wait";
        EXPECT_EQ(a.shown<ChallengeWin>(), nullptr) << "shown at the table";
        a.run(k.secondsAtTable);
        a.giveUp();
        if (HasFatalFailure()) return;
        const bool shown = a.runUntil([&] { return a.shown<ChallengeWin>() != nullptr; }, 3);
        ASSERT_EQ(shown, k.shown);
        if (shown) {
            a.run(1);
            auto* win = a.shown<ChallengeWin>();
            ASSERT_TRUE(win->tierMenu());
            EXPECT_EQ(win->tierMenu()->currentPage(), k.tier);
            EXPECT_EQ(a.shown<FbLinkRewardWindow>(), nullptr) << "the link reward came with the link";
            a.tap("cancelButton");
            auto answer = mehmet.await(a, net::MessageKind::Response, "START_CHALLENGE_GAME");
            ASSERT_TRUE(answer) << "no decline came back";
            EXPECT_EQ(answer->params.getUtfString("action"), "decline");
            a.run(1);
        } else {
            EXPECT_FALSE(a.challenges().pending());
            EXPECT_FALSE(mehmet.await(a, net::MessageKind::Response, "START_CHALLENGE_GAME", 2))
                << "a dropped challenge was answered";
        }
        a.game().closeAllWindows();
    }
}

// Both seated at one table through a challenge he sends and she accepts; her seat avatars by
// database id.
struct SharedTable {
    std::shared_ptr<KingView> view;
    KingPlayerAvatar* seatOf(int dbId) const {
        for (const auto& av : view->avatars())
            if (av->seat() && av->seat()->dbId == dbId) return av.get();
        return nullptr;
    }
};

SharedTable seatTogether(Ayse& a, Mehmet& mehmet) {
    SharedTable t;
    const int ayse = a.model().localPlayer->userDbId;
    const std::string mehmetName = a.onlineFriendName("Mehmet Kaya");
    EXPECT_FALSE(mehmetName.empty()) << "he is not online on her buddy list";
    if (mehmetName.empty()) return t;
    mehmet.challenge(mehmetName, 0);
    if (!a.runUntil([&] { return a.shown<ChallengeWin>() != nullptr; }, 10)) {
        ADD_FAILURE() << "no challenge window";
        return t;
    }
    a.run(1);
    a.tap("confirmButton");
    EXPECT_TRUE(mehmet.await(a, net::MessageKind::RoomJoined)) << "he joined no room";
    EXPECT_TRUE(a.runUntil([&] { return a.atTable(); }, 15)) << "she joined no table";
    t.view = std::dynamic_pointer_cast<KingView>(a.game().mainView());
    if (!t.view) {
        ADD_FAILURE() << "no table view";
        return t;
    }
    if (!a.runUntil([&] { return t.seatOf(ayse) && t.seatOf(mehmet.dbId); }, 15)) {
        ADD_FAILURE() << "not both seated";
        t.view.reset();
    }
    return t;
}

// Both seated through an accepted challenge: the gift he sends her lands on her seat only.
TEST_F(FriendsFlowsE2E, AGiftSentToThePlayerAtTheTableShowsOnHerSeat) {
    const int ayse = a.model().localPlayer->userDbId;
    Mehmet mehmet(net.server->port());
    const SharedTable table = seatTogether(a, mehmet);
    ASSERT_TRUE(table.view);
    auto seatOf = [&](int dbId) { return table.seatOf(dbId); };
    const auto& view = table.view;
    const auto moneyBefore = a.model().localPlayer->money;

    net::ServerObject gift;
    gift.putInt("giftId", 5);
    gift.putInt("recipientDbId", ayse);
    mehmet.client->zone("SEND_GIFT", gift);
    ASSERT_TRUE(mehmet.await(a, net::MessageKind::Response, "SEND_GIFT")) << "the server refused the gift";
    ASSERT_TRUE(a.runUntil([&] { return seatOf(ayse)->giftPicture() != nullptr; }, 10))
        << "no gift on her seat";
    EXPECT_NE(seatOf(ayse)->giftPicture()->url().find("gifts/gift_5."), std::string::npos);
    for (const auto& av : view->avatars()) {
        if (av.get() != seatOf(ayse)) {
            EXPECT_EQ(av->giftPicture(), nullptr) << "a gift on another seat";
        }
    }
    EXPECT_EQ(a.model().localPlayer->money, moneyBefore) << "the recipient's coins are not the reply's";
}

// Lines typed on the keyboard into the table's chat field (through SDL's queue and the frame loop)
// and sent with Enter reach the other player whole, Turkish and Arabic alike; Backspace takes one
// character back. Keys typed with no field focused send nothing.
TEST_F(FriendsFlowsE2E, AChatLineTypedAtTheTableAndSentWithEnterReachesTheOtherPlayer) {
    Mehmet mehmet(net.server->port());
    const SharedTable table = seatTogether(a, mehmet);
    ASSERT_TRUE(table.view);
    auto* input = dynamic_cast<ui::TextInput*>(a.window.stage().findByName("chatInput"));
    ASSERT_NE(input, nullptr);
    struct Line {
        std::string typed;
        int backspaces;
        std::string sent;
    } lines[] = {
        {"Selam, kolay gelsin! ğüşıöçĞİx", 1, "Selam, kolay gelsin! ğüşıöçĞİ"},
        {"مرحبا يا أصدقاء 123", 0, "مرحبا يا أصدقاء 123"},
    };
    for (const Line& line : lines) {
        SCOPED_TRACE(line.sent);
        a.tap("ingameChatIcon");
        auto* panel = a.window.stage().findByName("chatPanel");
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(
            a.runUntil([&] { return panel->visible() && panel->touchable() && panel->alpha() >= 1; }, 3))
            << "the chat panel did not open";
        a.tapOn(*input);
        a.step();
        ASSERT_TRUE(input->hasFocus());
        a.type(line.typed);
        for (int i = 0; i < line.backspaces; ++i) a.pressKey(SDLK_BACKSPACE);
        EXPECT_EQ(input->text(), line.sent);
        a.pressKey(SDLK_RETURN);
        auto m = mehmet.await(a, net::MessageKind::PublicMessage);
        ASSERT_TRUE(m) << "no line reached him";
        EXPECT_EQ(m->params.getUtfString("message"), line.sent);
        EXPECT_FALSE(input->hasFocus());
        a.run(0.5);
    }
    // The panel is closed and no field has the focus: typing and Enter go nowhere.
    a.type("nobody");
    a.pressKey(SDLK_RETURN);
    EXPECT_FALSE(mehmet.await(a, net::MessageKind::PublicMessage, "", 1)) << "a line went out";
    EXPECT_EQ(input->text(), lines[1].sent);
}

// A second list while the invite window is open (the login's list plus a tap on the tile) opens a
// second window and replaces the model's list, here by a longer one: the first window's rows keep what they
// show, and its ticks and select button still work once the second window is closed. Its two columns stand
// the column gap apart, and the select button's label says what a press will do.
TEST_F(FriendsFlowsE2E, ASecondInviteListLeavesTheOpenWindowsRowsWhole) {
    auto friends = a.container()->get<FriendModel>();
    auto locale = a.container()->get<LocaleController>();
    auto layout = a.container()->get<LayoutController>();
    a.tap("inviteTile");
    ASSERT_TRUE(a.runUntil([&] { return a.shown<FriendSelectWin>() != nullptr; }, 10)) << "no invite window";
    a.run(1);
    auto* first = a.shown<FriendSelectWin>();
    first->list()->validate();
    const auto before = first->list()->activeRenderers().size();
    ASSERT_GT(before, 2u);

    // The network's answer to a second request, longer than the first (more people on it by then),
    // as the Facebook controller hands it over.
    json later = json::array();
    for (int i = 0; i < 4 * kInvitees; ++i)
        later.push_back(
            {{"id", "invite-later-" + std::to_string(i)}, {"name", "Later " + std::to_string(i)}});
    friends->setInvitableFriends(json{{"data", later}});
    ASSERT_TRUE(a.runUntil([&] { return a.game().windows().size() == 2; }, 10)) << "no second window";
    a.run(1);
    a.game().windows().back()->close();
    ASSERT_TRUE(a.runUntil([&] { return a.game().windows().size() == 1 && first->alpha() >= 1; }, 5));
    ASSERT_EQ(a.shown<FriendSelectWin>(), first);

    // Every row is drawn again from its own entry, and a tick lands on that entry.
    first->list()->redrawRenderers();
    first->list()->validate();
    std::vector<FriendInviteListItemRenderer*> rows;
    for (const auto& r : first->list()->activeRenderers())
        if (auto* row = dynamic_cast<FriendInviteListItemRenderer*>(r.get())) rows.push_back(row);
    ASSERT_EQ(rows.size(), before);
    for (auto* row : rows) {
        ASSERT_TRUE(row->entry());
        EXPECT_EQ(row->entry()->fbName.rfind(row->entry()->fbName.front() == 'D' ? "Deniz " : "Ece ", 0), 0u);
        EXPECT_EQ(row->entry()->inviteToken.rfind("invite-2000", 0), 0u);
    }
    a.tapOn(*rows[0]->findByName("inviteCheck"));
    a.run(0.5);
    EXPECT_TRUE(rows[0]->entry()->isSelected);
    EXPECT_TRUE(rows[0]->checkBox()->isSelected());

    // Two columns, a gap of 1 % of the screen width between them.
    const float rowWidth = static_cast<float>(layout->relWidth(FriendSelectWin::ROW_WIDTH));
    const float gap = rows[1]->x() - rows[0]->x() - rowWidth;
    EXPECT_NEAR(gap, layout->relWidth(FriendSelectWin::COLUMN_GAP), 1.0);
    EXPECT_FLOAT_EQ(rows[1]->y(), rows[0]->y());

    auto* select = dynamic_cast<BaseButton*>(first->findByName("selectBut"));
    ASSERT_TRUE(select && select->labelTF());
    EXPECT_EQ(select->labelTF()->text(), locale->getTranslation("T_SelectAll"));
    a.tap("selectBut");
    a.run(0.5);
    EXPECT_TRUE(friends->allInvitableSelected);
    EXPECT_EQ(select->labelTF()->text(), locale->getTranslation("T_DeselectAll"));
    a.tap("selectBut");
    a.run(0.5);
    EXPECT_EQ(select->labelTF()->text(), locale->getTranslation("T_SelectAll"));
}

// The window lists the 30 people from the server's network; a search narrows the list;
// select-all ticks all 30, and the same search again leaves the matches ticked; one is unticked
// by hand; Invite posts the invite, which counts the ticks.
TEST_F(FriendsFlowsE2E, TheInviteWindowSearchesSelectsAllAndInvitesTheTickedFriends) {
    auto friends = a.container()->get<FriendModel>();

    a.tap("inviteTile");
    ASSERT_TRUE(a.runUntil([&] { return a.shown<FriendSelectWin>() != nullptr; }, 10)) << "no invite window";
    a.run(1);
    auto* win = a.shown<FriendSelectWin>();
    EXPECT_EQ(win->shownCount(), static_cast<std::size_t>(kInvitees));
    ASSERT_EQ(friends->invitableFriends.size(), static_cast<std::size_t>(kInvitees));
    for (const auto& f : friends->invitableFriends) EXPECT_EQ(f->inviteToken.rfind("invite-2000", 0), 0u);

    a.tapOn(*win->searchField());
    a.run(0.2);
    EXPECT_EQ(win->searchField()->text(), "") << "the field is cleared on focus";
    a.type("deNIZ");
    a.tap("searchBut");
    a.run(0.5);
    const std::size_t denizes = (kInvitees + 2) / 3;
    ASSERT_EQ(win->shownCount(), denizes);

    a.tap("selectBut");
    a.run(0.5);
    EXPECT_TRUE(friends->allInvitableSelected);
    EXPECT_EQ(friends->getFriendsSelectedForInvite().size(), static_cast<std::size_t>(kInvitees));
    a.tap("searchBut");
    a.run(0.5);
    ASSERT_EQ(win->shownCount(), denizes);
    EXPECT_EQ(friends->getFriendsSelectedForInvite().size(), denizes);

    // One of the matches unticked by its check box.
    win->list()->validate();
    FriendInviteListItemRenderer* row = nullptr;
    for (const auto& r : win->list()->activeRenderers())
        if (!row) row = dynamic_cast<FriendInviteListItemRenderer*>(r.get());
    ASSERT_NE(row, nullptr);
    a.tapOn(*row->findByName("inviteCheck"));
    a.run(0.5);
    const std::size_t ticked = denizes - 1;
    ASSERT_EQ(friends->getFriendsSelectedForInvite().size(), ticked);

    a.tap("inviteBut");
    ASSERT_TRUE(a.runUntil([&] { return a.window.stage().findByName("fbDialogConfirm"); }, 5))
        << "no invite dialog";
    a.run(0.5);
    a.tap("fbDialogConfirm");
    const std::string db = net.server->databasePath();
    ASSERT_TRUE(a.runUntil(
        [&] {
            return e2e::sql(db,
                            "SELECT COUNT(*) FROM graph_posts WHERE kind = 'invite' AND fb_id = '100001'") ==
                   1;
        },
        10))
        << "no invite stored";

    // The device's analytics record says how many were invited.
    std::ifstream log(net.data() / device::MobileAnalytics::FILE_NAME);
    std::string invited;
    for (std::string line; std::getline(log, line);) {
        const auto j = json::parse(line, nullptr, false);
        if (j.is_object() && j.value("event", "") == "facebook" && j.value("action", "") == "invite")
            invited = j.value("numFriendsInvited", "");
    }
    EXPECT_EQ(invited, std::to_string(ticked));
}

}  // namespace
