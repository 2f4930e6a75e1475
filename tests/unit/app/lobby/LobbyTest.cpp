// The lobby screen before and after the login reply, its menus, its once-per-device shop, its
// countdown labels, its coin flights, and screenshots of it in every language at two sizes.
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "LobbyKit.h"
#include "components/Avatar.h"
#include "components/BaseButton.h"
#include "components/Hud.h"
#include "components/MoneyPanel.h"
#include "components/TierInfo.h"
#include "components/TierMenu.h"
#include "controllers/LayoutController.h"
#include "controllers/LocalDataController.h"
#include "controllers/LocaleController.h"
#include "events/AppEvent.h"
#include "events/ParticleEvent.h"
#include "events/PurchaseEvent.h"
#include "events/TimeEvent.h"
#include "models/AppModel.h"
#include "models/ShortPlayer.h"
#include "models/TournamentModel.h"
#include "ui/Label.h"
#include "views/KingLobby.h"

namespace {

using lobbytest::Kit;
using lobbytest::kit;

// Builds the lobby the way navigation does: add, wait for its assets, create, addEvents.
std::shared_ptr<KingLobby> openLobby(Kit& k) {
    // The listener goes on before addChild because the flag is checked right after it, with no
    // frame run in between: the assets have to be reported as loaded by the time addChild returns.
    // Only then do create and addEvents follow, in that order.
    auto lobby = std::make_shared<KingLobby>();
    bool loaded = false;
    lobby->on(AppEvent::VIEW_ASSETS_LOADED, [&loaded](di::Event&) { loaded = true; });
    k.screen->addChild(lobby);
    EXPECT_TRUE(loaded);
    lobby->create();
    lobby->addEvents();
    return lobby;
}

// All tests here share the 1280x720 kit, which outlives them, so whatever a test leaves on its bus
// or screen would reach the next one. SetUp resets the kit and TearDown takes down the lobby, the
// listeners and the sprites.
class LobbyTest : public ::testing::Test {
protected:
    void SetUp() override { kit().reset(); }
    // The lobby is destroyed while it is still on the screen, then the bus listeners registered
    // under this fixture go, and the screen is emptied last. A test that never opened a lobby has
    // a null pointer here, hence the check.
    void TearDown() override {
        if (lobby) lobby->destroy();
        kit().bus().offAll(this);
        kit().clearScreen();
    }
    void open() { lobby = openLobby(kit()); }
    void run(double seconds) { lobbytest::run(clock, kit(), seconds); }
    // Counts from the moment of the call, so it must come before the action whose events are
    // wanted. The returned pointer is not owned by the caller: the counters vector keeps the
    // number alive until the fixture goes.
    int* count(const std::string& type) {
        auto n = std::make_shared<int>(0);
        counters.push_back(n);
        // Passing this as the owner is what lets offAll in TearDown find the listener again. The
        // lambda holds its own share of the number, so it never writes to freed memory.
        kit().bus().on(
            type, [n](di::Event&) { ++*n; }, this);
        return n.get();
    }
    // The event carries no player, so the model has to hold the new one before the event is sent.
    void login(std::shared_ptr<ShortPlayer> player) {
        kit().appModel->localPlayer = std::move(player);
        kit().bus().dispatchEventWith(AppEvent::USER_UPDATED);
    }

    // Declared first and therefore destroyed last: the lobby member goes before the clock that
    // steps its tweens.
    tween::ScopedManager clock;
    std::shared_ptr<KingLobby> lobby;
    std::vector<std::shared_ptr<int>> counters;
};

TEST_F(LobbyTest, BeforeTheLoginReplyItWaitsAndTakesNoTouches) {
    open();
    run(2);
    EXPECT_FALSE(lobby->touchable());
    EXPECT_TRUE(lobby->waitLabel()->visible());
    // The waiting label pulses.
    std::set<int> alphas;
    // Thirty samples a thirtieth of a second apart cover one second. Each alpha is cut to tenths,
    // so 0.57 and 0.52 both count as 5, and more than five different tenths means a real swing and
    // not a small flicker.
    for (int i = 0; i < 30; ++i) {
        run(1.0 / 30);
        alphas.insert(static_cast<int>(lobby->waitLabel()->alpha() * 10));
    }
    EXPECT_GT(alphas.size(), 5u);
    // The buttons are switched off one by one as well as through the lobby itself; the name is
    // printed so that a failure tells which one was left on.
    for (const auto& b : {lobby->playButton(), lobby->quickPlayButton(), lobby->tournamentButton(),
                          lobby->collectGiftButton(), lobby->logoutButton()}) {
        EXPECT_FALSE(b->touchable()) << b->name();
        EXPECT_FLOAT_EQ(b->alpha(), 0.5f) << b->name();
    }
    EXPECT_FALSE(lobby->hud()->avatar()->visible());

    // The same counter runs through both halves of the test. It has to stay at 0 for this tap and
    // reach exactly 1 after the reply, so a tap that was merely held back and delivered later
    // would show up as 2.
    int* quick = count(AppEvent::QUICK_PLAY_REQ);
    lobbytest::tapOn(kit(), *lobby->quickPlayButton());
    run(1);
    EXPECT_EQ(*quick, 0);

    // The reply brings the player and the menu.
    login(lobbytest::makePlayer(2500));
    // Three seconds leave the coin counter time to wait and count up, so the label can be compared
    // with the final 2,500.
    run(3);
    EXPECT_TRUE(lobby->touchable());
    EXPECT_FALSE(lobby->waitLabel()->visible());
    EXPECT_TRUE(lobby->quickPlayButton()->touchable());
    EXPECT_FLOAT_EQ(lobby->quickPlayButton()->alpha(), 1.0f);
    EXPECT_TRUE(lobby->hud()->avatar()->visible());
    EXPECT_EQ(lobby->hud()->moneyPanel()->label()->text(), "2,500");
    EXPECT_EQ(lobby->hud()->avatar()->nameLabel()->text(), "Player7");
    lobbytest::tapOn(kit(), *lobby->quickPlayButton());
    run(1);
    EXPECT_EQ(*quick, 1);
}

TEST_F(LobbyTest, OnlyAPlayerWithAFacebookAccountCanLogOut) {
    // With the player already in the model the lobby opens logged in and needs no USER_UPDATED.
    // This one is a guest; the player given to login below is not, and the open lobby has to
    // change its button without being rebuilt.
    kit().appModel->localPlayer = lobbytest::makePlayer(100, true);
    open();
    run(1);
    EXPECT_FALSE(lobby->logoutButton()->visible());
    EXPECT_FALSE(lobby->logoutButton()->touchable());
    login(lobbytest::makePlayer(100, false));
    run(1);
    EXPECT_TRUE(lobby->logoutButton()->visible());
    EXPECT_TRUE(lobby->logoutButton()->touchable());
    int* logout = count(AppEvent::FB_LOGOUT_REQ);
    lobbytest::tapOn(kit(), *lobby->logoutButton());
    run(1);
    EXPECT_EQ(*logout, 1);
}

TEST_F(LobbyTest, TheItemShopOpensByItselfOncePerDevice) {
    // Removing the stored flag makes this opening count as the device's first. The counter is set
    // up before open because the request is expected while the lobby is being opened, before any
    // frame runs.
    kit().localData->clearValue("SHOP_SHOWN");
    int* shop = count(AppEvent::OPEN_ITEM_SHOP);
    open();
    EXPECT_EQ(*shop, 1);
    // The first lobby is taken down by hand because open replaces the pointer and TearDown would
    // then reach only the second. The stored flag outlives the lobby, so the count stays at 1.
    lobby->destroy();
    kit().clearScreen();
    open();
    EXPECT_EQ(*shop, 1);
}

TEST_F(LobbyTest, AChangedCampaignOpensTheCoinWindow) {
    // The flag has to be set before the lobby opens, since the window is asked for during opening
    // and no frame is run before the count is read.
    kit().appModel->campaignUpdated = true;
    int* coins = count(PurchaseEvent::SHOW_PURCHASE_WINDOW);
    open();
    EXPECT_EQ(*coins, 1);
}

TEST_F(LobbyTest, OnlyTheFreeMiniGamesLabelCountsDown) {
    auto player = lobbytest::makePlayer(100, true, 2);
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds, shown as 01:02:05; 61 seconds become
    // 00:01:01. The player's free game is type 2, so labels 1 and 3 must stay empty.
    player->giftCountdown->setSecondsRemaining(3725);
    player->minigameCountdown->setSecondsRemaining(61);
    kit().appModel->localPlayer = player;
    open();
    kit().bus().dispatchEventWith(TimeEvent::TICK);
    EXPECT_EQ(lobby->collectGiftButton()->labelTF()->text(), "01:02:05");
    EXPECT_EQ(lobby->miniGameLabel(1)->text(), "");
    EXPECT_EQ(lobby->miniGameLabel(2)->text(), "00:01:01");
    EXPECT_EQ(lobby->miniGameLabel(3)->text(), "");

    // At zero the clock texts give way to words. The gift text is looked up in the current
    // language, while the mini-game text is compared with a fixed string, so a change to that
    // wording has to be made here too.
    player->giftCountdown->setSecondsRemaining(0);
    player->minigameCountdown->setSecondsRemaining(0);
    kit().bus().dispatchEventWith(TimeEvent::TICK);
    EXPECT_EQ(lobby->collectGiftButton()->labelTF()->text(),
              kit().locale->getTranslation("T_CollectGiftNow"));
    EXPECT_EQ(lobby->miniGameLabel(2)->text(), "Free Play !");
    EXPECT_EQ(lobby->miniGameLabel(1)->text(), "");
}

TEST_F(LobbyTest, MiniGameButtonsAskForTheirGames) {
    kit().appModel->localPlayer = lobbytest::makePlayer(100);
    open();
    int* scratch = count(AppEvent::SCRATCH_GAME_REQ);
    int* slot = count(AppEvent::SLOT_GAME_REQ);
    int* wheel = count(AppEvent::WHEEL_GAME_REQ);
    run(2);
    for (int type = 1; type <= 3; ++type) lobbytest::tapOn(kit(), *lobby->miniGameButton(type));
    run(1);
    // Three taps must raise three requests in all, exactly one of them for the slot game. Which
    // type number raises which event is not fixed here.
    EXPECT_EQ(*scratch + *slot + *wheel, 3);
    EXPECT_EQ(*slot, 1);
}

TEST_F(LobbyTest, FlightsForWindowsNeedASourceOnTheStage) {
    kit().appModel->localPlayer = lobbytest::makePlayer(100);
    open();
    run(2);
    auto& layer = *kit().game->getParticleLayer();
    auto source = std::make_shared<display::Sprite>();
    source->setPosition(300, 400);
    // Added and removed again, the source keeps its position but has no stage, like an object of a
    // window that has just closed. The flight asked for from it must put nothing on the layer.
    kit().screen->addChild(source);
    source->removeFromParent();
    ParticleEvent gone(ParticleEvent::ANIMATE, source, "coin");
    kit().bus().dispatchEvent(gone);
    EXPECT_EQ(layer.numChildren(), 0);

    kit().screen->addChild(source);
    ParticleEvent coins(ParticleEvent::ANIMATE, source, "coin");
    kit().bus().dispatchEvent(coins);
    // One flight is 16 sprites, added while the event is being dispatched, so they can be counted
    // without running a frame. The unknown kind that follows adds none and leaves the count at 16.
    EXPECT_EQ(layer.numChildren(), 16);
    ParticleEvent odd(ParticleEvent::ANIMATE, source, "diamond");
    kit().bus().dispatchEvent(odd);
    EXPECT_EQ(layer.numChildren(), 16);
    // Long enough for the whole flight: the sprites have to leave the layer by themselves, or they
    // would pile up with each gift.
    run(3.5);
    EXPECT_EQ(layer.numChildren(), 0);
}

TEST_F(LobbyTest, ACollectedGiftFliesCoinsAndCountsUp) {
    auto player = lobbytest::makePlayer(1000);
    kit().appModel->localPlayer = player;
    open();
    // The first count-up has to be over before the gift arrives. The assertion stops the test
    // otherwise, because the midway check compares against 1,000.
    run(3);
    ASSERT_EQ(lobby->hud()->moneyPanel()->label()->text(), "1,000");
    // The model holds this same player object, so changing it here changes what the lobby reads
    // when the event arrives.
    player->money += 500;
    kit().bus().dispatchEventWith(AppEvent::GIFT_RECEIVED);
    EXPECT_EQ(kit().game->getParticleLayer()->numChildren(), 16);
    run(1.5);
    const std::string midway = lobby->hud()->moneyPanel()->label()->text();
    EXPECT_NE(midway, "1,000");
    run(2);
    EXPECT_EQ(lobby->hud()->moneyPanel()->label()->text(), "1,500");
}

TEST_F(LobbyTest, ChoosingARoomSlidesTheTierMenuInAndBackOut) {
    Kit& k = kit();
    // A player who is not a guest has a visible logout button, so its hiding and return can be
    // observed. With 60 coins tier 1 is open and tier 2, which costs 75, is locked.
    k.appModel->localPlayer = lobbytest::makePlayer(60, false);
    open();
    run(2);
    lobbytest::tapOn(k, *lobby->playButton());
    run(1.5);
    EXPECT_TRUE(lobby->tierMenuShown());
    EXPECT_FLOAT_EQ(lobby->tierMenu()->y(), 0);
    EXPECT_TRUE(lobby->tierMenu()->visible());
    EXPECT_FLOAT_EQ(lobby->backButton()->y(), static_cast<float>(k.layout->relY(85)));
    EXPECT_FALSE(lobby->menuContainer()->visible());
    EXPECT_FALSE(lobby->logoutButton()->visible());
    // The refresh locked what 60 coins cannot pay.
    EXPECT_FALSE(lobby->tierMenu()->cards()[1]->locked());
    EXPECT_TRUE(lobby->tierMenu()->cards()[2]->locked());

    // Going back has to undo everything the slide changed, including the touch state of the logout
    // button, or the lobby would come back partly dead.
    lobbytest::tapOn(k, *lobby->backButton());
    run(1.5);
    EXPECT_FALSE(lobby->tierMenuShown());
    EXPECT_FALSE(lobby->tierMenu()->visible());
    EXPECT_FLOAT_EQ(lobby->menuContainer()->x(), 0);
    EXPECT_TRUE(lobby->menuContainer()->visible());
    EXPECT_TRUE(lobby->logoutButton()->visible());
    EXPECT_TRUE(lobby->logoutButton()->touchable());
}

// --- screenshots ------------------------------------------------------------------------------

struct ShotCase {
    // The language is given twice: the index selects it and the code is what the locale controller
    // must then report. The two have to agree, or the case stops before any picture is taken.
    const char* locale;
    int localeIndex;
    int width, height;
};

// For example lobby_main_tr_1280x720.png. Language and size are both in the name so that no case
// overwrites the picture of another.
std::string shotName(const ShotCase& c, const char* what) {
    return std::string("lobby_") + what + "_" + c.locale + "_" + std::to_string(c.width) + "x" +
           std::to_string(c.height) + ".png";
}

// Many colours: not a blank or single-colour picture.
std::size_t colourCount(const std::string& path) {
    // A picture that cannot be loaded gives 0, which fails the caller's check for more than 50
    // colours.
    SDL_Surface* raw = IMG_Load(path.c_str());
    if (!raw) return 0;
    // Converted so that each pixel is four bytes in the order red, green, blue, alpha, whatever
    // format the file had; the byte arithmetic below depends on it.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    std::set<std::uint32_t> colours;
    // Every ninth pixel in both directions is enough and keeps the count quick: a 1280x720 picture
    // gives 143 by 80 samples.
    for (int y = 0; y < s->h; y += 9) {
        for (int x = 0; x < s->w; x += 9) {
            // Rows are stepped by pitch and not by width times four, because a surface may pad its
            // rows. Alpha is left out of the colour, so transparency alone adds no colours.
            const auto* p = static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch + x * 4;
            colours.insert((p[0] << 16) | (p[1] << 8) | p[2]);
        }
    }
    SDL_FreeSurface(s);
    return colours.size();
}

class LobbyShots : public ::testing::TestWithParam<ShotCase> {};

TEST_P(LobbyShots, LobbyAndOpenTierMenu) {
    const ShotCase& c = GetParam();
    // The kit belongs to the size of the case, and the 1280x720 one is the same that LobbyTest
    // uses, so it is reset both before and after. The language is chosen before the lobby is
    // built.
    Kit& k = kit(c.width, c.height);
    k.reset();
    k.locale->setLocale(c.localeIndex);
    ASSERT_EQ(k.locale->currentLocale(), c.locale);
    tween::ScopedManager clock;
    auto player = lobbytest::makePlayer(1234567, false, 3);
    // 5025 seconds are 1 hour, 23 minutes and 45 seconds, so every part of the countdown shows a
    // figure in the picture.
    player->minigameCountdown->setSecondsRemaining(5025);
    k.appModel->localPlayer = player;
    // The tournament is set before the lobby is opened. Phase 1 keeps the ribbon when the tier
    // menu refreshes; phase 2 would remove it.
    k.tournament->tier = 4;
    k.tournament->phase = 1;
    auto lobby = openLobby(k);
    lobbytest::run(clock, k, 4);

    const std::string dir = KING_TEST_OUTPUT_DIR;
    const std::string lobbyShot = dir + "/" + shotName(c, "main");
    ASSERT_TRUE(k.window->renderToPng(lobbyShot));
    EXPECT_GT(colourCount(lobbyShot), 50u);

    lobbytest::tapOn(k, *lobby->playButton());
    lobbytest::run(clock, k, 1.5);
    // Turning one page makes the second picture show the menu with both arrows in use instead of
    // its opening state.
    lobbytest::tapOn(k, *lobby->tierMenu()->rightArrow());
    lobbytest::run(clock, k, 1);
    const std::string menuShot = dir + "/" + shotName(c, "tiers");
    ASSERT_TRUE(k.window->renderToPng(menuShot));
    EXPECT_GT(colourCount(menuShot), 50u);

    lobby->destroy();
    k.reset();
}

INSTANTIATE_TEST_SUITE_P(Screens, LobbyShots,
                         ::testing::Values(ShotCase{"tr", 0, 1280, 720}, ShotCase{"en", 1, 1280, 720},
                                           ShotCase{"ar", 2, 1280, 720}, ShotCase{"tr", 0, 1920, 1080},
                                           ShotCase{"en", 1, 1920, 1080}, ShotCase{"ar", 2, 1920, 1080}),
                         [](const auto& info) {
                             // Test names must be unique and may hold only letters, digits and
                             // underscores. Each language comes at two widths, so the width is
                             // added, as in tr_1280.
                             return std::string(info.param.locale) + "_" + std::to_string(info.param.width);
                         });

}  // namespace
