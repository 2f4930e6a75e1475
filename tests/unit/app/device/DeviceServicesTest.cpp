/*
 * Runs the device's advert and reminder services inside the test app. An advert that plays to its
 * end sends a reward request, and replies fed in by hand pay the coins and open coin windows. A
 * login passes the gift and mini-game countdowns to the reminder mediator, which schedules
 * notifications. Adverts and windows follow the app's advancing time, while reminders use a wall
 * clock of their own that is moved by hand. The advert tests log in during setup; the reminder
 * tests do so only after the mediator is attached.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Fixtures.h"
#include "NavKit.h"
#include "components/BaseWindow.h"
#include "components/MoneyWin.h"
#include "controllers/LocalDataController.h"
#include "controllers/LocaleController.h"
#include "controllers/MobileAdvertiseController.h"
#include "controllers/MobileLocalNotificationController.h"
#include "events/AppEvent.h"
#include "events/ParticleEvent.h"
#include "mediators/LocalNotificationMediator.h"
#include "models/AppModel.h"
#include "models/ShortPlayer.h"
#include "runtime/Log.h"
#include "ui/Label.h"

namespace {

using device::VideoAdNetwork;
using navtest::NavTest;

class DeviceServices : public NavTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(app().connected());
        app().assetsLoaded();
        app().login(apptest::fullLoginReply());  // 1000 coins, gift due now, mini-game in 3600 s
    }
    // In order, the options say whether loading fails, how many seconds loading takes and how many
    // seconds an advert plays.
    std::shared_ptr<MobileAdvertiseController> adverts(VideoAdNetwork::Options o = {false, 0.5, 2}) {
        auto c = std::make_shared<MobileAdvertiseController>(std::make_shared<VideoAdNetwork>(o));
        c->appModel = app().model;
        c->server = app().server;
        c->gameController = app().game;
        c->dispatcher = app().bus;
        c->localData = app().container->get<LocalDataController>();
        c->locale = app().container->get<LocaleController>();
        // Comes last, because it sets the loading of adverts going and the services above have to
        // be in place by then.
        c->activateVideoAds();
        return c;
    }
    std::size_t adRequests() {
        // Flushed first, so that requests still on their way are counted. The count covers the
        // whole test, not just the time since the last call.
        app().flush();
        return app().sent(net::MessageKind::ZoneRequest, "GET_AD_REWARD");
    }
    std::size_t userUpdates() const {
        // Counts every update since the app started, so tests compare the difference from an
        // earlier value.
        return static_cast<std::size_t>(
            std::count(app_->busEvents.begin(), app_->busEvents.end(), std::string(AppEvent::USER_UPDATED)));
    }
    void watchOne(MobileAdvertiseController& ads, bool reward) {
        // 0.6 s outlasts the 0.5 s of loading and the 2.1 s below outlast the 2 s of playing, so
        // the advert has finished when this returns. A failed assertion leaves only this helper,
        // not the calling test.
        app().advance(0.6);
        ASSERT_TRUE(ads.adForCoinsIsAvailable());
        ads.playVideoAd(nullptr, reward);
        app().advance(2.1);
    }
    static net::ServerObject paid(int coins) {
        net::ServerObject o;
        o.putInt("moneyAdded", coins);
        return o;
    }
};

TEST_F(DeviceServices, EachFinishedRewardedAdvertAsksOnceAndEachReplyPaysOnce) {
    auto ads = adverts();
    watchOne(*ads, false);  // not a rewarded play: nothing is asked for
    EXPECT_EQ(adRequests(), 0u);
    // The time of the last advert is stored even for a play without a reward.
    EXPECT_FALSE(app().container->get<LocalDataController>()->getValue(MobileAdvertiseController::LAST_AD_TS,
                                                                       true) == std::nullopt);

    watchOne(*ads, true);
    watchOne(*ads, true);
    // Two requests are now waiting, and each matching reply uses up one of them, whatever its
    // amount.
    EXPECT_EQ(adRequests(), 2u);
    const auto updatesBefore = userUpdates();
    apptest::reply(*app().server, "GET_GIFT_REQ", paid(999));  // another command is not the answer
    apptest::reply(*app().server, "GET_AD_REWARD", paid(50));
    EXPECT_EQ(app().model->localPlayer->money, 1050);
    apptest::reply(*app().server, "GET_AD_REWARD", paid(0));   // the server's cap: still an answer
    apptest::reply(*app().server, "GET_AD_REWARD", paid(70));  // nothing is waiting any more
    EXPECT_EQ(app().model->localPlayer->money, 1050);
    // The replies of 50 and 0 each announce the player, while the 999 under another command and
    // the surplus 70 do not.
    EXPECT_EQ(userUpdates() - updatesBefore, 2u);
}

// Each reward reply opens its own coin window (one of 0 coins too) with the coins pending, the
// purchase text and the coin flight when it closes; the counter grows at once, and the lobby
// hears of the player again when each window has faded out.
TEST_F(DeviceServices, EachAdvertRewardOpensACoinWindowAndTheLobbyHearsAgainWhenItFades) {
    auto ads = adverts();
    watchOne(*ads, true);
    watchOne(*ads, true);
    ASSERT_EQ(adRequests(), 2u);
    int flights = 0;
    app().bus->on(ParticleEvent::ANIMATE, [&flights](di::Event&) { ++flights; });
    app().model->moneyReward = 25;  // coins already pending
    const auto updatesBefore = userUpdates();
    apptest::reply(*app().server, "GET_AD_REWARD", paid(50));
    apptest::reply(*app().server, "GET_AD_REWARD", paid(0));
    app().advance(0.5);
    std::vector<MoneyWin*> shown;
    for (const auto& w : app().game->windows())
        if (auto* m = dynamic_cast<MoneyWin*>(w.get())) shown.push_back(m);
    ASSERT_EQ(shown.size(), 2u);
    // The first window takes the pending 25 along with its own 50. That empties the pending coins,
    // so the second window shows 0 and the player ends at 1000 + 75.
    EXPECT_EQ(shown[0]->amount(), 75);
    EXPECT_EQ(shown[1]->amount(), 0);
    auto* text = dynamic_cast<ui::Label*>(shown[0]->findByName("moneyText"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), app().container->get<LocaleController>()->getTranslation("T_PurchaseSuccess"));
    EXPECT_EQ(app().model->localPlayer->money, 1075) << "the counter grows with the window";
    EXPECT_EQ(app().model->moneyReward, 0);
    EXPECT_EQ(userUpdates() - updatesBefore, 2u);

    app().game->closeAllWindows();
    // The coin flights start when closing begins, but 0.2 s is less than the 0.35 s that closing
    // takes, so the lobby has not been told again yet.
    app().advance(0.2);
    EXPECT_EQ(flights, 2);
    EXPECT_EQ(userUpdates() - updatesBefore, 2u) << "not before the fade-out ends";
    app().advance(0.5);
    EXPECT_TRUE(app().game->windows().empty());
    // Two updates came from the replies and two more from the windows, one at the end of each
    // fade-out.
    EXPECT_EQ(userUpdates() - updatesBefore, 4u);
}

// A window with the advert row, on the advert service under test.
class AdvertWin : public BaseWindow {
public:
    // Has to be set before the window is displayed, because draw reads it then.
    std::shared_ptr<AdvertiseController> use;

protected:
    void draw() override {
        // Assigned before the button is added, so that the row is built on this service and not on
        // the one the window was given.
        advertiseController = use;
        addAdvertisingButton();
    }
};

TEST_F(DeviceServices, TheWatchButtonPlaysARewardedAdvertAndHidesItself) {
    auto ads = adverts();
    // Gives the advert time to load before the window with its button is drawn.
    app().advance(0.6);
    auto win = std::make_shared<AdvertWin>();
    win->use = ads;
    ASSERT_TRUE(app().game->displayWindow(win));
    app().advance(0.5);
    auto* but = win->findByName("watchAdBut");
    ASSERT_NE(but, nullptr);
    // Bounds relative to null are in stage coordinates, which is what the tap expects.
    const auto b = but->getBounds(nullptr);
    app().root->stage()->touchProcessor().tap(b.x + b.width / 2, b.y + b.height / 2);
    app().advance(0.5);
    EXPECT_FALSE(but->visible());
    EXPECT_NE(app().root->stage()->findByName("videoAd"), nullptr);
    // With the 0.5 s above this makes 2.5 s, past the end of the 2 s advert, so its reward is
    // asked for.
    app().advance(2);
    EXPECT_EQ(adRequests(), 1u);
}

TEST_F(DeviceServices, AnAdvertClosedEarlyAsksForNothing) {
    auto ads = adverts();
    app().advance(0.6);
    ads->playVideoAd(nullptr, true);
    app().advance(1);
    // Closed after 1 s of its 2 s. The 3 s that follow would show a request sent late.
    ads->network()->close();
    app().advance(3);
    EXPECT_EQ(adRequests(), 0u);
    EXPECT_EQ(app().model->localPlayer->money, 1000);
}

TEST_F(DeviceServices, AnAdvertThatFailsToLoadChangesNothingShowsNothingAndLogsOneLine) {
    std::vector<std::string> lines;
    // The sink is global and this one refers to a local vector, so the previous one is put back
    // below. Nothing between the two can leave the test early, which any check added there has to
    // respect.
    auto previous = runtime::setTraceSink([&](std::string_view l) {
        if (l.find("adverts:") != std::string_view::npos) lines.emplace_back(l);
    });
    auto ads = adverts({true, 0.5, 2});
    app().advance(1);
    EXPECT_FALSE(ads->adForCoinsIsAvailable());
    // Played although nothing has loaded: the call must do nothing, not even store the time of a
    // last advert.
    ads->playVideoAd(nullptr, true);
    app().advance(3);
    runtime::setTraceSink(previous);
    EXPECT_EQ(app().root->stage()->findByName("videoAd"), nullptr);
    EXPECT_EQ(adRequests(), 0u);
    EXPECT_EQ(app().model->localPlayer->money, 1000);
    EXPECT_EQ(
        app().container->get<LocalDataController>()->getValue(MobileAdvertiseController::LAST_AD_TS, true),
        std::nullopt);
    // One line covers the failed load and the attempt to play together.
    EXPECT_EQ(lines.size(), 1u);
}

class Reminders : public DeviceServices {
protected:
    // Replaces the parent's setup and leaves the login out, because the reminders are scheduled at
    // login and the mediator has to be listening by then.
    void SetUp() override {
        ASSERT_TRUE(app().connected());
        app().assetsLoaded();
    }
    // The device variant on a notification centre in the test's folder, and the mediator.
    std::shared_ptr<MobileLocalNotificationController> attach(bool permitted) {
        centre = std::make_shared<device::NotificationCenter>(app().dir.path() / "notifications.json",
                                                              permitted, clock);
        auto notif = std::make_shared<MobileLocalNotificationController>(centre, clock);
        mediator = std::make_shared<LocalNotificationMediator>();
        mediator->dispatcher = app().bus;
        mediator->locale = app().container->get<LocaleController>();
        mediator->appModel = app().model;
        mediator->localNotif = notif;
        // Runs after all the fields are set, and attach itself has to come before the login whose
        // reminders are checked.
        mediator->postConstruct();
        return notif;
    }
    // Both countdowns are in seconds from now, and 0 means that the thing is already available.
    void loginWith(std::int64_t gift, std::int64_t miniGame) {
        auto reply = apptest::fullLoginReply();
        reply.putLong("nextMoneyGift", gift);
        reply.putLong("miniGameCooldown", miniGame);
        app().login(reply);
    }
    // In milliseconds, and shared by the notification centre and the controller so that both agree
    // on what is due.
    std::shared_ptr<runtime::ManualWallClock> clock = std::make_shared<runtime::ManualWallClock>(5'000'000);
    std::shared_ptr<device::NotificationCenter> centre;
    std::shared_ptr<LocalNotificationMediator> mediator;
};

TEST_F(Reminders, EachLoginReplacesTheRemindersFromTheCountdownsInTheCurrentLanguage) {
    auto notif = attach(true);
    using N = device::LocalNotification;
    struct Case {
        std::int64_t gift, miniGame;
        std::vector<N> expected;
    };
    // The expected times are the clock's 5,000,000 plus the countdown in milliseconds, so 1800 s
    // gives 6,800,000. A countdown of 0 gives no reminder. The last number of each is its place in
    // order of time, so the mini-game has 1 alone and 2 after the gift.
    const Case cases[] = {
        {0, 3600, {{1, 5'000'000 + 3'600'000, "Play a minigame!", "One of the minigames is now free!", 1}}},
        {1800,
         3600,
         {{0, 5'000'000 + 1'800'000, "Gift available!", "Claim your gift of 100 coins!", 1},
          {1, 5'000'000 + 3'600'000, "Play a minigame!", "One of the minigames is now free!", 2}}},
        {0, 0, {}},
    };
    // All the cases log in to the same app, so a reminder left over from the case before would
    // show up; the last case has to empty the list.
    for (const auto& c : cases) {
        loginWith(c.gift, c.miniGame);
        EXPECT_EQ(centre->scheduled(), c.expected) << c.gift << " / " << c.miniGame;
        EXPECT_EQ(notif->badge(), static_cast<double>(c.expected.size()));
    }
    // A delivered reminder lowers the badge counter, never below 0.
    loginWith(1, 0);
    // The gift is due after 1 s and the clock moves on 2 s, so the single reminder is delivered
    // and the badge falls from 1 to 0. The second delivery finds nothing due.
    clock->advance(2000);
    centre->deliverDue(true);
    EXPECT_EQ(notif->badge(), 0);
    centre->deliverDue(false);
    EXPECT_EQ(notif->badge(), 0);
}

TEST_F(Reminders, APlayerWhoRefusedGetsNothingScheduledAndNothingFails) {
    auto notif = attach(false);
    EXPECT_FALSE(notif->isSupported());
    // Both countdowns would give a reminder if the player had permitted them, so the empty list
    // comes from the refusal alone.
    loginWith(1800, 3600);
    EXPECT_TRUE(centre->scheduled().empty());
}

}  // namespace
