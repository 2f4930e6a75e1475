// Connection, login and reconnection as the player sees them: lobby, alerts, touches.
#include "Fixtures.h"
#include "NavKit.h"
#include "components/AlertWindow.h"
#include "components/BaseButton.h"
#include "constants/C_CommType.h"
#include "models/AppModel.h"
#include "net/ServerEvents.h"
#include "ui/Label.h"
#include "views/KingLobby.h"

namespace navtest {
namespace {

// Each case builds its app through app(), which connects unless it is passed false, then moves it
// on by hand: assetsLoaded() and login() feed in the start-up steps, advance() runs the clock and
// pumpUntil() waits for network work. Server trouble comes either from the peer dropping the link
// or from an event dispatched straight on the server object. Results are read from the window
// list, the root's touchable flag and the peer's count of login messages.
class Connection : public NavTest {
protected:
    std::string alertText(const std::string& name) const {
        auto* alert = dynamic_cast<AlertWindow*>(app_->window(name));
        return alert && alert->textLabel() ? alert->textLabel()->text() : "<none>";
    }
    // Connected, assets loaded, logged in: the lobby with its player.
    void inLobby() {
        // A fatal assertion leaves only this helper, so after a failure here the calling test
        // still runs its remaining lines.
        ASSERT_TRUE(app().connected());
        app().assetsLoaded();
        app().login(apptest::fullLoginReply());
        ASSERT_TRUE(app().game->isInLobby());
    }
};

TEST_F(Connection, AConnectionBeforeTheAssetsLogsInAtOnceAndTheLobbyWaitsForTheAssets) {
    ASSERT_TRUE(app().connected());
    EXPECT_EQ(app().sent(net::MessageKind::Login), 1u);
    EXPECT_FALSE(app().game->mainView());
    EXPECT_TRUE(app().game->windows().empty());

    // No login reply has been fed in at this point: the connection and the assets are enough to
    // bring up the lobby view.
    app().assetsLoaded();
    EXPECT_TRUE(app().game->viewClass().is<KingLobby>());
    EXPECT_TRUE(app().game->windows().empty()) << "connected: no offer to connect";
}

TEST_F(Connection, WithoutAConnectionTheOfferToConnectComesAfterTheAssetsAndComesBackOnFailure) {
    NavApp& a = app(false);
    // Not connecting could also be true before the first attempt starts, so the wait asks for the
    // loaded config as well.
    ASSERT_TRUE(a.pumpUntil([&] { return a.server->configLoaded() && !a.server->isConnecting(); }));
    EXPECT_TRUE(a.game->windows().empty()) << "no alert before the assets are loaded";

    a.assetsLoaded();
    // Holding a shared pointer keeps the closed alert alive. Without it, destroyed() would read a
    // dead object, and a new alert could reuse the old address and defeat the comparison of
    // pointers below.
    std::shared_ptr<BaseWindow> offer;
    for (const auto& w : a.game->windows())
        if (w->name() == "noConnectionAlert") offer = w;
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->priority, 5);
    EXPECT_EQ(alertText("noConnectionAlert"), "No Connection");
    EXPECT_FALSE(a.game->mainView());

    offer->close();
    a.advance(0.5);
    // The fade-out connected; the attempt fails again and the offer is back.
    ASSERT_TRUE(a.pumpUntil([&] { return a.window("noConnectionAlert") != nullptr; }));
    EXPECT_NE(a.window("noConnectionAlert"), offer.get());
    EXPECT_TRUE(offer->destroyed());
}

TEST_F(Connection, ALostConnectionClosesTheWindowsKeepsTheLobbyAndOffersToReconnect) {
    inLobby();
    auto lobby = app().game->mainView();
    auto open = app().game->displayWindow(std::make_shared<AlertWindow>("T_OK"));
    app().advance(0.5);

    app().peer.drop();
    ASSERT_TRUE(app().pumpUntil([&] { return !app().server->isConnected(); }));
    EXPECT_TRUE(open->isClosing);
    // The two steps straddle the 0.2 s delay: at 0.15 s the alert must be absent, at 0.25 s it
    // must be there.
    app().advance(0.15);
    EXPECT_EQ(app().window("connectionLostAlert"), nullptr) << "0.2 s later, not at once";
    app().advance(0.1);
    auto* alert = app().window("connectionLostAlert");
    ASSERT_TRUE(alert);
    EXPECT_EQ(alertText("connectionLostAlert"), "You were disconnected");
    EXPECT_EQ(app().game->mainView(), lobby);

    // Looked at as the fade-out ends: the reconnection may be quicker than the next frame.
    std::optional<bool> touchableAfterAlert;
    bool reconnecting = false;
    // The listener is added before close() so that it cannot miss the end of the fade-out. It
    // writes to locals of this test, which outlive the advance() below.
    alert->on(BaseWindow::FADEOUT_COMPLETE, [&](di::Event&) {
        touchableAfterAlert = app().root->touchable();
        reconnecting = app().server->isConnecting() || app().server->isConnected();
    });
    alert->close();
    app().advance(0.5);
    // An empty optional means the listener never ran, which a plain bool could not tell from
    // touches being off.
    ASSERT_TRUE(touchableAfterAlert);
    EXPECT_FALSE(*touchableAfterAlert) << "no touches while the app reconnects";
    EXPECT_TRUE(reconnecting);
    // The count covers the whole test: one login from the first connection, the second from the
    // reconnection.
    ASSERT_TRUE(app().pumpUntil([&] { return app().sent(net::MessageKind::Login) == 2; }));
    EXPECT_TRUE(app().root->touchable());
    EXPECT_TRUE(app().game->isInLobby());
}

TEST_F(Connection, LoginErrorsAndAdministratorMessagesShowTheServersOwnText) {
    inLobby();
    // The sentence begins with a real translation key on purpose: it must come out unchanged, with
    // only the "Error" heading put before it.
    net::LoginErrorEvent refused("T_OK is not a key here");
    app().server->dispatchEvent(refused);
    // This is a copy of the list, so it is fetched again after each event. The alerts stay open,
    // the sizes grow 1, 2, 3, and the newest is last.
    auto windows = app().game->windows();
    ASSERT_EQ(windows.size(), 1u);
    auto* alert = dynamic_cast<AlertWindow*>(windows.back().get());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->textLabel()->text(), "Error\n\nT_OK is not a key here");

    net::AdminMessageEvent admin("The server restarts at 3:00");
    app().server->dispatchEvent(admin);
    windows = app().game->windows();
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(dynamic_cast<AlertWindow*>(windows.back().get())->textLabel()->text(),
              "The server restarts at 3:00");

    // A refused request's text is looked up: the server may send a key.
    apptest::reply(*app().server, C_CommType::ERROR,
                   net::ServerObject().putUtfString("error", "T_InsufficientFunds"));
    windows = app().game->windows();
    ASSERT_EQ(windows.size(), 3u);
    EXPECT_EQ(dynamic_cast<AlertWindow*>(windows.back().get())->textLabel()->text(), "Insufficient funds !");

    // The app's own text wins over the server's sentence; a key it has no text for shows the
    // sentence, never the key.
    struct Case {
        const char *key, *shows;
    };
    const Case cases[] = {{"T_InsufficientFunds", "Insufficient funds !"},
                          {"T_NotInRoom", "You are no longer at that table."},
                          {"T_SomethingNew", "The server's own words."}};
    for (const auto& c : cases) {
        apptest::reply(*app().server, C_CommType::ERROR,
                       net::ServerObject()
                           .putUtfString("error", c.key)
                           .putUtfString("message", "The server's own words."));
        windows = app().game->windows();
        EXPECT_EQ(dynamic_cast<AlertWindow*>(windows.back().get())->textLabel()->text(), c.shows) << c.key;
    }
}

TEST_F(Connection, ALoginRefusedBeforeTheAssetsIsShownOnceTheyAreAndItsButtonLogsInAgain) {
    ASSERT_TRUE(app().connected());
    // Waiting for the first login fixes the baseline, so a count of 2 at the end can only come
    // from the button.
    ASSERT_TRUE(app().pumpUntil([&] { return app().sent(net::MessageKind::Login) == 1; }));
    net::LoginErrorEvent refused("The player id saved on this device is damaged.");
    app().server->dispatchEvent(refused);
    EXPECT_TRUE(app().game->windows().empty()) << "nothing shows before the assets";

    app().assetsLoaded();
    EXPECT_TRUE(app().game->isInLobby());
    auto* alert = dynamic_cast<AlertWindow*>(app().window("loginErrorAlert"));
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->textLabel()->text(), "Error\n\nThe player id saved on this device is damaged.");
    ASSERT_TRUE(alert->okButton());
    EXPECT_EQ(alert->okButton()->labelTF()->text(), "Connect");
    EXPECT_EQ(app().game->windows().size(), 1u) << "shown once";

    // The event stands in for a tap. The half second after it lets the alert go, so its name is no
    // longer found at the end.
    alert->okButton()->dispatchEventWith(display::Event::TRIGGERED);
    app().advance(0.5);
    EXPECT_TRUE(app().pumpUntil([&] { return app().sent(net::MessageKind::Login) == 2; }));
    EXPECT_EQ(app().window("loginErrorAlert"), nullptr);
}

TEST_F(Connection, ALoginRefusedWhileTheLobbyIsShownOffersToLogInAgainAtOnce) {
    inLobby();
    net::LoginErrorEvent refused("Please try again in a moment.");
    app().server->dispatchEvent(refused);
    auto* alert = dynamic_cast<AlertWindow*>(app().window("loginErrorAlert"));
    ASSERT_TRUE(alert);
    // Closing the alert is enough to log in again; no button event is sent here.
    alert->close();
    app().advance(0.5);
    EXPECT_TRUE(app().pumpUntil([&] { return app().sent(net::MessageKind::Login) == 2; }));
}

TEST_F(Connection, AnOutdatedAppIsBlockedInTheLobbyByOneAlertWithoutAButton) {
    inLobby();
    net::ServerObject reply = apptest::fullLoginReply();
    // Only this flag differs from a normal full reply, so the block on the app comes from it
    // alone.
    reply.putBool("clientUpdateNeeded", true);
    app().login(reply);
    auto* alert = dynamic_cast<AlertWindow*>(app().window("updateAlert"));
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->okButton(), nullptr);
    EXPECT_FALSE(app().root->touchable());

    // Entering the lobby again must neither stack a second alert nor turn touches back on.
    app().game->gotoLobby();
    EXPECT_EQ(app().game->windows().size(), 1u);
    EXPECT_FALSE(app().root->touchable());
}

}  // namespace
}  // namespace navtest
