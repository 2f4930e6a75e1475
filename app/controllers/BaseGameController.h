// The central controller: keeps the app connected and logged in to the zone, takes the login
// reply apart, routes the server's replies (its own zone commands, then the reply registry), and
// turns the lobby's requests into server commands. Each game derives its own controller.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "controllers/BaseController.h"
#include "data/LoginData.h"
#include "net/ServerObject.h"

class AppModel;
class FBController;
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
    // The login reply's parts for models that come later (see LoginData).
    LoginData loginData;

protected:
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
    void onGiftRequest();
    void onQuickPlayRequest();
    void onMiniGameReq(di::Event& e);

    // Zone-level request; `params` may be empty.
    void sendZone(const std::string& command, const net::ServerObject& params = {});
    void sendStartGame(std::int32_t tier);
    void dispatch(const std::string& type);

    std::shared_ptr<net::GameRoom> _gameRoom;

private:
    void handleLogout();
    void takeLoginReply(const net::ServerObject& reply);
    void readTournament(const net::ServerObject& tournament);
    void readOnline(const net::ServerObject& reply);
    void onQuickPlayResp(const net::ServerObject& reply);
    void onLevelUp(const net::ServerObject& reply);
    void onServerError(const net::ServerObject& reply);

    std::unordered_map<std::string, ServerListener> serverListeners_;
    bool activeLoginReq_ = false;
    bool fbLoginRequested_ = false;
    int webGuestLoginRequests_ = 0;
    bool serverSubscribed_ = false;
    std::function<double()> random_;
};
