// The central controller: keeps the app connected and logged in to the zone, takes the login
// reply apart, routes the server's replies (its own zone commands, then the reply registry), and
// turns the lobby's requests into server commands. Each game derives its own controller.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "controllers/BaseController.h"
#include "data/LoginData.h"
#include "display/Geom.h"
#include "net/ServerObject.h"
#include "views/ViewClass.h"

class AppModel;
class FBController;
class BaseWindow;
class BaseView;
class BaseGameModel;
class OnlineModel;
class TournamentModel;
class AlertWindow;
namespace display {
class Sprite;
class Quad;
}  // namespace display
namespace net {
class ServerClient;
struct GameRoom;
class ConfigEvent;
class ConnectionEvent;
class ConnectionLostEvent;
class LoginEvent;
class LoginErrorEvent;
class LogoutEvent;
class RoomJoinEvent;
class ExtensionResponseEvent;
class AdminMessageEvent;
}  // namespace net
namespace di {
class Event;
}

class BaseGameController : public BaseController {
public:
    using ServerCallback = std::function<void(const net::ServerObject&)>;
    struct ServerListener {
        ServerCallback callback;
        bool executeOnce = false;
    };

    static constexpr const char* SERVER_CONFIG_URL = "server-config.xml?v=2";
    // maxTier of a quick-play reply -> the tier started.
    static constexpr std::int32_t QUICK_PLAY_TIERS[12] = {0, 1, 1, 2, 2, 3, 3, 3, 3, 3, 3, 3};

    BaseGameController();
    ~BaseGameController() override;

    void inject(di::Injector& in) override;
    // Subscribes to the lobby's requests on the bus.
    void postConstruct() override;

    // Subscribes to the ServerClient's events and loads its configuration, after which it
    // connects by itself. Once per run, at the end of the game controller's post-construct.
    void initServer();

    // The reply registry: one entry per command, the newest registration wins. A one-shot entry
    // is gone before its callback runs, so the callback may register the next one.
    void listenOnceFor(const std::string& command, ServerCallback callback);
    void addServerListener(const std::string& command, ServerCallback callback);
    void removeServerListener(const std::string& command);
    const ServerListener* serverListener(const std::string& command) const;

    // The zone login with the Facebook token, the stored device id and the app's version. Sends
    // nothing while a login is pending.
    void login();
    bool loginPending() const { return activeLoginReq_; }
    // Logs in again with the current Facebook state (after a Facebook login or logout).
    void facebookLogin();

    std::shared_ptr<const net::GameRoom> gameRoom() const { return _gameRoom; }
    // Draws the uniform number in [0, 1) that decides the invite dialog after a login (tests fix it).
    void setRandom(std::function<double()> random) { random_ = std::move(random); }

    std::shared_ptr<net::ServerClient> server;
    std::shared_ptr<AppModel> appModel;
    std::shared_ptr<FBController> fbController;
    // The shop's part of the login reply (set by the purchase controller); runs after the
    // tournament and before the friends.
    std::function<void(const LoginData&)> applyShopLogin;
    // The gift prices and the friends of the login reply, for the models that keep them.
    std::function<void(const net::ServerObject&)> applyGiftPrices;
    std::function<void(const net::ServerObject&)> applyFriends;
    std::shared_ptr<OnlineModel> onlineModel;
    // The tournament's state; the login reply and the start-game check go through it.
    std::shared_ptr<TournamentModel> tournamentModel;
    // The display root: the layers go on it, and its touches are switched off while the app waits
    // for a reconnection or an update.
    std::shared_ptr<display::Sprite> displayRoot;
    // The login reply's parts for models that come later (see LoginData).
    LoginData loginData;

    // --- What the player sees: one full screen, at most one overlay screen over it, the windows
    // stacked by priority above both, and a top layer for particles, banners and tooltips.
    static constexpr double CONNECTION_LOST_ALERT_DELAY = 0.2;
    static constexpr double FB_PROMPT_DELAY = 0.2;
    static constexpr int NO_CONNECTION_PRIORITY = 5;
    static constexpr const char* UPDATE_REQUIRED_TEXT = "Game update required";

    const std::shared_ptr<display::Sprite>& getViewLayer() const { return _viewLayer; }
    const std::shared_ptr<display::Sprite>& getOverlayViewLayer() const { return _overlayViewLayer; }
    const std::shared_ptr<display::Sprite>& getWindowsLayer() const { return _windowLayer; }
    // The top layer, above every window (coin flights, tooltips, banners).
    const std::shared_ptr<display::Sprite>& getParticleLayer() const { return _particleLayer; }

    // Puts the window into the stack by its priority, builds it and returns it. Before the assets
    // are loaded nothing is shown and null is returned.
    std::shared_ptr<BaseWindow> displayWindow(const std::shared_ptr<BaseWindow>& window);
    // Takes the window off the stack, destroys it and releases it (the end of its fade-out).
    void hideWindow(const std::shared_ptr<BaseWindow>& window);
    // Asks every window of the stack, as it stands now, to close.
    void closeAllWindows();
    // The app's end: destroys the screens, the windows and the particle layer's components, which
    // hold this controller or themselves through their running tweens.
    void releaseScreens();
    // The windows of the stack, bottom first.
    std::vector<std::shared_ptr<BaseWindow>> windows() const;

    // Builds the current full screen anew (after a change of language).
    void reloadView();
    const ViewClass& viewClass() const { return _viewClass; }
    const ViewClass& lobbyClass() const { return _lobbyClass; }
    const ViewClass& gameViewClass() const { return _gameViewClass; }
    bool isInLobby() const { return _lobbyClass && _viewClass == _lobbyClass; }
    const std::shared_ptr<BaseView>& mainView() const { return _mainView; }
    const std::shared_ptr<BaseView>& overlayView() const { return _overlayView; }
    bool navigationInProgress() const { return _navigationInProgress; }
    // The overlay's place in percent of the screen.
    static constexpr display::Rectangle overlayRect{15, 15, 70, 70};
    // --- end of what the player sees

protected:
    // The game's classes: lobby, table screen and the model of a joined room.
    using GameModelFactory =
        std::function<std::shared_ptr<BaseGameModel>(std::shared_ptr<const net::GameRoom>)>;

    void navigateToView(const ViewClass& viewClass, bool reloadView = false);
    void addOverlayView(const ViewClass& viewClass);
    void hideOverlay();
    // Shows the lobby, runs the update check and, 0.2 s later, the Facebook reward and prompt.
    void gotoLobby();
    void checkConnection();
    void checkIfGameUpdateNeeded();
    void showFBPromptAndReward();
    // The Facebook link reward window, once for the reward the last login reported.
    void showFBLinkReward();
    // The room join: the game model is built and registered, then the table's screen is shown.
    void prepareModel();
    void gotoGameView();
    virtual void onNavigationToGameView(di::Event& e);
    void setRootTouchable(bool touchable);
    // A ready-made alert; null before the assets are loaded.
    std::shared_ptr<AlertWindow> showAlert(const std::string& text, bool localizeText = true,
                                           const std::string& butText = "T_OK", int priority = 0,
                                           int numRows = 1);

    // The level-up window.
    virtual std::shared_ptr<BaseWindow> makeLevelUpWindow();
    // Screens and windows of other features; none until those exist (then nothing is shown).
    virtual ViewClass miniGameViewClass(const std::string& /*replyCommand*/) const { return {}; }
    virtual std::shared_ptr<BaseWindow> makeTournamentWindow();
    virtual std::shared_ptr<BaseWindow> makeFBLinkRewardWindow(std::int32_t amount);
    virtual std::shared_ptr<BaseWindow> makeFBPromptWindow();

    void onAssetsLoaded();
    void onConfigLoadSuccess(net::ConfigEvent& e);
    void onConfigLoadFailure(net::ConfigEvent& e);
    void onConnectionStatus(net::ConnectionEvent& e);
    void onConnectionLost(net::ConnectionLostEvent& e);
    virtual void onLogin(net::LoginEvent& e);
    void onLoginError(net::LoginErrorEvent& e);
    void onLogout(net::LogoutEvent& e);
    void onAdminMessage(net::AdminMessageEvent& e);
    virtual void onRoomJoin(net::RoomJoinEvent& e);
    virtual void onZoneExtensionResponse(net::ExtensionResponseEvent& e);

    virtual void startGameRequest(di::Event& e);
    virtual void onStartGameInTournamentTier();
    virtual void onTournamentResp(net::ExtensionResponseEvent& e);
    // After the tournament was reloaded for a start: its window, or the game on the chosen tier.
    void startGameAfterTournamentCheck();
    // Callbacks left with longer-lived services see through it whether the controller is gone.
    std::shared_ptr<int> lifeToken_ = std::make_shared<int>(0);
    void onGiftRequest();
    void onQuickPlayRequest();
    void onMiniGameReq(di::Event& e);

    // Zone-level request; `params` may be empty.
    void sendZone(const std::string& command, const net::ServerObject& params = {});
    void sendStartGame(std::int32_t tier);
    void dispatch(const std::string& type);

    std::shared_ptr<net::GameRoom> _gameRoom;

    std::shared_ptr<display::Sprite> _viewLayer, _overlayViewLayer, _windowLayer, _particleLayer;
    bool replayAsked_ = false;  // a mini-game asked for again from its open screen, not yet answered
    std::shared_ptr<BaseView> _mainView;
    ViewClass _viewClass;
    ViewClass _lobbyClass, _gameViewClass;
    GameModelFactory _gameModelClass;
    bool _navigationInProgress = false;
    std::shared_ptr<BaseView> _overlayView;
    std::shared_ptr<display::Quad> _shadeQuad, _overlayFrame;

private:
    void completeNavigation(di::Event& e);
    void onOverlayAssetsLoaded(di::Event& e);
    void onWinCloseStarted(di::Event& e);
    void onDisplayWindowEvent(di::Event& e);
    void showConnectionLostAlert();
    void showLoginError(const std::string& message);
    void onMiniGameResp(const std::string& cmd, const net::ServerObject& reply);
    void applyServerOverride();

    void handleLogout();
    void takeLoginReply(const net::ServerObject& reply);
    void readTournament(const net::ServerObject& tournament);
    void readOnline(const net::ServerObject& reply);
    void onQuickPlayResp(const net::ServerObject& reply);
    void onLevelUp(const net::ServerObject& reply);
    void onServerError(const net::ServerObject& reply);

    std::unordered_map<std::string, ServerListener> serverListeners_;
    bool activeLoginReq_ = false;
    // A login refused before the assets were loaded, shown once they are.
    std::optional<std::string> pendingLoginError_;
    bool fbLoginRequested_ = false;
    int webGuestLoginRequests_ = 0;
    bool serverSubscribed_ = false;
    std::function<double()> random_;
    std::weak_ptr<BaseWindow> updateAlert_;
};
