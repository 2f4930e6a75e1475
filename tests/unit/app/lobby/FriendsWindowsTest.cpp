// The friends windows on a 16:9 and a 19.5:9 screen: the background encloses everything laid out
// in the column (also a list measured before it has made its rows), the whole window, header
// included, stays on the screen, and the profile's deeds strip lies between its arrows.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "LobbyKit.h"
#include "components/ChallengeWin.h"
#include "components/DeedGraphicItemRenderer.h"
#include "components/FriendListItemRenderer.h"
#include "components/FriendSelectWin.h"
#include "components/ImageLoader.h"
#include "components/ProfileWin.h"
#include "constants/C_Color.h"
#include "controllers/LocaleController.h"
#include "events/AppEvent.h"
#include "models/AppModel.h"
#include "models/Deed.h"
#include "models/ShortPlayer.h"
#include "tween/Manager.h"
#include "ui/Label.h"
#include "ui/List.h"

namespace {

using lobbytest::Kit;
using lobbytest::kit;

// Measures the friends windows by their numbers, not their pixels: each is built by a factory, put
// on the kit of the tested screen size, run forward in simulated time and then asked for its
// bounds, texts and scroll positions. The fixture takes one kit per size and shares it between
// tests, so SetUp resets it and gives it a new local player, and TearDown closes what is open.
// Tweens advance through the clock handed to run, so a state that follows an animation can be read
// only after enough seconds were run. Two tests work on a friend tile instead of a window.
std::shared_ptr<ShortPlayer> friendWithDeeds(int deeds) {
    auto p = lobbytest::makePlayer(5000, false);
    p->fbName = "Mehmet Kaya";
    p->userDbId = 77;
    p->deeds = std::vector<Deed>{};
    for (int i = 0; i < deeds; ++i) {
        Deed d;
        d.deedId = i;
        d.type = i;
        d.goal = 10;
        d.progress = i;
        d.complete = i % 2 == 0;
        p->deeds->push_back(d);
    }
    return p;
}

// Holds a factory instead of a window, because the table is built once for the program while the
// kit and its local player change from test to test; the lambdas read localPlayer when they are
// called.
struct WindowCase {
    const char* what;
    std::function<std::shared_ptr<BaseWindow>(Kit&)> make;
};

const std::vector<WindowCase>& windows() {
    static const std::vector<WindowCase> all{
        {"invite", [](Kit&) { return std::make_shared<FriendSelectWin>(); }},
        {"incoming challenge",
         [](Kit& k) {
             return std::make_shared<ChallengeWin>(k.appModel->localPlayer, friendWithDeeds(0), 3, "", true);
         }},
        {"incoming challenge from a stranger",
         [](Kit& k) {
             return std::make_shared<ChallengeWin>(k.appModel->localPlayer, nullptr, 0, "", true);
         }},
        {"outgoing challenge",
         [](Kit& k) {
             return std::make_shared<ChallengeWin>(k.appModel->localPlayer, friendWithDeeds(0), 0,
                                                   "CHALLENGE_TIER_SELECTED", false);
         }},
        {"own profile",
         [](Kit& k) { return std::make_shared<ProfileWin>(k.appModel->localPlayer, false, true); }},
        {"another's profile",
         [](Kit&) { return std::make_shared<ProfileWin>(friendWithDeeds(9), false, true); }},
    };
    return all;
}

struct Screen {
    int width, height;
};

class FriendsWindows : public ::testing::TestWithParam<Screen> {
protected:
    Kit& k() { return kit(GetParam().width, GetParam().height); }
    // use comes first so that new textures are made on this size's renderer after a test on the
    // other size. The player is assigned after reset, which would otherwise remove it.
    void SetUp() override {
        Kit& kt = k();
        kt.use();
        kt.reset();
        kt.locale->setLocale(1);
        kt.appModel->localPlayer = lobbytest::makePlayer(6000, false);
        kt.appModel->localPlayer->fbName = "Ayse Yilmaz";
    }
    // The kit lives on after the test, so the closed windows get a second of frames to finish
    // before the screen is emptied for the next one.
    void TearDown() override {
        k().game->closeAllWindows();
        lobbytest::run(clock, k(), 1);
        k().clearScreen();
    }
    // Shown, faded in, its header grown and every list drawn once.
    void show(const std::shared_ptr<BaseWindow>& win) {
        k().game->displayWindow(win);
        lobbytest::run(clock, k(), 1.5);
        k().window->render();
    }
    tween::ScopedManager clock;
};

// Everything the window draws but the shade, in the window's space.
display::Rectangle drawnBounds(const BaseWindow& win) {
    display::Rectangle acc;
    // The first child's box starts the union, so the default rectangle is not merged in. With
    // nothing visible the default rectangle is returned.
    bool has = false;
    for (const auto& child : win.children()) {
        if (child->name() == "shade" || !child->visible()) continue;
        const display::Rectangle b = child->getBounds(&win);
        acc = has ? acc.united(b) : b;
        has = true;
    }
    return acc;
}

TEST_P(FriendsWindows, TheBackgroundEnclosesTheColumnAndTheWindowStaysOnTheScreen) {
    const Screen s = GetParam();
    constexpr float kSlack = 1;  // rounding of the scaled pictures
    for (const WindowCase& c : windows()) {
        auto win = c.make(k());
        show(win);
        const display::Rectangle bg = win->winBackground()->getBounds(win.get());
        const display::Rectangle column = win->container()->getBounds(win.get());
        EXPECT_GE(column.left(), bg.left() - kSlack) << c.what;
        EXPECT_LE(column.right(), bg.right() + kSlack) << c.what;
        EXPECT_GE(column.top(), bg.top() - kSlack) << c.what;
        EXPECT_LE(column.bottom(), bg.bottom() + kSlack) << c.what;

        // Window space is compared with 0 and the screen size directly, which holds as long as the
        // window sits unscaled at the stage's origin. At 1280x720 the drawing may reach from -1 to
        // 1281 across and from -1 to 721 down.
        const display::Rectangle all = drawnBounds(*win);
        EXPECT_GE(all.top(), -kSlack) << c.what << " reaches over the screen's top";
        EXPECT_LE(all.bottom(), s.height + kSlack) << c.what << " reaches under the screen's bottom";
        EXPECT_GE(all.left(), -kSlack) << c.what;
        EXPECT_LE(all.right(), s.width + kSlack) << c.what;
        win->close();
        lobbytest::run(clock, k(), 1);
    }
}

TEST_P(FriendsWindows, TheDeedsStripShowsBadgesBetweenItsArrowsAndScrollsToItsEnds) {
    auto win = std::make_shared<ProfileWin>(friendWithDeeds(9), false, true);
    show(win);
    auto* left = win->findByName("deedsLeft");
    auto* right = win->findByName("deedsRight");
    const auto& strip = win->deedsStrip();
    ASSERT_TRUE(left && right && strip);
    const display::Rectangle s = strip->getBounds(win.get());
    EXPECT_LE(left->getBounds(win.get()).right(), s.left());
    EXPECT_GE(right->getBounds(win.get()).left(), s.right()) << "the right arrow covers the strip";
    const auto shown = strip->activeRenderers();
    ASSERT_FALSE(shown.empty());
    EXPECT_NE(dynamic_cast<DeedGraphicItemRenderer*>(shown.front().get()), nullptr);

    // Nine badges of a tenth of the width in a strip of 62 %: one step reaches the end.
    const float end = strip->maxHorizontalScrollPosition();
    EXPECT_GT(end, 0);
    // The offset is read straight after the call, without frames: it holds where the strip is
    // heading, while horizontalScrollPosition gets there during the half seconds run below.
    win->scrollDeeds(-1);
    EXPECT_DOUBLE_EQ(win->deedsOffset(), 0) << "nothing left of the start";
    win->scrollDeeds(1);
    lobbytest::run(clock, k(), 0.5);
    EXPECT_FLOAT_EQ(strip->horizontalScrollPosition(), end);
    win->scrollDeeds(1);
    lobbytest::run(clock, k(), 0.5);
    EXPECT_FLOAT_EQ(strip->horizontalScrollPosition(), end) << "never beyond the end";
    // One step back from the end must reach 0. If the refused step to the right had been added to
    // the offset, this one would only take it back to the end.
    win->scrollDeeds(-1);
    lobbytest::run(clock, k(), 0.5);
    EXPECT_FLOAT_EQ(strip->horizontalScrollPosition(), 0);
}

// The picture loader under a tile of the challenge window.
const ImageLoader* pictureOf(const display::DisplayObject* tile) {
    // A null tile also ends here, since dynamic_cast of a null pointer gives null; a name not
    // found thus reaches the ASSERT in the test. Only direct children are looked at, and the first
    // loader is returned.
    const auto* sprite = dynamic_cast<const display::Sprite*>(tile);
    if (!sprite) return nullptr;
    for (const auto& child : sprite->children())
        if (const auto* loader = dynamic_cast<const ImageLoader*>(child.get())) return loader;
    return nullptr;
}

TEST_P(FriendsWindows, TheChallengeTilesLoadBothPlayersPictures) {
    Kit& kt = k();
    kt.appModel->localPlayer->fbAvatar = "http://127.0.0.1:1/graph/100001/picture?width=100&height=100";
    auto challenger = friendWithDeeds(0);
    challenger->fbAvatar = "http://127.0.0.1:1/graph/100002/picture?width=100&height=100";
    auto win = std::make_shared<ChallengeWin>(kt.appModel->localPlayer, challenger, 1, "", true);
    show(win);
    const auto* me = pictureOf(win->findByName("meTile"));
    const auto* other = pictureOf(win->findByName("friendTile"));
    ASSERT_TRUE(me && other);
    EXPECT_NE(me->url().find("100001"), std::string::npos) << me->url();
    EXPECT_NE(other->url().find("100002"), std::string::npos) << other->url();
}

TEST_P(FriendsWindows, AFriendsNameStaysInsideItsTile) {
    auto tile = std::make_shared<FriendListItemRenderer>();
    k().screen->addChild(tile);
    struct Name {
        const char* fbName;
    };
    // A short name, a long one, one long word without a space to break at and a right-to-left one,
    // the last two with letters outside ASCII.
    for (const Name& n : {Name{"Mehmet Kaya"}, Name{"Wolfeschlegelsteinhausenbergerdorff Maximilian"},
                          Name{"Abdurrahmanüzeyiroğullarıkardeşler"}, Name{"محمد عبدالرحمن"}}) {
        auto p = lobbytest::makePlayer(100, false);
        p->fbName = n.fbName;
        tile->update(p);
        auto* name = dynamic_cast<ui::Label*>(tile->getChildByName("friendName").get());
        ASSERT_NE(name, nullptr);
        EXPECT_FALSE(name->text().empty()) << n.fbName;
        EXPECT_LE(name->textWidth(), name->boxWidth()) << n.fbName;
        // The label's box stands for the text here: the text is no wider than the box, checked
        // above, so a box within the frame keeps the text within it.
        const display::Rectangle box{name->x(), name->y(), name->boxWidth(), name->boxHeight()};
        EXPECT_GE(box.left(), 0) << n.fbName;
        EXPECT_LE(box.right(), tile->findByName("friendFrame")->getBounds(tile.get()).right()) << n.fbName;
    }
    // A short name after a long one is drawn at the full size again.
    auto shortName = lobbytest::makePlayer(100, false);
    shortName->fbName = "Al B";
    tile->update(shortName);
    auto* name = dynamic_cast<ui::Label*>(tile->getChildByName("friendName").get());
    auto fresh = std::make_shared<FriendListItemRenderer>();
    k().screen->addChild(fresh);
    fresh->update(shortName);
    auto* freshName = dynamic_cast<ui::Label*>(fresh->getChildByName("friendName").get());
    ASSERT_TRUE(name && freshName);
    EXPECT_FLOAT_EQ(name->format().size, freshName->format().size);
}

// A tap opens the profile only when the finger ended within 1 % of the screen width of where it
// began, whichever way it moved; a longer move drags the list.
TEST_P(FriendsWindows, ATileOpensTheProfileOnlyForAFingerThatStayedWithinOnePercent) {
    auto tile = std::make_shared<FriendListItemRenderer>();
    k().screen->addChild(tile);
    auto p = lobbytest::makePlayer(100, false);
    p->fbName = "Mehmet Kaya";
    tile->update(p);
    int opened = 0;
    const auto token = k().bus().on(AppEvent::VIEW_PLAYER_PROFILE, [&](di::Event&) { ++opened; });
    // 1 % is 12.8 units at a width of 1280 and 23.4 at 2340; vertical moves are measured in it
    // too.
    const float pct = GetParam().width / 100.0f;
    struct Move {
        float dx, dy;  // percent of the screen width
        bool opens;
    };
    // The diagonal moves show that the straight distance counts: 0.6 and -0.6 make 0.85 % and
    // open, 0.8 and 0.8 make 1.13 % and do not, though each part is under 1 %.
    for (const Move m : {Move{0, 0, true}, Move{0.6f, -0.6f, true}, Move{0, 0.9f, true}, Move{1.5f, 0, false},
                         Move{0, 1.5f, false}, Move{0, -3, false}, Move{0.8f, 0.8f, false}}) {
        opened = 0;
        lobbytest::drag(k(), lobbytest::centreOf(*tile), m.dx * pct, m.dy * pct);
        EXPECT_EQ(opened, m.opens ? 1 : 0) << m.dx << ", " << m.dy;
    }
    // The handler refers to the local counter and the bus belongs to the kit, which outlives the
    // test, so it has to be taken off here.
    k().bus().off(AppEvent::VIEW_PLAYER_PROFILE, token);
}

// The profile's coins are a money amount: the money yellow, on the own profile and another's.
TEST_P(FriendsWindows, TheProfilesCoinsAreWrittenInTheMoneyYellow) {
    for (const bool own : {true, false}) {
        auto win =
            std::make_shared<ProfileWin>(own ? k().appModel->localPlayer : friendWithDeeds(0), false, true);
        show(win);
        auto* coins = dynamic_cast<ui::Label*>(win->findByName("coins"));
        ASSERT_NE(coins, nullptr);
        EXPECT_EQ(coins->format().color, C_Color::YELLOW) << (own ? "own" : "another's");
        k().game->closeAllWindows();
        lobbytest::run(clock, k(), 1);
    }
}

// The width becomes the test's suffix, so it must differ between the screens; gtest refuses
// duplicate names.
INSTANTIATE_TEST_SUITE_P(Screens, FriendsWindows, ::testing::Values(Screen{1280, 720}, Screen{2340, 1080}),
                         [](const auto& info) { return std::to_string(info.param.width); });

}  // namespace
