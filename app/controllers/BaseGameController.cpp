/*
 * Drives the client's flow between the game server and the screen: connecting, logging in, routing
 * replies and choosing the view, mini-game overlay or window to show. inject has to run before
 * postConstruct, which attaches the four layers and the app's event handlers; initServer then
 * subscribes to the server and loads its configuration. A connection event leads to the login, and
 * the login reply fills the models and loginData before other parts hear of it through dispatched
 * events. Main views and overlays open in two steps: the view is added to its layer, then built
 * once it reports its assets loaded. Windows form a stack ordered by priority, and assetsLoaded in
 * the app model holds back lobby and windows until something can be drawn.
 */
#include "controllers/BaseGameController.h"

#include <iterator>
#include <random>

#include "components/AlertWindow.h"
#include "components/BaseWindow.h"
#include "components/FbLinkRewardWindow.h"
#include "components/FbPromptWindow.h"
#include "components/LevelUpWin.h"
#include "components/MiniGameConfirmWin.h"
#include "components/TournamentWin.h"
#include "constants/C_CommType.h"
#include "constants/C_Duration.h"
#include "controllers/AnalyticsController.h"
#include "controllers/FBController.h"
#include "controllers/LayoutController.h"
#include "controllers/LocalDataController.h"
#include "controllers/LocaleController.h"
#include "di/ServiceContainer.h"
#include "display/Quad.h"
#include "display/Sprite.h"
#include "events/AppEvent.h"
#include "events/PurchaseEvent.h"
#include "models/AppModel.h"
#include "models/BaseGameModel.h"
#include "models/OnlineModel.h"
#include "models/TournamentModel.h"
#include "net/ServerClient.h"
#include "net/ServerEvents.h"
#include "net/Types.h"
#include "runtime/Log.h"
#include "runtime/Settings.h"
#include "runtime/Version.h"
#include "tween/Manager.h"
#include "util/Money.h"
#include "views/BaseView.h"

namespace {

// Local storage key for the id that a login reply hands out. onLogin saves it and login sends it
// back the next time, so the server can recognise the device.
constexpr const char* kDeviceIdKey = "deviceId";
// Ids the server makes are 32 hex digits; anything far longer is not one of ours.
constexpr std::size_t kMaxDeviceIdLength = 256;
// Compared with a draw from [0, 1), so on average one login in five with a non-empty friends list
// brings up the invite dialog.
constexpr double kInviteDialogChance = 0.2;
// Limits how often guest logins on the web ask for a Facebook login again. Without it, a player
// who stays a guest could be sent round the loop of login and request without end.
constexpr int kMaxWebGuestLoginRequests = 4;
// The tournament phase in which choosing the tournament's own tier opens its window instead of
// starting a game. A missing phase is stored as -1 and so does not match.
constexpr std::int32_t kPhaseRunning = 1;
constexpr const char* kShowFBPromptKey = "SHOW_FB_PROMPT";
// Settings that point the client at another game server than the packaged configuration names
// (tests and local runs start their own).
constexpr const char* kServerHostSetting = "gameServerHost";
constexpr const char* kServerPortSetting = "gameServerPort";
constexpr const char* kServerHttpPortSetting = "gameServerHttpPort";
constexpr float kOverlayShadeAlpha = 0.18f;
constexpr double kOverlayFade = 0.2;
// Multiplies the scale the overlay already has after create, rather than replacing it: a view at
// 1.5 ends at 1.05.
constexpr float kOverlayScale = 0.7f;
constexpr double kOverlayFrameBorder = 0.5;  // percent of the screen height
// Row count given to alerts that carry text from the server.
constexpr int kErrorRows = 3;

std::shared_ptr<display::Sprite> makeLayer(const char* name) {
    auto layer = std::make_shared<display::Sprite>();
    layer->setName(name);
    return layer;
}

// The engine sits behind a shared pointer because a std::function copies what it holds: copies of
// this function then advance one common sequence instead of repeating the same numbers. It is
// seeded once, and results lie in [0, 1).
std::function<double()> defaultRandom() {
    auto engine = std::make_shared<std::mt19937_64>(std::random_device{}());
    return [engine] { return std::uniform_real_distribution<double>(0.0, 1.0)(*engine); };
}

}  // namespace

// The layers are made here but join the display tree only in postConstruct, once displayRoot has
// been injected.
BaseGameController::BaseGameController()
    : _viewLayer(makeLayer("viewLayer")),
      _overlayViewLayer(makeLayer("overlayViewLayer")),
      _windowLayer(makeLayer("windowsLayer")),
      _particleLayer(makeLayer("particleLayer")),
      random_(defaultRandom()) {}

// Handlers and delayed calls hold a raw pointer to this controller, so they have to go before it
// does. The null checks cover a controller that is destroyed without having been injected.
BaseGameController::~BaseGameController() {
    if (server) server->offAll(this);
    if (dispatcher) dispatcher->offAll(this);
    tween::killDelayedCallsTo(this);
}

void BaseGameController::inject(di::Injector& in) {
    BaseController::inject(in);
    in.inject(server);
    in.inject(appModel);
    in.inject(fbController, "fbController");
    in.inject(onlineModel);
    // Builds without the tournament (and tests of other parts) fall back to the login's figures.
    try {
        in.inject(tournamentModel);
    } catch (const di::ServiceNotFound&) {
        // A null tournamentModel is the sign the other methods test: they then work from loginData
        // and ask the server for the tournament themselves.
        tournamentModel.reset();
    }
    in.inject(displayRoot, "displayRoot");
}

void BaseGameController::postConstruct() {
    // The order of this list is the stacking order: main view at the bottom, then the overlay, the
    // windows and the particles on top.
    for (const auto& layer : {_viewLayer, _overlayViewLayer, _windowLayer, _particleLayer})
        displayRoot->addChild(layer);
    dispatcher->on(AppEvent::ASSETS_LOADED, this, &BaseGameController::onAssetsLoaded);
    dispatcher->on(AppEvent::START_GAME_REQ, this, &BaseGameController::startGameRequest);
    dispatcher->on(AppEvent::START_GAME_IN_TOURNAMENT_TIER, this,
                   &BaseGameController::onStartGameInTournamentTier);
    dispatcher->on(AppEvent::QUICK_PLAY_REQ, this, &BaseGameController::onQuickPlayRequest);
    dispatcher->on(AppEvent::GIFT_REQ, this, &BaseGameController::onGiftRequest);
    // The three mini-game requests share one handler. It tells them apart by the event type, which
    // it also sends to the server as the command.
    dispatcher->on(AppEvent::SCRATCH_GAME_REQ, this, &BaseGameController::onMiniGameReq);
    dispatcher->on(AppEvent::SLOT_GAME_REQ, this, &BaseGameController::onMiniGameReq);
    dispatcher->on(AppEvent::WHEEL_GAME_REQ, this, &BaseGameController::onMiniGameReq);
    // The way back to the lobby from a mini-game only takes the overlay away. The view under it
    // stays as it was, so there is no navigation here.
    dispatcher->on(AppEvent::GOTO_LOBBY_REQ, this, &BaseGameController::hideOverlay);
    dispatcher->on(AppEvent::DISPLAY_WINDOW, this, &BaseGameController::onDisplayWindowEvent);
}

void BaseGameController::initServer() {
    // A second call does nothing. Otherwise the handlers would be registered twice and the
    // configuration loaded again.
    if (serverSubscribed_) return;
    serverSubscribed_ = true;
    using net::ServerEvent;
    server->on(ServerEvent::ADMIN_MESSAGE, this, &BaseGameController::onAdminMessage);
    server->on(ServerEvent::CONFIG_LOAD_SUCCESS, this, &BaseGameController::onConfigLoadSuccess);
    server->on(ServerEvent::CONFIG_LOAD_FAILURE, this, &BaseGameController::onConfigLoadFailure);
    server->on(ServerEvent::CONNECTION, this, &BaseGameController::onConnectionStatus);
    server->on(ServerEvent::CONNECTION_LOST, this, &BaseGameController::onConnectionLost);
    server->on(ServerEvent::LOGIN, this, &BaseGameController::onLogin);
    server->on(ServerEvent::LOGIN_ERROR, this, &BaseGameController::onLoginError);
    server->on(ServerEvent::LOGOUT, this, &BaseGameController::onLogout);
    server->on(ServerEvent::ROOM_JOIN, this, &BaseGameController::onRoomJoin);
    server->on(ServerEvent::EXTENSION_RESPONSE, this, &BaseGameController::onZoneExtensionResponse);
    // Comes last, so that the handlers are in place before the configuration or the connection can
    // report anything.
    server->loadConfig(SERVER_CONFIG_URL);
}

// --- reply registry ---------------------------------------------------------------------------

void BaseGameController::listenOnceFor(const std::string& command, ServerCallback callback) {
    // One entry per command: a new registration replaces the earlier one, whether that was for one
    // reply or permanent.
    serverListeners_[command] = ServerListener{std::move(callback), true};
}

void BaseGameController::addServerListener(const std::string& command, ServerCallback callback) {
    // Stays registered until removeServerListener or until another registration for the same
    // command replaces it.
    serverListeners_[command] = ServerListener{std::move(callback), false};
}

void BaseGameController::removeServerListener(const std::string& command) {
    serverListeners_.erase(command);
}

// Gives null for an unknown command. The pointer leads into the registry itself, so it must not be
// kept past the removal of that entry.
const BaseGameController::ServerListener* BaseGameController::serverListener(
    const std::string& command) const {
    auto it = serverListeners_.find(command);
    return it == serverListeners_.end() ? nullptr : &it->second;
}

// --- connection and login ---------------------------------------------------------------------

void BaseGameController::onAssetsLoaded() {
    // Set before checkConnection, which returns early while the flag is false and would show
    // neither the lobby nor the offer to connect.
    appModel->assetsLoaded = true;
    checkConnection();
    // Without a connection the offer to connect stands for it: the login follows the connection.
    if (pendingLoginError_ && server->isConnected()) showLoginError(*pendingLoginError_);
    // Dropped even when it was not shown: the login that follows a new connection brings its own
    // result.
    pendingLoginError_.reset();
}

void BaseGameController::onConfigLoadSuccess(net::ConfigEvent& e) {
    appModel->serverConfigLoaded = true;
    runtime::trace("game server " + e.config.ip + ":" + std::to_string(e.config.port));
    // The client connects right after this event, with the configuration as it is then.
    applyServerOverride();
}

void BaseGameController::applyServerOverride() {
    const runtime::Settings& settings = runtime::Settings::global();
    auto host = settings.get(kServerHostSetting);
    auto port = settings.get(kServerPortSetting);
    auto httpPort = settings.get(kServerHttpPortSetting);
    // With none of the three settings present the loaded configuration stands untouched.
    if (!host && !port && !httpPort) return;
    // Works on a copy of the current configuration, so a setting that is missing or ignored leaves
    // its field as loaded.
    net::ServerClientConfig config = server->config();
    if (host && !host->empty()) config.ip = *host;
    auto readPort = [](const char* name, const std::optional<std::string>& text, std::uint16_t& into) {
        if (!text) return;
        char* end = nullptr;
        const long value = std::strtol(text->c_str(), &end, 10);
        // The whole text must be a number from 1 to 65535. "8080" passes; "80a" stops at the
        // letter, an empty text has no digits and "70000" is too high, so these are traced and the
        // port stays as it was. A number too large for long is clamped by strtol and fails the
        // range test as well.
        if (end == text->c_str() || *end != '\0' || value < 1 || value > 65535) {
            runtime::trace(std::string("setting ") + name + " is not a port: '" + *text + "'; ignored");
        } else {
            into = static_cast<std::uint16_t>(value);
        }
    };
    readPort(kServerPortSetting, port, config.port);
    readPort(kServerHttpPortSetting, httpPort, config.httpPort);
    server->setConfig(config);
    runtime::trace("game server set by the settings: " + config.ip + ":" + std::to_string(config.port));
}

void BaseGameController::onConfigLoadFailure(net::ConfigEvent& e) {
    // Nothing to show yet: the no-connection offer follows once the assets are loaded.
    runtime::trace("game server configuration not loaded: " + e.message);
}

// Reached both when the assets are loaded and when a connection attempt ends. Whichever comes
// first finds the other half missing or not, and the later call settles between lobby and alert.
void BaseGameController::checkConnection() {
    // Undoes the lock that showConnectionLostAlert puts on the root while a reconnection is under
    // way.
    setRootTouchable(true);
    if (!appModel->assetsLoaded) return;
    if (server->isConnected()) {
        gotoLobby();
        return;
    }
    auto alert = showAlert("T_NoConnection", true, "T_Connect", NO_CONNECTION_PRIORITY);
    if (!alert) return;
    alert->setName("noConnectionAlert");
    // The alert's handler holds the client weakly, so an alert still fading out does not keep the
    // client alive.
    std::weak_ptr<net::ServerClient> weakServer = server;
    alert->on(
        BaseWindow::FADEOUT_COMPLETE,
        [weakServer](di::Event&) {
            auto s = weakServer.lock();
            // A connection that came meanwhile is kept.
            if (s && !s->isConnected() && !s->isConnecting()) s->connect();
        },
        this);
}

void BaseGameController::onConnectionStatus(net::ConnectionEvent& e) {
    // A request from before this connection can never be answered on it.
    activeLoginReq_ = false;
    // Runs for success and failure alike: a failed attempt has to bring the offer to connect, and
    // it also unlocks the root.
    checkConnection();
    if (!e.success) {
        runtime::trace("connection to the game server failed: " + e.errorMessage);
        return;
    }
    // The web build does not log in directly here. It asks for the Facebook login first, while
    // other builds send the login at once with whatever token and device id they have.
    if (appModel->web) {
        dispatch(AppEvent::FB_LOGIN_REQ);
    } else {
        login();
    }
}

void BaseGameController::onConnectionLost(net::ConnectionLostEvent& e) {
    // Without this the login after the reconnection would be taken for a duplicate and never sent.
    activeLoginReq_ = false;
    runtime::trace("connection to the game server lost: " + e.reason);
    setRootTouchable(true);
    // While assets are still loading there are no windows or views to clear. onAssetsLoaded calls
    // checkConnection, which will find the connection missing.
    if (!appModel->assetsLoaded) return;
    closeAllWindows();
    // A mini-game in play goes too: the server has stored its outcome, the next login brings it.
    hideOverlay();
    gotoLobby();
    // The alert is shown after a delay, once the windows have been told to close and the lobby has
    // been asked for. The key ties the call to this controller, so the destructor can cancel it.
    tween::delayedCall(
        CONNECTION_LOST_ALERT_DELAY, [this] { showConnectionLostAlert(); },
        tween::CallKey(this, "connectionLostAlert"));
}

void BaseGameController::showConnectionLostAlert() {
    auto alert = showAlert("T_ConnectionLost", true, "T_Reconnect");
    if (!alert) return;
    alert->setName("connectionLostAlert");
    alert->on(
        BaseWindow::FADEOUT_COMPLETE,
        [this](di::Event&) {
            // Untouchable until the next connection event decides what comes.
            setRootTouchable(false);
            // An attempt already running, or a connection that is back, is left alone. The
            // connection event that follows unlocks the root through checkConnection.
            if (!server->isConnected() && !server->isConnecting()) server->connect();
        },
        this);
}

// May be called while the lobby is already shown: the navigation is then skipped, but the update
// check and the delayed prompt still run. That is why both of them guard against repeating
// themselves.
void BaseGameController::gotoLobby() {
    navigateToView(_lobbyClass);
    checkIfGameUpdateNeeded();
    tween::delayedCall(
        FB_PROMPT_DELAY, [this] { showFBPromptAndReward(); }, tween::CallKey(this, "fbPromptAndReward"));
}

void BaseGameController::checkIfGameUpdateNeeded() {
    if (!isInLobby() || !appModel->updateNeeded) return;
    // One blocking alert is enough, however often the lobby is shown.
    if (auto open = updateAlert_.lock(); open && !open->isClosing) {
        setRootTouchable(false);
        return;
    }
    auto alert = std::make_shared<AlertWindow>(UPDATE_REQUIRED_TEXT);
    // Without its OK button the alert gives the player nothing to dismiss it with.
    alert->addOKBut = false;
    alert->setName("updateAlert");
    // updateAlert_ is a weak reference, so it does not keep the window alive. An alert that is
    // gone or closing no longer counts, and the next visit to the lobby shows a new one.
    if (displayWindow(alert)) updateAlert_ = alert;
    setRootTouchable(false);
}

// Shows the reward for linking an account; the player's money is not changed here.
void BaseGameController::showFBLinkReward() {
    auto player = appModel->localPlayer;
    if (!player || player->fbLinkReward <= 0) return;
    if (analytics) analytics->logEvent("facebook", {{"action", "linkAccount"}});
    if (auto win = makeFBLinkRewardWindow(player->fbLinkReward)) displayWindow(win);
    // Reset so that the reward is greeted once, although both the delayed call from gotoLobby and
    // a login reply in the lobby lead here.
    player->fbLinkReward = 0;
}

void BaseGameController::showFBPromptAndReward() {
    showFBLinkReward();
    auto player = appModel->localPlayer;
    if (appModel->web) {
        // On the web a guest, or a player not logged in yet, is sent straight to the Facebook
        // login instead of seeing the prompt window.
        if (!player || player->isGuest) dispatch(AppEvent::FB_LOGIN_REQ);
        return;
    }
    // The prompt is for guests only. promptShown lives in the app model, so returning to the lobby
    // does not bring the prompt up a second time.
    if (!player || !player->isGuest || appModel->promptShown) return;
    if (localData->getValue(kShowFBPromptKey)) return;
    appModel->promptShown = true;
    auto win = makeFBPromptWindow();
    if (!win || !displayWindow(win)) return;
    // The handler is stored on the window itself, so a strong pointer in it would make the window
    // hold itself and keep it from being freed.
    std::weak_ptr<BaseWindow> weak = win;
    win->on(
        BaseWindow::FADEOUT_COMPLETE,
        [this, weak](di::Event&) {
            // The choice is read after the fade-out, when it is final. If the window is gone or of
            // another class, nothing is saved.
            auto prompt = std::dynamic_pointer_cast<FbPromptWindow>(weak.lock());
            if (prompt && prompt->dontShow() && localData) localData->saveValue(kShowFBPromptKey, "");
        },
        this);
}

std::shared_ptr<BaseWindow> BaseGameController::makeFBLinkRewardWindow(std::int32_t amount) {
    return std::make_shared<FbLinkRewardWindow>(amount);
}

std::shared_ptr<BaseWindow> BaseGameController::makeFBPromptWindow() {
    return std::make_shared<FbPromptWindow>();
}

void BaseGameController::setRootTouchable(bool touchable) {
    if (displayRoot) displayRoot->setTouchable(touchable);
}

std::shared_ptr<AlertWindow> BaseGameController::showAlert(const std::string& text, bool localizeText,
                                                           const std::string& butText, int priority,
                                                           int numRows) {
    // Returns null when nothing was shown, before the assets are loaded or when displayWindow
    // refuses. Callers have to test the result before they name the alert or attach handlers to
    // it.
    if (!appModel->assetsLoaded) return nullptr;
    auto alert = std::make_shared<AlertWindow>(text, localizeText, butText, true, numRows);
    alert->priority = priority;
    return displayWindow(alert) ? alert : nullptr;
}

void BaseGameController::login() {
    // One login at a time. The flag is cleared by a login reply, a login error, a logout, and the
    // start or loss of a connection; a new way for a login to end has to clear it too.
    if (activeLoginReq_) return;
    net::ServerObject params;
    // Identity travels in the parameters. Token and device id are added independently, so both,
    // one or neither may go out; with neither, the request carries just the client version.
    if (auto token = fbController ? fbController->getToken() : std::nullopt; token && !token->empty()) {
        params.putUtfString("fbToken", *token);
    }
    if (auto id = localData->getValue(kDeviceIdKey); id && !id->empty()) {
        params.putUtfString("deviceId", *id);
    }
    params.putUtfString("clientVer", runtime::Version::string());
    // Pending before the call: a client that is not connected answers with a login error at once.
    activeLoginReq_ = true;
    server->login("", "", appModel->zoneName, params);
}

void BaseGameController::onLoginError(net::LoginErrorEvent& e) {
    activeLoginReq_ = false;
    runtime::trace("login refused: " + e.errorMessage);
    if (!appModel->assetsLoaded) {
        // No window can show yet, and the player would wait on the loading screen for ever.
        pendingLoginError_ = e.errorMessage;
        return;
    }
    showLoginError(e.errorMessage);
}

void BaseGameController::showLoginError(const std::string& message) {
    // The server's message is shown as it is: it is no translation key. Its button tries again,
    // since nothing else would.
    auto alert =
        showAlert(locale->getTranslation("T_Error") + "\n\n" + message, false, "T_Connect", 0, kErrorRows);
    if (!alert) return;
    alert->setName("loginErrorAlert");
    alert->on(
        BaseWindow::FADEOUT_COMPLETE,
        [this](di::Event&) {
            // Picks the shortest way back to a login. While a connection is being made nothing is
            // sent, because its connection event starts the login.
            if (server->isConnected())
                login();
            else if (!server->isConnecting())
                server->connect();
        },
        this);
}

void BaseGameController::onLogout(net::LogoutEvent&) {
    handleLogout();
}

void BaseGameController::handleLogout() {
    // Cleared first, since login would otherwise take the call below for a duplicate and return.
    activeLoginReq_ = false;
    // A logout that was not part of a Facebook login ends here, without a new login.
    if (!fbLoginRequested_) return;
    fbLoginRequested_ = false;
    login();
}

void BaseGameController::facebookLogin() {
    // Set before the logout, because handleLogout reads it to decide whether a login follows.
    fbLoginRequested_ = true;
    // A player inside the zone has to leave it first, and the logout event then continues in
    // handleLogout. Outside the zone no such event would come, so the same step is called
    // directly.
    if (!server->currentZone().empty() && server->currentZone() == appModel->zoneName) {
        server->logout();
    } else {
        handleLogout();
    }
}

void BaseGameController::onAdminMessage(net::AdminMessageEvent& e) {
    runtime::trace("administrator message received");
    // The text is shown as received, without translation. Before the assets are loaded showAlert
    // gives null and only the trace remains.
    showAlert(e.message, false, "T_OK", 0, kErrorRows);
}

void BaseGameController::onLogin(net::LoginEvent& e) {
    activeLoginReq_ = false;
    pendingLoginError_.reset();
    const net::ServerObject& reply = e.data;

    if (const std::string* id = reply.tryGetUtfString("deviceId"); id && !id->empty()) {
        // An id of 256 characters is still stored, one of 257 is not. In that case the id saved
        // earlier stays and is sent at the next login.
        if (id->size() <= kMaxDeviceIdLength) {
            localData->saveValue(kDeviceIdKey, *id);
        } else {
            runtime::trace("login reply: device id too long; not stored");
        }
    }
    takeLoginReply(reply);
    appModel->setLocalPlayer(e.user, reply);
    appModel->setRewards(reply);
    // Set before the check below, which reads it. If the lobby is not open yet, the check does
    // nothing now and gotoLobby repeats it on arrival.
    appModel->updateNeeded = reply.getBool("clientUpdateNeeded");
    checkIfGameUpdateNeeded();
    readTournament(reply.getObject("tournament"));
    // loginData takes the tournament in either case; the model, where there is one, reads the
    // whole reply for itself.
    if (tournamentModel) tournamentModel->update(reply);

    // Cleared first because a session can log in more than once: a reply without items has to
    // leave an empty list, not the previous player's.
    loginData.ownedItems.clear();
    if (const net::ServerArray* items = reply.tryGetArray("items")) loginData.ownedItems = items->strings();
    loginData.campaigns.clear();
    for (const net::ServerObject& c : reply.getArray("campaignData").objects()) {
        loginData.campaigns.push_back({c.getInt("bonusCoinsPercent"), c.getInt("packId")});
    }
    // The hook is optional and runs once items and campaigns have been filled in.
    if (applyShopLogin) applyShopLogin(loginData);
    // Unlike items and campaigns, a reply without this array leaves the earlier friends list in
    // place.
    if (const net::ServerArray* friends = reply.tryGetArray("fbFriends"))
        loginData.friends = friends->objects();
    if (applyFriends) applyFriends(reply);

    // The random number is drawn only when there are friends to invite. A draw of 0.15 shows the
    // dialog, one of 0.2 does not.
    if (loginData.friends && !loginData.friends->empty() && random_() < kInviteDialogChance) {
        dispatch(AppEvent::SHOW_INVITE_DIALOG);
    }
    // Listeners of this event and the next find player, rewards, tournament and shop data already
    // updated. The online counts are read further down and are not yet new at this point.
    dispatch(AppEvent::USER_UPDATED);
    dispatch(AppEvent::LOG_IN);
    // A link made from the lobby logs in again there, and no arrival at the lobby follows to greet
    // it: the lobby that shows this reply shows its reward.
    if (isInLobby()) showFBLinkReward();

    // Guest logins one to four in a row each ask for the Facebook login again and the fifth asks
    // no more. A login as a linked player sets the count back to zero.
    if (appModel->web && appModel->localPlayer) {
        if (!appModel->localPlayer->isGuest) {
            webGuestLoginRequests_ = 0;
        } else if (webGuestLoginRequests_ < kMaxWebGuestLoginRequests) {
            ++webGuestLoginRequests_;
            dispatch(AppEvent::FB_LOGIN_REQ);
        }
    }
    readOnline(reply);
    if (onlineModel) onlineModel->setData(reply);
}

// Steps 2 and 3 of the reply: mail count and gift prices, before the player record exists.
void BaseGameController::takeLoginReply(const net::ServerObject& reply) {
    // Optional on purpose: a reply without a mail count stays distinct from one that says zero.
    // The event goes out in both cases.
    loginData.newMessages = reply.tryGetInt("newMessages");
    dispatch(AppEvent::NEW_MESSAGES);
    // Prices are gathered aside and then swapped in whole. A reply without a gift model keeps the
    // prices known before.
    if (const net::ServerArray* gifts = reply.tryGetArray("giftModel")) {
        std::vector<LoginData::GiftPrice> prices;
        for (const net::ServerObject& g : gifts->objects())
            prices.push_back({g.getInt("id"), g.getInt("price")});
        loginData.giftPrices = std::move(prices);
    }
    if (applyGiftPrices) applyGiftPrices(reply);
}

void BaseGameController::readTournament(const net::ServerObject& tournament) {
    loginData.tournament = tournament;
    // Missing figures become -1, so a reply without a tournament fails the phase test for a
    // running one and the chosen game starts directly.
    loginData.tournamentTier = tournament.tryGetInt("tier").value_or(-1);
    loginData.tournamentPhase = tournament.tryGetInt("phase").value_or(-1);
}

void BaseGameController::readOnline(const net::ServerObject& reply) {
    const net::ServerArray entries = reply.getArray("online");
    // One slot per entry, indexed by room id, so usable ids run from 0 to one below the number of
    // entries.
    std::vector<LoginData::OnlineCount> counts(entries.size());
    for (const net::ServerObject& o : entries.objects()) {
        std::int32_t room = o.getInt("roomId");
        // The first entry for a room wins. With three entries for rooms 0, 2 and 2, slots 0 and 2
        // are filled, the second 2 is ignored and slot 1 stays unknown; a room 3 would be out of
        // range. The test for a negative id comes before the cast, which would turn it into a huge
        // index.
        if (room < 0 || static_cast<std::size_t>(room) >= counts.size() ||
            counts[static_cast<std::size_t>(room)].known) {
            runtime::trace("login reply: online count for tier " + std::to_string(room) + " ignored");
            continue;
        }
        counts[static_cast<std::size_t>(room)] = {true, o.getInt("min"), o.getInt("max")};
    }
    loginData.online = std::move(counts);
}

// --- replies ----------------------------------------------------------------------------------

void BaseGameController::onZoneExtensionResponse(net::ExtensionResponseEvent& e) {
    const std::string& cmd = e.cmd;
    const net::ServerObject& p = e.params;
    // The commands handled from here on are answered directly and do not reach the registry, so a
    // callback registered for one of them is not called.
    if (cmd == C_CommType::ERROR) return onServerError(p);
    // The reply to a gift request comes under the name of the request. It is counted for analytics
    // here, once the server has answered, not when the player taps.
    if (cmd == C_CommType::GET_GIFT_REQ) {
        if (analytics) analytics->logEvent("general", {{"action", "getGift"}});
        appModel->setGift(p);
        return;
    }
    if (cmd == C_CommType::FB_LOGIN_RESPONSE) {
        if (!appModel->localPlayer) return;
        appModel->localPlayer->setFBData(p);
        dispatch(AppEvent::USER_UPDATED);
        return;
    }
    if (cmd == C_CommType::SCRATCH_GAME_RESP || cmd == C_CommType::SLOT_GAME_RESP ||
        cmd == C_CommType::WHEEL_GAME_RESP)
        return onMiniGameResp(cmd, p);
    if (cmd == C_CommType::LEVEL_UP) return onLevelUp(p);
    if (cmd == C_CommType::QUICK_PLAY_REQ) return onQuickPlayResp(p);

    auto it = serverListeners_.find(cmd);
    // A command nobody registered for is dropped silently. Other handlers of the same server
    // event, such as onTournamentResp, still get to see it.
    if (it == serverListeners_.end()) return;
    // A copy: the callback may replace or remove its own entry.
    ServerCallback callback = it->second.callback;
    // Erased before the call, not after it: a callback that registers again for the same command
    // would otherwise lose its new entry.
    if (it->second.executeOnce) serverListeners_.erase(it);
    if (callback) callback(p);
}

void BaseGameController::onMiniGameResp(const std::string& cmd, const net::ServerObject& reply) {
    // The request has been answered, so a later server error must not be taken for a refused
    // replay and end the game.
    replayAsked_ = false;
    if (!appModel->localPlayer) return;
    // The outcome goes into the model before a view is reset or made, so the view finds the new
    // result there.
    if (cmd == C_CommType::SCRATCH_GAME_RESP) appModel->setScratchGame(reply);
    if (cmd == C_CommType::SLOT_GAME_RESP) appModel->setSlotGame(reply);
    if (cmd == C_CommType::WHEEL_GAME_RESP) appModel->setWheelGame(reply);
    // An open mini-game plays the new outcome itself, whatever class this reply names.
    if (_overlayView) {
        _overlayView->resetGame();
        return;
    }
    ViewClass screen = miniGameViewClass(cmd);
    if (!screen) {
        runtime::trace("mini-game reply " + cmd + ": no screen for it in this build");
        return;
    }
    addOverlayView(screen);
}

void BaseGameController::onServerError(const net::ServerObject& reply) {
    const std::string* error = reply.tryGetUtfString("error");
    // An error without text is still logged and still ends a refused replay; just the alert is
    // left out.
    const std::string text = error ? *error : std::string();
    if (analytics) analytics->logError("extensionError", text);
    runtime::trace("server error: " + text);
    if (!text.empty()) {
        // A key this app has no text for is shown as the sentence the server sent with it, never
        // as the key.
        const std::string* sentence = reply.tryGetUtfString(net::keys::kMessage);
        // getTranslation handing the key back unchanged is the sign that there is no text for it.
        // Without a sentence from the server the key goes to showAlert after all.
        if (sentence && !sentence->empty() && locale && locale->getTranslation(text) == text)
            showAlert(*sentence, false, "T_OK", 0, kErrorRows);
        else
            showAlert(text);
    }
    // A replay the server refused: the open game's buttons are hidden, so it ends, as a declined
    // replay does.
    if (replayAsked_ && _overlayView) hideOverlay();
    // Cleared on any server error, because the flag speaks for one request only.
    replayAsked_ = false;
}

void BaseGameController::onLevelUp(const net::ServerObject& reply) {
    auto player = appModel->localPlayer;
    if (!player) return;
    // Comes before the window is made and the reward is read below, so that both see the player's
    // record as this reply left it.
    player->setLevelData(reply);
    if (auto win = makeLevelUpWindow()) displayWindow(win);
    player->money = Money::add(player->money, player->levelUpReward);
    if (analytics) analytics->logEvent("general", {{"action", "levelUp"}});
}

std::shared_ptr<BaseWindow> BaseGameController::makeLevelUpWindow() {
    return std::make_shared<LevelUpWin>();
}

// Chooses a tier in two steps: the highest tier with players if it is valid, otherwise the table
// entry for the player's maximum tier. With 3 and a valid tier 3 the result is 3; with -1 and a
// maximum of 2 it is QUICK_PLAY_TIERS[2], if valid; with -1 for both the purchase window opens.
void BaseGameController::onQuickPlayResp(const net::ServerObject& reply) {
    const std::int32_t withPlayers = reply.getInt("highestTierWithPlayers");
    const std::int32_t maxTier = reply.getInt("maxTier");
    constexpr std::int32_t kTableSize = static_cast<std::int32_t>(std::size(QUICK_PLAY_TIERS));
    std::int32_t tier = -1;
    if (withPlayers != -1 && appModel->isValidTier(withPlayers)) {
        tier = withPlayers;
    } else if (maxTier >= 0 && maxTier < kTableSize && appModel->isValidTier(QUICK_PLAY_TIERS[maxTier])) {
        tier = QUICK_PLAY_TIERS[maxTier];
    }
    // Traced even when the table then supplies a tier, so that an unusable tier from the server
    // leaves a mark.
    if (withPlayers != -1 && tier != withPlayers) {
        runtime::trace("quick play: tier " + std::to_string(withPlayers) + " ignored");
    }
    if (tier < 0) {
        // A maximum of -1 is the server's plain way of naming no tier and is not traced; other
        // values that led to no tier are.
        if (maxTier != -1) runtime::trace("quick play: maximum tier " + std::to_string(maxTier) + " ignored");
        PurchaseEvent e(PurchaseEvent::SHOW_PURCHASE_WINDOW);
        dispatcher->dispatchEvent(e);
        return;
    }
    appModel->tierSelected = tier;
    sendStartGame(tier);
}

void BaseGameController::onRoomJoin(net::RoomJoinEvent& e) {
    if (!e.room) return;
    _gameRoom = e.room;
    // The model is published and initialised before the navigation, which can make and build the
    // game view within the same call.
    prepareModel();
    gotoGameView();
}

void BaseGameController::prepareModel() {
    // Without a model class, or when it makes no model, the game view still opens and appModel
    // keeps the model it had.
    if (!_gameModelClass) return;
    std::shared_ptr<BaseGameModel> model = _gameModelClass(_gameRoom);
    if (!model) return;
    di::ServiceEvent add(di::ServiceEvent::ADD_SERVICE, model);
    dispatcher->dispatchEvent(add);
    // The model is announced as a service before init runs, and appModel refers to it only after
    // init has returned.
    model->init();
    appModel->gameModel = model;
}

void BaseGameController::gotoGameView() {
    // Registered before navigating, because a view with nothing to load completes inside
    // navigateToView and the event would be missed.
    dispatcher->on(AppEvent::NAVIGATION_COMPLETE, this, &BaseGameController::onNavigationToGameView);
    navigateToView(_gameViewClass);
}

void BaseGameController::onNavigationToGameView(di::Event&) {}

// --- lobby requests ---------------------------------------------------------------------------

void BaseGameController::startGameRequest(di::Event& e) {
    const int* tier = e.dataAs<int>();
    if (!tier || !appModel->isValidTier(*tier)) {
        runtime::trace("start game: no such tier");
        return;
    }
    // Stored before the tournament is checked: the reply comes later, and both ways of checking
    // compare it with this field.
    appModel->tierSelected = *tier;
    // The model applies the one reply for every party that waits for it, so a reward it reports
    // is paid once even when the model's own reload is out at the same moment.
    if (tournamentModel) {
        // The reload may finish after this controller is gone. The token dies with the controller,
        // so the callback can test that before it touches a member.
        std::weak_ptr<int> alive = lifeToken_;
        tournamentModel->reload([this, alive] {
            if (!alive.expired()) startGameAfterTournamentCheck();
        });
        return;
    }
    // A second handler on the same event, in place just for this one reply: onTournamentResp takes
    // itself off as soon as the tournament data comes.
    server->on(net::ServerEvent::EXTENSION_RESPONSE, this, &BaseGameController::onTournamentResp);
    sendZone(C_CommType::LOAD_TOURNAMENT_INFO, net::ServerObject{});
}

void BaseGameController::startGameAfterTournamentCheck() {
    loginData.tournamentTier = tournamentModel->tier;
    loginData.tournamentPhase = tournamentModel->phase;
    // Only the running tournament's own tier is held back. With tier 4 chosen, a tournament on
    // tier 4 in phase 1 opens the window; one on tier 3, or on tier 4 in another phase, lets the
    // game start.
    if (tournamentModel->tier != appModel->tierSelected || tournamentModel->phase != kPhaseRunning) {
        sendStartGame(appModel->tierSelected);
    } else if (auto win = makeTournamentWindow()) {
        displayWindow(win);
    }
}

std::shared_ptr<BaseWindow> BaseGameController::makeTournamentWindow() {
    return std::make_shared<TournamentWin>();
}

void BaseGameController::onTournamentResp(net::ExtensionResponseEvent& e) {
    if (e.cmd != C_CommType::LOAD_TOURNAMENT_INFO) return;
    // Removed at the first matching reply. Left in place, a later load of the tournament would
    // start a game nobody asked for.
    server->off(net::ServerEvent::EXTENSION_RESPONSE, this, &BaseGameController::onTournamentResp);
    readTournament(e.params.getObject("tournament"));
    if (loginData.tournamentTier != appModel->tierSelected || loginData.tournamentPhase != kPhaseRunning) {
        sendStartGame(appModel->tierSelected);
    }
    // The player chose the tier of the running tournament: its window offers the game instead.
    else if (auto win = makeTournamentWindow()) {
        displayWindow(win);
    }
}

// Starts the tournament's tier without the check made in startGameRequest, which would open the
// tournament window again.
void BaseGameController::onStartGameInTournamentTier() {
    const std::int32_t tier = tournamentModel ? tournamentModel->tier : loginData.tournamentTier;
    if (!appModel->isValidTier(tier)) {
        runtime::trace("start game: the tournament has no valid tier");
        return;
    }
    appModel->tierSelected = tier;
    sendStartGame(appModel->tierSelected);
}

void BaseGameController::onGiftRequest() {
    auto player = appModel->localPlayer;
    // A tap before the countdown has run out sends nothing. The reply arrives in
    // onZoneExtensionResponse and renews the gift through setGift.
    if (player && player->giftCountdown->isComplete()) sendZone(C_CommType::GET_GIFT_REQ);
}

void BaseGameController::onQuickPlayRequest() {
    sendZone(C_CommType::QUICK_PLAY_REQ);
}

// Three cases: a free game is requested at once, a paid one after a confirmation, and without the
// fee the player is told that funds are short. It serves both the first game and a replay from an
// open overlay.
void BaseGameController::onMiniGameReq(di::Event& e) {
    auto player = appModel->localPlayer;
    if (!player) return;
    if (player->minigameCountdown->isComplete() && player->hasFreeMiniGame(e.type)) {
        if (analytics)
            analytics->logEvent("minigame", {{"action", "play"}, {"type", e.type}, {"mode", "free"}});
        // An open overlay means the request is a replay. onServerError needs to know this to close
        // the game if the server refuses.
        replayAsked_ = _overlayView != nullptr;
        sendZone(e.type);
    } else if (appModel->playerHasMinigameFee()) {
        auto win = std::make_shared<MiniGameConfirmWin>(appModel->MINIGAME_PRICE);
        win->setName("miniGameConfirmWin");
        if (!displayWindow(win)) return;
        // Copied because the event is over by the time the player answers the window.
        const std::string type = e.type;
        std::weak_ptr<MiniGameConfirmWin> weak = win;
        win->on(
            AppEvent::MINI_GAME_CONFIRM,
            [this, weak, type](di::Event&) {
                // Drops both handlers before the window fades. Otherwise the fade-out handler
                // below would run after a confirmation as well and close the mini-game that is
                // about to replay.
                if (auto w = weak.lock()) w->offAll(this);
                if (analytics)
                    analytics->logEvent("minigame", {{"action", "play"}, {"type", type}, {"mode", "paid"}});
                replayAsked_ = _overlayView != nullptr;
                sendZone(type);
            },
            this);
        // Declining a paid replay ends the open mini-game too.
        win->on(
            BaseWindow::FADEOUT_COMPLETE,
            [this, weak](di::Event&) {
                if (auto w = weak.lock()) w->offAll(this);
                // Does nothing when the window was opened from the lobby, where no overlay exists.
                hideOverlay();
            },
            this);
    } else {
        // A replay that cannot be paid ends the open game, as a declined one does: its buttons
        // are hidden already and would leave the player nothing to tap.
        if (_overlayView) hideOverlay();
        dispatch(AppEvent::INSUFFICIENT_FUNDS);
    }
}

// --- helpers ----------------------------------------------------------------------------------

void BaseGameController::sendZone(const std::string& command, const net::ServerObject& params) {
    server->send(net::ExtensionRequest{command, params, nullptr});
}

// Only asks for the game. The game view opens later, when the room join event reaches onRoomJoin.
void BaseGameController::sendStartGame(std::int32_t tier) {
    net::ServerObject p;
    p.putInt("tier", tier);
    sendZone(C_CommType::START_GAME_REQ, p);
}

void BaseGameController::dispatch(const std::string& type) {
    AppEvent e(type);
    dispatcher->dispatchEvent(e);
}

// --- navigation -------------------------------------------------------------------------------

void BaseGameController::navigateToView(const ViewClass& viewClass, bool reload) {
    // A request made during loading is dropped, not queued. Starting a second view here would
    // replace the one whose assets are still awaited.
    if (_navigationInProgress) {
        runtime::trace("navigation to " + viewClass.name() + " dropped: another one is loading");
        return;
    }
    if (!viewClass) return;
    // Asking for the view already shown does nothing, which lets gotoLobby be called freely;
    // reloadView passes the flag to force a rebuild.
    if (viewClass == _viewClass && !reload) return;
    // Stays set until completeNavigation hears from the new view.
    _navigationInProgress = true;
    if (_mainView) {
        // Moved out of the member first, so code that runs during destroy finds no main view
        // instead of a half-destroyed one.
        auto old = std::move(_mainView);
        _viewLayer->removeChildren();
        old->destroy();
    }
    if (_viewClass) {
        // Names the class being left. Its view has already been destroyed, so listeners get the
        // class and not a usable screen.
        AppEvent from(AppEvent::NAVIGATE_FROM_VIEW, _viewClass);
        dispatcher->dispatchEvent(from);
    }
    // Copied first: `viewClass` may be the member that is replaced here.
    const ViewClass next = viewClass;
    _mainView = next.make();
    _viewClass = next;
    // Before the add: a screen without atlases of its own reports at once, inside the add.
    _mainView->on(AppEvent::VIEW_ASSETS_LOADED, this, &BaseGameController::completeNavigation);
    _viewLayer->addChild(_mainView);
}

void BaseGameController::completeNavigation(di::Event& e) {
    // Accepts the report only from the current main view. One that comes from another object must
    // not build this view early.
    if (!_mainView || e.target != _mainView.get()) return;
    _mainView->off(AppEvent::VIEW_ASSETS_LOADED, this, &BaseGameController::completeNavigation);
    // Cleared before the view is built and the completion announced, so a listener of
    // NAVIGATION_COMPLETE can navigate on without being turned away.
    _navigationInProgress = false;
    _mainView->create();
    _mainView->addEvents();
    AppEvent done(AppEvent::NAVIGATION_COMPLETE, _viewClass);
    dispatcher->dispatchEvent(done);
}

void BaseGameController::reloadView() {
    navigateToView(_viewClass, true);
}

// --- overlay screens ----------------------------------------------------------------------------

void BaseGameController::addOverlayView(const ViewClass& viewClass) {
    // One overlay at a time: a request while one is open restarts the open game, even if it names
    // another class.
    if (_overlayView) {
        _overlayView->resetGame();
        return;
    }
    if (!viewClass) return;
    // Over a main view the overlay acts as a dialog: the view stops taking touches and a shade
    // darkens it. hideOverlay reverses both.
    if (_mainView) {
        _mainView->setTouchable(false);
        _shadeQuad = std::make_shared<display::Quad>(static_cast<float>(layout->relWidth(100)),
                                                     static_cast<float>(layout->relHeight(100)), 0x000000);
        _shadeQuad->setName("overlayShade");
        // Starts transparent so that the tween can bring the shade in.
        _shadeQuad->setAlpha(0);
        _overlayViewLayer->addChild(_shadeQuad);
        tween::to(_shadeQuad, kOverlayFade, {{"alpha", kOverlayShadeAlpha}});
    }
    _overlayView = viewClass.make();
    _overlayView->on(AppEvent::VIEW_ASSETS_LOADED, this, &BaseGameController::onOverlayAssetsLoaded);
    // Added after the shade, so it lies above it.
    _overlayViewLayer->addChild(_overlayView);
}

void BaseGameController::onOverlayAssetsLoaded(di::Event& e) {
    // As in completeNavigation, only the current overlay's own report counts. One that was closed
    // while loading must not be built.
    if (!_overlayView || e.target != _overlayView.get()) return;
    _overlayView->off(AppEvent::VIEW_ASSETS_LOADED, this, &BaseGameController::onOverlayAssetsLoaded);
    _overlayView->create();
    _overlayView->addEvents();
    // The rectangle is in percent of the layout. Position and scale are set after create, when the
    // view has been built.
    _overlayView->setPosition(static_cast<float>(layout->relWidth(overlayRect.x)),
                              static_cast<float>(layout->relHeight(overlayRect.y)));
    _overlayView->setScaleX(_overlayView->scaleX() * kOverlayScale);
    _overlayView->setScaleY(_overlayView->scaleY() * kOverlayScale);
    if (_overlayFrame) return;
    // The border is as thick on each side as half a percent of the height. On a layout 1000 high
    // that is 5, so the frame is 10 wider and higher than the rectangle and starts 5 to the left
    // and above.
    const double t = layout->relHeight(kOverlayFrameBorder);
    _overlayFrame = std::make_shared<display::Quad>(
        static_cast<float>(layout->relWidth(overlayRect.width) + 2 * t),
        static_cast<float>(layout->relHeight(overlayRect.height) + 2 * t), 0xFFFFFF);
    _overlayFrame->setName("overlayFrame");
    _overlayFrame->setPosition(static_cast<float>(_overlayView->x() - t),
                               static_cast<float>(_overlayView->y() - t));
    // Inserting at the overlay's own index pushes the overlay up by one, which puts the frame
    // directly behind it and in front of the shade.
    _overlayViewLayer->addChildAt(_overlayFrame, _overlayViewLayer->getChildIndex(_overlayView.get()));
    tween::from(_overlayFrame, kOverlayFade, {{"alpha", 0}});
}

void BaseGameController::hideOverlay() {
    if (!_overlayView) return;
    if (_mainView) _mainView->setTouchable(true);
    // The frame is there without a full screen too; it goes with the overlay either way.
    for (auto* quad : {&_shadeQuad, &_overlayFrame}) {
        if (!*quad) continue;
        // The fade-in may still be running, and a tween must not go on working on a quad that is
        // being taken down.
        tween::killTweensOf(quad->get());
        (*quad)->removeFromParent(true);
        quad->reset();
    }
    // The member is empty before the view is taken apart, so a call back into this controller
    // finds no overlay and a second hideOverlay returns at once.
    auto overlay = std::move(_overlayView);
    overlay->removeFromParent();
    overlay->destroy();
    overlay->dispose();
}

// --- the window stack ---------------------------------------------------------------------------

std::vector<std::shared_ptr<BaseWindow>> BaseGameController::windows() const {
    // Bottom to top, as shared pointers: the list stays usable while its windows are closed or
    // destroyed. Children that are not windows are left out.
    std::vector<std::shared_ptr<BaseWindow>> out;
    for (const auto& child : _windowLayer->children())
        if (auto w = std::dynamic_pointer_cast<BaseWindow>(child)) out.push_back(std::move(w));
    return out;
}

// Returns the window if it is in the stack, shown or waiting, and null if it was refused, so
// callers know whether to attach handlers.
std::shared_ptr<BaseWindow> BaseGameController::displayWindow(const std::shared_ptr<BaseWindow>& window) {
    if (!window) return nullptr;
    // A bare controller without application state (tests of the windows) has nothing to wait for.
    if (appModel && !appModel->assetsLoaded) return nullptr;
    // Already in the stack: it is neither created again nor given a second closing handler.
    if (window->parent() == _windowLayer.get()) return window;

    const auto& kids = _windowLayer->children();
    // Walks down from the top past open windows of higher priority and inserts above the first one
    // that is not. On a stack with priorities 0 and 5, a new 0 passes the 5 and waits at index 1,
    // hidden; a new 5 stops at once and goes on top at index 2. An empty layer gives index -1, so
    // the window goes in at 0.
    int index = static_cast<int>(kids.size()) - 1;
    bool onTop = true;
    BaseWindow* stoppedAt = nullptr;
    for (; index >= 0; --index) {
        auto* w = dynamic_cast<BaseWindow*>(kids[static_cast<std::size_t>(index)].get());
        // Equal priority does not hold the new window back, and neither does a higher window that
        // is already closing.
        if (w && w->priority > window->priority && !w->isClosing) {
            onTop = false;
            continue;
        }
        stoppedAt = w;
        break;
    }
    // A modal window on top fades out the open one directly below it. That one stays in the stack
    // and is faded in again by onWinCloseStarted.
    if (onTop && window->modal() && stoppedAt && !stoppedAt->isClosing) {
        tween::to(stoppedAt->shared_from_this(), C_Duration::WIN_FADEOUT, {{"autoAlpha", 0}});
    }
    // Set before the window joins the layer, so one that has to wait does not flash up first.
    window->setVisible(onTop);
    window->setAlpha(onTop ? 1 : 0);
    _windowLayer->addChildAt(window, index + 1);
    window->create();
    if (!onTop) {
        // Its own fade-in would show it: a window under a higher one waits, hidden.
        tween::killTweensOf(window.get());
        window->setAlpha(0);
        window->setVisible(false);
    }
    // Attached to hidden windows too: they may reach the top later and then have to uncover the
    // one below when they close.
    window->on(BaseWindow::CLOSING_STARTED, this, &BaseGameController::onWinCloseStarted);
    return window;
}

void BaseGameController::onWinCloseStarted(di::Event& e) {
    auto* window = dynamic_cast<BaseWindow*>(e.target);
    if (!window) return;
    window->off(BaseWindow::CLOSING_STARTED, this, &BaseGameController::onWinCloseStarted);
    // Marks the window for the other methods: from here on it neither holds back new windows nor
    // gets faded in again, though it is still in the layer.
    window->isClosing = true;
    const int index = _windowLayer->getChildIndex(window);
    // At index 0 there is nothing underneath, and a negative index means the window is no longer
    // in the layer.
    if (index <= 0) return;
    auto below = std::dynamic_pointer_cast<BaseWindow>(_windowLayer->getChildAt(index - 1));
    if (below && !below->isClosing) tween::to(below, C_Duration::WIN_FADEIN, {{"autoAlpha", 1}});
}

void BaseGameController::hideWindow(const std::shared_ptr<BaseWindow>& window) {
    if (!window) return;
    // The caller's reference may be to a pointer that is reset during the removal. This copy keeps
    // the window alive until dispose has run.
    auto keep = window;
    keep->off(BaseWindow::CLOSING_STARTED, this, &BaseGameController::onWinCloseStarted);
    keep->removeFromParent();
    keep->destroy();
    keep->dispose();
}

void BaseGameController::closeAllWindows() {
    // A snapshot: each close changes the stack as it goes.
    for (const auto& w : windows()) w->close();
}

void BaseGameController::onDisplayWindowEvent(di::Event& e) {
    // The event has to carry a shared pointer to BaseWindow; a null one is turned away by
    // displayWindow.
    if (const auto* win = e.dataAs<std::shared_ptr<BaseWindow>>()) {
        displayWindow(*win);
    } else {
        runtime::trace("DISPLAY_WINDOW without a window");
    }
}

void BaseGameController::releaseScreens() {
    // Screens and windows hold this controller and their running tweens hold them: destroy
    // lets go of both, which nothing else does once the app has gone.
    for (const auto& w : windows()) w->destroy();
    if (_overlayView) _overlayView->destroy();
    if (_mainView) _mainView->destroy();
    // So do the banners on the particle layer: one caught mid-slide holds itself through its tween.
    if (_particleLayer) BaseComponent::destroyComponentsIn(*_particleLayer);
    // Released only after destroy has been called on them, with the layers emptied last, so the
    // views are whole while they let go of their handlers and tweens.
    _overlayView.reset();
    _mainView.reset();
    for (const auto& layer : {_viewLayer, _overlayViewLayer, _windowLayer, _particleLayer})
        if (layer) layer->removeChildren();
}
