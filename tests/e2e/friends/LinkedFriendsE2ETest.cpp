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
#include "components/FriendSelectWin.h"
#include "components/GiftItemRenderer.h"
#include "components/ImageLoader.h"
#include "components/MailItemRenderer.h"
#include "components/MailWindow.h"
#include "components/ProfileWin.h"
#include "components/RankingWindow.h"
#include "components/SendGiftWin.h"
#include "components/TierInfo.h"
#include "components/TierMenu.h"
#include "constants/C_Color.h"
#include "controllers/BaseGameController.h"
#include "controllers/LayoutController.h"
#include "controllers/LocaleController.h"
#include "data/Gift.h"
#include "display/SliceImage.h"
#include "events/AppEvent.h"
#include "events/RankEvent.h"
#include "models/AppModel.h"
#include "models/FriendModel.h"
#include "models/MailMessage.h"
#include "models/ShortPlayer.h"
#include "ui/Label.h"
#include "ui/List.h"

namespace {

constexpr int kGiftMailType = 130;
constexpr int kInviteMailType = 120;

struct Phone : e2e::HeadlessApp {
    explicit Phone(display::WindowOptions options = e2e::headlessWindow())
        : e2e::HeadlessApp(Clock::BackToBack, 1, options,
                           runtime::DeviceProfile::parse(R"({"preset": "android"})")) {}
    void shot(const std::string& name) {
        const std::string path = std::string(KING_SHOT_DIR) + "/" + name + ".png";
        ASSERT_TRUE(window.renderToPng(path));
        EXPECT_GT(e2e::colourCount(path), 40u) << name << " looks blank";
    }
    // As the first test user, Ayse: through the login dialog unless a kept token logged in.
    void logInAsAyse() {
        ASSERT_TRUE(runUntil([&] { return loggedIn(); }, 90));
        run(2);
        game().closeAllWindows();
        if (model().localPlayer->isGuest) {
            const auto* guest = model().localPlayer.get();
            raise(AppEvent::FB_LOGIN_REQ);
            ASSERT_TRUE(runUntil([&] { return window.stage().findByName("fbLoginDialog"); }, 5));
            run(0.5);
            tap("fbLoginUser0");
            ASSERT_TRUE(runUntil([&] { return model().localPlayer.get() != guest && loggedIn(); }, 30));
        }  // else the token kept from an earlier run logged in
        ASSERT_EQ(model().localPlayer->fbName, std::optional<std::string>("Ayse Yilmaz"));
        run(2);
        game().closeAllWindows();
    }
    bool friendOnline() {
        auto* t = friendTile("Mehmet Kaya");
        return t && t->dotColor() == C_Color::USER_ONLINE;
    }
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

// The server, with the app's game server and social network pointed at it for the test's life.
struct LinkedServer {
    itest::ServerProcess server;
    e2e::ServerSettings pointed{server.port(), server.dir() / "data"};
    LinkedServer() {
        runtime::Settings::global().set("graphHost",
                                        "http://127.0.0.1:" + std::to_string(server.httpPort()) + "/graph");
    }
    ~LinkedServer() { runtime::Settings::global().unset("graphHost"); }
};

net::ServerObject challengeOf(const std::string& challenger, const std::string& challenged, int tier) {
    net::ServerObject o;
    o.putUtfString("action", "send");
    o.putInt("tier", tier);
    o.putUtfString("challenger", challenger);
    o.putUtfString("challengedFriend", challenged);
    return o;
}

TEST(FriendsE2E, TwoLinkedFriendsSeeEachOtherSendAGiftAndMeetThroughAChallenge) {
    LinkedServer linked;
    auto& server = linked.server;
    const std::filesystem::path db = server.databasePath();

    Phone a;
    a.logInAsAyse();
    if (HasFatalFailure()) return;
    const int ayse = a.model().localPlayer->userDbId;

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
    // The tabs: two rows of three, 18 % of the width and 8 % of the height apart, 17 % wide.
    {
        auto layout = a.container()->get<LayoutController>();
        auto* win = a.top<SendGiftWin>();
        auto bounds = [&](int type) {
            return win->findByName(("tab" + std::to_string(type)).c_str())->getBounds(nullptr);
        };
        for (int type = 1; type <= 6; ++type)
            EXPECT_NEAR(bounds(type).width, layout->relWidth(SendGiftWin::TAB_WIDTH), 1) << type;
        EXPECT_NEAR(bounds(2).x - bounds(1).x, layout->relWidth(SendGiftWin::TAB_STEP_X), 1);
        EXPECT_NEAR(bounds(3).x - bounds(2).x, layout->relWidth(SendGiftWin::TAB_STEP_X), 1);
        EXPECT_NEAR(bounds(4).y - bounds(1).y, layout->relHeight(SendGiftWin::TAB_STEP_Y), 1);
        EXPECT_FLOAT_EQ(bounds(4).x, bounds(1).x);
    }
    // The chosen tile's background turns to its shine colour over 0.4 s; another choice takes the
    // shine away again.
    a.tapOn(*giftTile);
    a.run(0.2);
    const auto shine = giftTile->background()->color();
    EXPECT_NE(shine, 0xFFFFFFu) << "under way";
    EXPECT_NE(shine, GiftItemRenderer::SHINE_COLOR) << "under way";
    a.run(0.3);
    EXPECT_EQ(giftTile->background()->color(), GiftItemRenderer::SHINE_COLOR);
    auto* other = dynamic_cast<GiftItemRenderer*>(a.top<SendGiftWin>()->findByName("gift1"));
    ASSERT_TRUE(other);
    a.tapOn(*other);
    a.run(0.5);
    EXPECT_EQ(giftTile->background()->color(), 0xFFFFFFu);
    EXPECT_EQ(other->background()->color(), GiftItemRenderer::SHINE_COLOR);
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
    ASSERT_TRUE(a.runUntil([&] { return a.friendOnline(); }, 10));
    mehmet->zone("START_CHALLENGE_GAME", challengeOf(mehmetName, ayseName, 2));
    ASSERT_TRUE(a.runUntil([&] { return a.top<ChallengeWin>() != nullptr; }, 10)) << "no challenge window";
    a.run(1);
    auto* win = a.top<ChallengeWin>();
    ASSERT_TRUE(win->tierMenu());
    EXPECT_EQ(win->tierMenu()->currentPage(), 2);
    // The challenger's tier is the card shown, on the screen.
    const auto& card = win->tierMenu()->cards().at(2);
    const auto b = card->getBounds(nullptr);
    EXPECT_TRUE(card->visible());
    EXPECT_GE(b.x, 0);
    EXPECT_LE(b.x + b.width, static_cast<float>(a.window.stage().stageWidth()));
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

// The friends bar of a linked player, the banner, both profiles, the gift, invite and challenge
// windows in the three languages at 16:9 and 19.5:9, saved for looking at.
TEST(FriendsE2E, TheLinkedPlayersFriendsWindowsAreDrawnInEachLanguageAndSize) {
    LinkedServer linked;
    for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{2340, 1080}}) {
        display::WindowOptions o = e2e::headlessWindow();
        o.width = w;
        o.height = h;
        Phone a(o);
        a.logInAsAyse();
        if (HasFatalFailure()) return;
        auto locale = a.container()->get<LocaleController>();
        for (int lang = 0; lang < 3; ++lang) {
            const std::string suffix = std::string("-") +
                                       LocaleController::LOCALES[static_cast<std::size_t>(lang)] + "-" +
                                       std::to_string(w) + "x" + std::to_string(h);
            locale->setLocale(lang);
            ASSERT_TRUE(a.runUntil([&] { return a.loggedIn() && !a.game().navigationInProgress(); }, 10));
            a.run(2);
            a.game().closeAllWindows();

            // He comes online: the banner rises over the bar.
            itest::TestClient mehmet(linked.server.port());
            auto login = mehmet.login("", "test-token-mehmet");
            ASSERT_TRUE(login);
            const std::string ayseName = login->getArray("fbFriends").getObject(0).getUtfString("name");
            ASSERT_TRUE(a.runUntil(
                [&] {
                    auto* banner = a.window.stage().findByName("friendNotif");
                    return a.friendOnline() && banner && banner->visible() && banner->alpha() >= 1;
                },
                10));
            a.run(0.3);
            a.shot("friends-bar-banner" + suffix);

            auto me = a.model().localPlayer;
            a.game().displayWindow(std::make_shared<ProfileWin>(me, false, true));
            a.run(1);
            a.shot("profile-own" + suffix);
            a.game().closeAllWindows();
            a.run(0.5);

            auto* tile = a.friendTile("Mehmet Kaya");
            ASSERT_NE(tile, nullptr);
            const std::string mehmetName = tile->player()->buddy ? tile->player()->buddy->name : "";
            a.tapOn(*tile->findByName("friendFrame"));
            ASSERT_TRUE(a.runUntil([&] { return a.top<ProfileWin>() != nullptr; }, 10));
            a.run(1);
            a.shot("profile-other" + suffix);
            a.tap("T_SendGift");
            ASSERT_TRUE(a.runUntil([&] { return a.top<SendGiftWin>() != nullptr; }, 10));
            a.run(1);
            a.shot("send-gift" + suffix);
            a.tapOn(*a.top<SendGiftWin>()->findByName("gift2"));
            a.run(0.6);
            a.shot("send-gift-chosen" + suffix);
            a.game().closeAllWindows();
            a.run(0.5);

            nlohmann::json data = nlohmann::json::array();
            for (int i = 0; i < 30; ++i)
                data.push_back({{"name", "Friend " + std::to_string(i)}, {"id", std::to_string(i)}});
            a.container()->get<FriendModel>()->setInvitableFriends({{"data", data}});
            ASSERT_TRUE(a.runUntil([&] { return a.top<FriendSelectWin>() != nullptr; }, 5));
            a.run(1);
            a.shot("invite" + suffix);
            a.game().closeAllWindows();
            a.run(0.5);

            mehmet.zone("START_CHALLENGE_GAME", challengeOf(mehmetName, ayseName, 2));
            ASSERT_TRUE(a.runUntil([&] { return a.top<ChallengeWin>() != nullptr; }, 10));
            a.run(1);
            a.shot("challenge" + suffix);
            a.tap("cancelButton");
            a.run(0.5);
            ASSERT_TRUE(mehmet.reply("START_CHALLENGE_GAME"));  // the decline
            a.game().closeAllWindows();
        }
        a.app.reset();
    }
}

// A loaded picture as the player sees it: where the loader stands, the frame shows the picture's
// own colour everywhere inside its border (the test pictures have a lighter border of a sixteenth
// of their side), not the default picture around a smaller copy.
void expectPictureFillsItsFrame(e2e::HeadlessApp& a, const ImageLoader& loader, const std::string& what) {
    ASSERT_TRUE(loader.image()) << what << ": no picture";
    const auto tex = loader.image()->texture()->readPixels();
    const int tw = static_cast<int>(loader.image()->texture()->sourceRect().w);
    const int th = static_cast<int>(loader.image()->texture()->sourceRect().h);
    ASSERT_EQ(tex.size(), static_cast<std::size_t>(tw) * th * 4);
    const std::uint8_t* mid = &tex[(static_cast<std::size_t>(th / 2) * tw + tw / 2) * 4];
    int w = 0, h = 0;
    const auto shot = a.window.readPixels(&w, &h);
    ASSERT_FALSE(shot.empty());
    const auto box = loader.getTransformationMatrix(nullptr).transformRect(
        {0, 0, loader.loaderWidth(), loader.loaderHeight()});
    const float sx = static_cast<float>(w) / static_cast<float>(a.window.stage().stageWidth());
    const float sy = static_cast<float>(h) / static_cast<float>(a.window.stage().stageHeight());
    // Inside the border and inside a round mask.
    const std::pair<float, float> points[] = {{0.5f, 0.5f},  {0.12f, 0.5f}, {0.88f, 0.5f},
                                              {0.5f, 0.12f}, {0.5f, 0.88f}, {0.3f, 0.3f},
                                              {0.7f, 0.3f},  {0.3f, 0.7f},  {0.7f, 0.7f}};
    for (const auto& [fx, fy] : points) {
        const int x = static_cast<int>((box.x + fx * box.width) * sx);
        const int y = static_cast<int>((box.y + fy * box.height) * sy);
        ASSERT_TRUE(x >= 0 && y >= 0 && x < w && y < h);
        const std::uint8_t* p = &shot[(static_cast<std::size_t>(y) * w + x) * 4];
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(p[c], mid[c], 6)
                << what << ": at " << fx << "," << fy << " of the frame the screen shows " << int(p[0]) << ","
                << int(p[1]) << "," << int(p[2]) << " instead of the picture's " << int(mid[0]) << ","
                << int(mid[1]) << "," << int(mid[2]);
    }
}

// The rankings (rows and the own row, whose frame picture is the row's mask) and a friend's profile
// (a round mask under a stroke) with the pictures of the social network's test identities, at
// 16:9 and 19.5:9: each picture covers its frame.
TEST(FriendsE2E, LoadedPicturesFillTheirFramesInTheRankingsAndTheProfile) {
    LinkedServer linked;
    for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{2340, 1080}}) {
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        display::WindowOptions o = e2e::headlessWindow();
        o.width = w;
        o.height = h;
        Phone a(o);
        a.logInAsAyse();
        if (HasFatalFailure()) return;
        itest::TestClient mehmet(linked.server.port());
        ASSERT_TRUE(mehmet.login("", "test-token-mehmet"));
        ASSERT_TRUE(a.runUntil([&] { return a.friendOnline(); }, 10));
        a.game().closeAllWindows();
        a.run(1);

        a.tap("rankButton");
        std::vector<ImageLoader*> pictures;
        ASSERT_TRUE(a.runUntil(
            [&] {
                pictures.clear();
                auto* win = a.top<RankingWindow>();
                if (!win) return false;
                display::DisplayObject::forEachInSubtree(*win, [&](display::DisplayObject& obj) {
                    auto* loader = dynamic_cast<ImageLoader*>(&obj);
                    if (loader && loader->name() == "rankPicture" && loader->visible() && loader->image())
                        pictures.push_back(loader);
                });
                return pictures.size() >= 3;  // both players' rows and the own row
            },
            10))
            << "the rankings show " << pictures.size() << " pictures";
        a.run(1.5);
        a.shot("pictures-rankings-" + size);
        for (auto* p : pictures) {
            expectPictureFillsItsFrame(a, *p, "rankings " + size + " " + p->url());
            // Nor does the square default picture show at the corners the mask rounds off.
            auto* def = p->parent()->findByName("defaultAvatar");
            EXPECT_TRUE(def && !def->visible()) << "rankings " << size << ": the default picture shows";
        }
        a.game().closeAllWindows();
        a.run(1);

        auto* tile = a.friendTile("Mehmet Kaya");
        ASSERT_NE(tile, nullptr);
        a.tapOn(*tile->findByName("friendFrame"));
        ASSERT_TRUE(a.runUntil(
            [&] {
                auto* win = a.top<ProfileWin>();
                auto* avatar = win ? dynamic_cast<ImageLoader*>(win->findByName("avatarPicture")) : nullptr;
                return avatar && avatar->image();
            },
            10))
            << "no profile with a picture";
        a.run(1.5);
        a.shot("pictures-profile-" + size);
        expectPictureFillsItsFrame(
            a, *dynamic_cast<ImageLoader*>(a.top<ProfileWin>()->findByName("avatarPicture")),
            "profile " + size);
        a.app.reset();
    }
}

// A friend invitation from Layla (not yet Ayse's friend) in Ayse's mail, in each language at 16:9
// and 19.5:9: the sentence in one face per word with no missing glyph, and Layla's picture from the
// social network over the whole of its frame.
TEST(FriendsE2E, AnInvitationInTheMailShowsItsSentenceAndTheSendersPictureInEachLanguageAndSize) {
    LinkedServer linked;
    for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{2340, 1080}}) {
        display::WindowOptions o = e2e::headlessWindow();
        o.width = w;
        o.height = h;
        Phone a(o);
        a.logInAsAyse();
        if (HasFatalFailure()) return;
        itest::TestClient layla(linked.server.port());
        ASSERT_TRUE(layla.login("", "test-token-layla"));
        net::ServerObject invite;
        invite.putInt("userId", a.model().localPlayer->userDbId);
        layla.zone("SEND_FRIEND_INVITE", invite);
        auto locale = a.container()->get<LocaleController>();
        for (int lang = 0; lang < 3; ++lang) {
            const std::string suffix = std::string("-") +
                                       LocaleController::LOCALES[static_cast<std::size_t>(lang)] + "-" +
                                       std::to_string(w) + "x" + std::to_string(h);
            locale->setLocale(lang);
            ASSERT_TRUE(a.runUntil([&] { return a.loggedIn() && !a.game().navigationInProgress(); }, 10));
            a.run(1);
            a.game().closeAllWindows();
            ASSERT_TRUE(a.runUntil([&] { return a.find("mailButton") != nullptr; }, 10)) << "no mail button";
            a.run(0.5);
            a.tap("mailButton");
            ImageLoader* picture = nullptr;
            ui::Label* sentence = nullptr;
            ASSERT_TRUE(a.runUntil(
                [&] {
                    auto* win = a.top<MailWindow>();
                    if (!win) return false;
                    picture = nullptr;
                    display::DisplayObject::forEachInSubtree(*win, [&](display::DisplayObject& obj) {
                        auto* row = dynamic_cast<MailItemRenderer*>(&obj);
                        const auto* m = row ? row->dataAs<MailMessage>() : nullptr;
                        if (!m || m->type != kInviteMailType) return;
                        sentence = dynamic_cast<ui::Label*>(row->findByName("mailText"));
                        display::DisplayObject::forEachInSubtree(*row, [&](display::DisplayObject& o) {
                            if (auto* l = dynamic_cast<ImageLoader*>(&o); l && l->visible() && l->image())
                                picture = l;
                        });
                    });
                    return picture && sentence;
                },
                10))
                << "no invitation with its sender's picture" << suffix;
            a.run(1);
            a.shot("mail-invite" + suffix);
            EXPECT_NE(sentence->text().find("Layla Haddad"), std::string::npos) << sentence->text();
            EXPECT_EQ(sentence->missingGlyphs(), 0) << sentence->text();
            expectPictureFillsItsFrame(a, *picture, "mail" + suffix);
            a.game().closeAllWindows();
            a.run(0.5);
        }
        a.app.reset();
    }
}

}  // namespace
