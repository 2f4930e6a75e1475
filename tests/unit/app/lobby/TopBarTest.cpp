// The lobby's top bar: the coin counter's count-up, the badge's touch and experience, the mail
// button's flash, the language list and the buttons' events.
#include <gtest/gtest.h>

#include <cctype>

#include "LobbyKit.h"
#include "components/Avatar.h"
#include "components/BaseButton.h"
#include "components/Hud.h"
#include "components/MoneyPanel.h"
#include "controllers/LayoutController.h"
#include "controllers/LocaleController.h"
#include "controllers/SoundController.h"
#include "display/Image.h"
#include "events/AppEvent.h"
#include "events/PurchaseEvent.h"
#include "models/MailModel.h"
#include "models/ShortPlayer.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/ProgressBar.h"

namespace {

using lobbytest::Kit;
using lobbytest::kit;

// Digits in groups of three separated by commas, the first group of one to three.
bool isGrouped(const std::string& s) {
    // An empty text has no first character to look at, so it is refused before front is called.
    if (s.empty() || s.front() == ',') return false;
    const std::size_t firstComma = s.find(',');
    const std::size_t head = firstComma == std::string::npos ? s.size() : firstComma;
    // Without a comma the whole text is the head, so 1250000 is refused for its seven digits while
    // 250 passes.
    if (head > 3) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // From the end of the head every fourth place must be a comma and all others digits. In
        // 1,250,000 the head is 1 long and the commas fall on places 1 and 5.
        const bool commaPlace = i >= head && (i - head) % 4 == 0;
        // The cast is needed because isdigit is undefined for negative values, which a plain char
        // can have.
        if (commaPlace ? s[i] != ',' : !std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    }
    // The rest must be whole groups of a comma and three digits: 1,250,000 leaves 8 characters and
    // passes, 1,25 leaves 3 and fails.
    return (s.size() - head) % 4 == 0;
}

class TopBarTest : public ::testing::Test {
protected:
    void SetUp() override { kit().reset(); }
    void TearDown() override {
        if (hud) hud->destroy();
        kit().bus().offAll(this);
        kit().clearScreen();
    }
    // Runs for a second after create so that each test starts with a bar at rest. Anything the bar
    // reads while being built, such as the mail flag, has to be set before this call.
    void build() {
        hud = std::make_shared<Hud>(kit().layout->visVP);
        kit().screen->addChild(hud);
        hud->create();
        run(1);
    }
    void run(double seconds) { lobbytest::run(clock, kit(), seconds); }
    // Counts the events of `type` on the bus.
    int* count(const std::string& type) {
        // The number is shared by the vector and the listener, so the returned pointer stays good
        // for the whole test. TearDown removes the listener through its owner, this fixture.
        auto n = std::make_shared<int>(0);
        counters.push_back(n);
        kit().bus().on(
            type, [n](di::Event&) { ++*n; }, this);
        return n.get();
    }

    tween::ScopedManager clock;
    std::shared_ptr<Hud> hud;
    std::vector<std::shared_ptr<int>> counters;
};

TEST_F(TopBarTest, ASecondAmountWithinASecondAnimatesOnceToIt) {
    build();
    auto& panel = *hud->moneyPanel();
    panel.setMoney(500);
    run(0.5);
    // The next look at the label comes 1.4 seconds after the first amount and 0.9 after the
    // second. The first would have begun by then, so an empty label shows that it was cancelled.
    panel.setMoney(900);
    run(0.9);
    // Still waiting: the first animation was cancelled and the second has not begun.
    EXPECT_EQ(panel.label()->text(), "");
    run(1.5);
    EXPECT_EQ(panel.label()->text(), "900");
    // The swell takes 1.2 s each way.
    run(1.5);
    // 3.9 seconds have passed since the second amount, more than the one-second wait and the
    // swell's 2.4 seconds together.
    EXPECT_FLOAT_EQ(panel.label()->scaleX(), panel.restScale());
}

TEST_F(TopBarTest, TheAmountAlreadySetStartsNothing) {
    build();
    auto& panel = *hud->moneyPanel();
    // Zero is the amount the counter starts with, so setting it changes nothing. The same holds
    // for 40 once it has been set and shown.
    panel.setMoney(0);
    EXPECT_FALSE(panel.animationPending());
    panel.setMoney(40);
    EXPECT_TRUE(panel.animationPending());
    run(3);
    panel.setMoney(40);
    EXPECT_FALSE(panel.animationPending());
}

TEST_F(TopBarTest, TheCountShowsGroupedWholeNumbersAllTheWay) {
    build();
    auto& panel = *hud->moneyPanel();
    panel.setMoney(1000);
    run(3);
    ASSERT_EQ(panel.label()->text(), "1,000");
    panel.setMoney(1250000);
    // Uses up the wait before the count. The 150 frames that follow are 2.5 seconds, looked at one
    // by one, so a fraction or a missing comma in any of them stops the test.
    run(1.0);
    bool swelled = false;
    for (int frame = 0; frame < 150; ++frame) {
        run(1.0 / 60);
        ASSERT_TRUE(isGrouped(panel.label()->text())) << panel.label()->text();
        // Remembers whether the label ever grew past 1.3 times its resting size; by the last frame
        // it may be shrinking again.
        swelled = swelled || panel.label()->scaleX() > panel.restScale() * 1.3f;
    }
    EXPECT_EQ(panel.label()->text(), "1,250,000");
    EXPECT_TRUE(swelled);
}

TEST_F(TopBarTest, ATouchEndingOnTheCounterOpensTheCoinWindow) {
    build();
    int* opened = count(PurchaseEvent::SHOW_PURCHASE_WINDOW);
    lobbytest::tapOn(kit(), *hud->moneyPanel());
    EXPECT_EQ(*opened, 1);
    // A touch that begins on the counter and ends far away does not.
    lobbytest::drag(kit(), lobbytest::centreOf(*hud->moneyPanel()), 0, 300);
    EXPECT_EQ(*opened, 1);
}

TEST_F(TopBarTest, TheBadgeOpensTheOwnProfileOnlyOnceItShowsAPlayer) {
    build();
    int* profiles = count(AppEvent::VIEW_PLAYER_PROFILE);
    // The badge has no user yet, so the tap must pass without a request.
    lobbytest::tapOn(kit(), *hud->avatar());
    EXPECT_EQ(*profiles, 0);

    auto player = lobbytest::makePlayer(100, false);
    hud->avatar()->setUser(player);
    EXPECT_EQ(hud->avatar()->nameLabel()->text(), "Ayşe Yılmaz");
    EXPECT_EQ(hud->avatar()->levelLabel()->text(), "4");
    lobbytest::tapOn(kit(), *hud->avatar());
    EXPECT_EQ(*profiles, 1);

    // Experience moves after a second, over a second, to half of the level.
    run(0.9);
    EXPECT_DOUBLE_EQ(hud->avatar()->xp(), 0);
    run(1.2);
    EXPECT_DOUBLE_EQ(hud->avatar()->xp(), 0.5);
    // The bar runs from 0 to 100, so half a level is 50. By now 2.1 seconds have passed since
    // setUser: one of waiting, one of movement and a little to spare.
    EXPECT_DOUBLE_EQ(hud->avatar()->xpBar()->value(), 50);
}

TEST_F(TopBarTest, ABadgeThatShortensNamesKeepsTheFirstNameAndAnInitial) {
    build();
    auto badge = std::make_shared<Avatar>(kit().layout->subRect(10, 50, 25, 10), true);
    kit().screen->addChild(badge);
    badge->create();
    auto player = lobbytest::makePlayer(100, false);
    // With both limits equal the level has no width to divide by, so xp has to stay at 0 even
    // after the time a movement would take.
    player->nextLvlXp = player->currLvlXp = player->experience;  // no level band: no bar movement
    badge->setUser(player);
    EXPECT_EQ(badge->nameLabel()->text(), "Ayşe Y.");
    run(3);
    EXPECT_DOUBLE_EQ(badge->xp(), 0);
    // This badge is not the fixture's own, so TearDown would not destroy it.
    badge->destroy();
}

TEST_F(TopBarTest, MailButtonFlashesForTwentyTwoSecondsWhenMailIsUnread) {
    Kit& k = kit();
    // Called before build because the bar makes its mail button only when the login has brought
    // the unread flag. A count of 0 gives the button without the flashing.
    k.mail->applyLoginCount(0);
    build();
    ASSERT_TRUE(hud->mailButton());
    EXPECT_FALSE(hud->mailFlashing());

    k.mail->onMailNotif();
    auto skin = std::dynamic_pointer_cast<display::Image>(hud->mailButton()->defaultSkin());
    run(1.0);
    EXPECT_EQ(skin->color(), Hud::MAIL_FLASH_TINT);
    // 21.5 seconds after the notice the button still flashes; one second later, at 22.5, it has
    // stopped and its picture is back to white, which means no tint.
    run(20.5);
    EXPECT_TRUE(hud->mailFlashing());
    run(1.0);
    EXPECT_FALSE(hud->mailFlashing());
    EXPECT_EQ(skin->color(), 0xFFFFFFu);
}

TEST_F(TopBarTest, WithoutTheUnreadFlagThereIsNoMailButton) {
    build();
    EXPECT_FALSE(hud->mailButton());
}

TEST_F(TopBarTest, LanguageFlagsStartWithTheCurrentOneAndOpenAndClose) {
    build();
    const auto& flags = hud->languageButtons();
    ASSERT_EQ(flags.size(), 3u);
    // English is current: en, ar, tr.
    EXPECT_EQ(flags[0]->name(), "flag_en");
    EXPECT_EQ(flags[1]->name(), "flag_ar");
    EXPECT_EQ(flags[2]->name(), "flag_tr");
    EXPECT_FALSE(flags[1]->visible());

    lobbytest::tapOn(kit(), *flags[0]);
    run(1);
    EXPECT_TRUE(hud->languageListOpen());
    EXPECT_TRUE(flags[1]->visible() && flags[1]->touchable());
    lobbytest::tapOn(kit(), *flags[0]);
    run(1);
    EXPECT_FALSE(hud->languageListOpen());
    EXPECT_FALSE(flags[2]->visible());

    lobbytest::tapOn(kit(), *flags[0]);
    run(1);
    ASSERT_TRUE(hud->languageListOpen());
    // A tap away from the flags closes the list without choosing, so the language must still be
    // English afterwards.
    kit().stage().touchProcessor().tap(600, 600);
    run(1);
    EXPECT_FALSE(hud->languageListOpen());
    EXPECT_EQ(kit().locale->currentLocale(), "en");
}

TEST_F(TopBarTest, AnotherFlagSwitchesTheLanguage) {
    build();
    lobbytest::tapOn(kit(), *hud->languageButtons()[0]);
    run(1);
    // With English current the third flag is Turkish. It can be tapped only once the list is open,
    // hence the second of running before it.
    lobbytest::tapOn(kit(), *hud->languageButtons()[2]);
    run(1);
    EXPECT_EQ(kit().locale->currentLocale(), "tr");
}

TEST_F(TopBarTest, IconButtonsRaiseTheirEventsAndTheToggleSetsTheSound) {
    Kit& k = kit();
    k.mail->applyLoginCount(0);
    // The sound setting lives in the shared kit, so it is set here rather than assumed, and before
    // build, so that the toggle starts selected. The two taps at the end turn it off and on again.
    k.sound->setSound(true);
    build();
    int* deeds = count(AppEvent::LOAD_DEEDS_REQ);
    int* ranks = count(Hud::SHOW_RANKING_WINDOW);
    int* mail = count(AppEvent::SHOW_MAIL_REQ);
    lobbytest::tapOn(k, *hud->deedsButton());
    lobbytest::tapOn(k, *hud->rankButton());
    lobbytest::tapOn(k, *hud->mailButton());
    // Gives the three buttons time to raise their events before the counts are read.
    run(0.5);
    EXPECT_EQ(*deeds, 1);
    EXPECT_EQ(*ranks, 1);
    EXPECT_EQ(*mail, 1);

    EXPECT_TRUE(hud->soundToggle()->isSelected());
    lobbytest::tapOn(k, *hud->soundToggle());
    EXPECT_FALSE(k.sound->soundIsOn());
    lobbytest::tapOn(k, *hud->soundToggle());
    EXPECT_TRUE(k.sound->soundIsOn());
}

}  // namespace
