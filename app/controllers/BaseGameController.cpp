#include "controllers/BaseGameController.h"

#include <iterator>
#include <random>

#include "constants/C_CommType.h"
#include "controllers/AnalyticsController.h"
#include "controllers/FBController.h"
#include "controllers/LocalDataController.h"
#include "di/ServiceContainer.h"
#include "events/AppEvent.h"
#include "events/PurchaseEvent.h"
#include "models/AppModel.h"
#include "net/ServerClient.h"
#include "net/ServerEvents.h"
#include "runtime/Log.h"
#include "runtime/Version.h"
#include "util/Money.h"

namespace {

constexpr const char* kDeviceIdKey = "deviceId";
// Ids the server makes are 32 hex digits; anything far longer is not one of ours.
constexpr std::size_t kMaxDeviceIdLength = 256;
constexpr double kInviteDialogChance = 0.2;
constexpr int kMaxWebGuestLoginRequests = 4;
constexpr std::int32_t kPhaseRunning = 1;

std::function<double()> defaultRandom() {
    auto engine = std::make_shared<std::mt19937_64>(std::random_device{}());
    return [engine] { return std::uniform_real_distribution<double>(0.0, 1.0)(*engine); };
}

}  // namespace

BaseGameController::BaseGameController() : random_(defaultRandom()) {}

BaseGameController::~BaseGameController() {
    if (server) server->offAll(this);
    if (dispatcher) dispatcher->offAll(this);
}

void BaseGameController::inject(di::Injector& in) {
    BaseController::inject(in);
    in.inject(server);
    in.inject(appModel);
    in.inject(fbController, "fbController");
}

void BaseGameController::postConstruct() {
    dispatcher->on(AppEvent::ASSETS_LOADED, this, &BaseGameController::onAssetsLoaded);
    dispatcher->on(AppEvent::START_GAME_REQ, this, &BaseGameController::startGameRequest);
    dispatcher->on(AppEvent::START_GAME_IN_TOURNAMENT_TIER, this,
                   &BaseGameController::onStartGameInTournamentTier);
    dispatcher->on(AppEvent::QUICK_PLAY_REQ, this, &BaseGameController::onQuickPlayRequest);
    dispatcher->on(AppEvent::GIFT_REQ, this, &BaseGameController::onGiftRequest);
    dispatcher->on(AppEvent::SCRATCH_GAME_REQ, this, &BaseGameController::onMiniGameReq);
    dispatcher->on(AppEvent::SLOT_GAME_REQ, this, &BaseGameController::onMiniGameReq);
    dispatcher->on(AppEvent::WHEEL_GAME_REQ, this, &BaseGameController::onMiniGameReq);
}

void BaseGameController::initServer() {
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
    server->loadConfig(SERVER_CONFIG_URL);
}

// --- reply registry ---------------------------------------------------------------------------

void BaseGameController::listenOnceFor(const std::string& command, ServerCallback callback) {
    serverListeners_[command] = ServerListener{std::move(callback), true};
}

void BaseGameController::addServerListener(const std::string& command, ServerCallback callback) {
    serverListeners_[command] = ServerListener{std::move(callback), false};
}

void BaseGameController::removeServerListener(const std::string& command) {
    serverListeners_.erase(command);
}

const BaseGameController::ServerListener* BaseGameController::serverListener(
    const std::string& command) const {
    auto it = serverListeners_.find(command);
    return it == serverListeners_.end() ? nullptr : &it->second;
}

// --- connection and login ---------------------------------------------------------------------

void BaseGameController::onAssetsLoaded() {
    appModel->assetsLoaded = true;
}

void BaseGameController::onConfigLoadSuccess(net::ConfigEvent& e) {
    appModel->serverConfigLoaded = true;
    runtime::trace("game server " + e.config.ip + ":" + std::to_string(e.config.port));
}

void BaseGameController::onConfigLoadFailure(net::ConfigEvent& e) {
    // Nothing to show yet: the no-connection offer follows once the assets are loaded.
    runtime::trace("game server configuration not loaded: " + e.message);
}

void BaseGameController::onConnectionStatus(net::ConnectionEvent& e) {
    // A request from before this connection can never be answered on it.
    activeLoginReq_ = false;
    if (!e.success) {
        runtime::trace("connection to the game server failed: " + e.errorMessage);
        return;
    }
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
}

void BaseGameController::login() {
    if (activeLoginReq_) return;
    net::ServerObject params;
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
}

void BaseGameController::onLogout(net::LogoutEvent&) {
    handleLogout();
}

void BaseGameController::handleLogout() {
    activeLoginReq_ = false;
    if (!fbLoginRequested_) return;
    fbLoginRequested_ = false;
    login();
}

void BaseGameController::facebookLogin() {
    fbLoginRequested_ = true;
    if (!server->currentZone().empty() && server->currentZone() == appModel->zoneName) {
        server->logout();
    } else {
        handleLogout();
    }
}

void BaseGameController::onAdminMessage(net::AdminMessageEvent&) {
    // The alert shows a fixed text; the message itself is not shown.
    runtime::trace("administrator message received");
}

void BaseGameController::onLogin(net::LoginEvent& e) {
    activeLoginReq_ = false;
    const net::ServerObject& reply = e.data;

    if (const std::string* id = reply.tryGetUtfString("deviceId"); id && !id->empty()) {
        if (id->size() <= kMaxDeviceIdLength) {
            localData->saveValue(kDeviceIdKey, *id);
        } else {
            runtime::trace("login reply: device id too long; not stored");
        }
    }
    takeLoginReply(reply);
    appModel->setLocalPlayer(e.user, reply);
    appModel->setRewards(reply);
    appModel->updateNeeded = reply.getBool("clientUpdateNeeded");
    readTournament(reply.getObject("tournament"));

    loginData.ownedItems.clear();
    if (const net::ServerArray* items = reply.tryGetArray("items")) loginData.ownedItems = items->strings();
    loginData.campaigns.clear();
    for (const net::ServerObject& c : reply.getArray("campaignData").objects()) {
        loginData.campaigns.push_back({c.getInt("bonusCoinsPercent"), c.getInt("packId")});
    }
    if (const net::ServerArray* friends = reply.tryGetArray("fbFriends"))
        loginData.friends = friends->objects();

    if (loginData.friends && !loginData.friends->empty() && random_() < kInviteDialogChance) {
        dispatch(AppEvent::SHOW_INVITE_DIALOG);
    }
    dispatch(AppEvent::USER_UPDATED);
    dispatch(AppEvent::LOG_IN);

    if (appModel->web && appModel->localPlayer) {
        if (!appModel->localPlayer->isGuest) {
            webGuestLoginRequests_ = 0;
        } else if (webGuestLoginRequests_ < kMaxWebGuestLoginRequests) {
            ++webGuestLoginRequests_;
            dispatch(AppEvent::FB_LOGIN_REQ);
        }
    }
    readOnline(reply);
}

// Steps 2 and 3 of the reply: mail count and gift prices, before the player record exists.
void BaseGameController::takeLoginReply(const net::ServerObject& reply) {
    loginData.newMessages = reply.tryGetInt("newMessages");
    dispatch(AppEvent::NEW_MESSAGES);
    if (const net::ServerArray* gifts = reply.tryGetArray("giftModel")) {
        std::vector<LoginData::GiftPrice> prices;
        for (const net::ServerObject& g : gifts->objects())
            prices.push_back({g.getInt("id"), g.getInt("price")});
        loginData.giftPrices = std::move(prices);
    }
}

void BaseGameController::readTournament(const net::ServerObject& tournament) {
    loginData.tournament = tournament;
    loginData.tournamentTier = tournament.tryGetInt("tier").value_or(-1);
    loginData.tournamentPhase = tournament.tryGetInt("phase").value_or(-1);
}

void BaseGameController::readOnline(const net::ServerObject& reply) {
    const net::ServerArray entries = reply.getArray("online");
    std::vector<LoginData::OnlineCount> counts(entries.size());
    for (const net::ServerObject& o : entries.objects()) {
        std::int32_t room = o.getInt("roomId");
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
    if (cmd == C_CommType::ERROR) return onServerError(p);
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
    // The mini-game screens that play these outcomes open over the lobby once they exist.
    if (cmd == C_CommType::SCRATCH_GAME_RESP) return appModel->setScratchGame(p);
    if (cmd == C_CommType::SLOT_GAME_RESP) return appModel->setSlotGame(p);
    if (cmd == C_CommType::WHEEL_GAME_RESP) return appModel->setWheelGame(p);
    if (cmd == C_CommType::LEVEL_UP) return onLevelUp(p);
    if (cmd == C_CommType::QUICK_PLAY_REQ) return onQuickPlayResp(p);

    auto it = serverListeners_.find(cmd);
    if (it == serverListeners_.end()) return;
    // A copy: the callback may replace or remove its own entry.
    ServerCallback callback = it->second.callback;
    if (it->second.executeOnce) serverListeners_.erase(it);
    if (callback) callback(p);
}

void BaseGameController::onServerError(const net::ServerObject& reply) {
    const std::string& text = reply.getUtfString("error");
    if (analytics) analytics->logError("extensionError", text);
    runtime::trace("server error: " + text);
}

void BaseGameController::onLevelUp(const net::ServerObject& reply) {
    auto player = appModel->localPlayer;
    if (!player) return;
    player->setLevelData(reply);
    player->money = Money::add(player->money, player->levelUpReward);
    if (analytics) analytics->logEvent("general", {{"action", "levelUp"}});
}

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
    if (withPlayers != -1 && tier != withPlayers) {
        runtime::trace("quick play: tier " + std::to_string(withPlayers) + " ignored");
    }
    if (tier < 0) {
        if (maxTier != -1) runtime::trace("quick play: maximum tier " + std::to_string(maxTier) + " ignored");
        PurchaseEvent e(PurchaseEvent::SHOW_PURCHASE_WINDOW);
        dispatcher->dispatchEvent(e);
        return;
    }
    appModel->tierSelected = tier;
    sendStartGame(tier);
}

void BaseGameController::onRoomJoin(net::RoomJoinEvent& e) {
    // The game model and the table's screen are made by the game's controller once they exist.
    _gameRoom = e.room;
}

// --- lobby requests ---------------------------------------------------------------------------

void BaseGameController::startGameRequest(di::Event& e) {
    const int* tier = e.dataAs<int>();
    if (!tier || !appModel->isValidTier(*tier)) {
        runtime::trace("start game: no such tier");
        return;
    }
    appModel->tierSelected = *tier;
    server->on(net::ServerEvent::EXTENSION_RESPONSE, this, &BaseGameController::onTournamentResp);
    sendZone(C_CommType::LOAD_TOURNAMENT_INFO, net::ServerObject{});
}

void BaseGameController::onTournamentResp(net::ExtensionResponseEvent& e) {
    if (e.cmd != C_CommType::LOAD_TOURNAMENT_INFO) return;
    server->off(net::ServerEvent::EXTENSION_RESPONSE, this, &BaseGameController::onTournamentResp);
    readTournament(e.params.getObject("tournament"));
    if (loginData.tournamentTier != appModel->tierSelected || loginData.tournamentPhase != kPhaseRunning) {
        sendStartGame(appModel->tierSelected);
    }
    // Otherwise the tournament window opens instead (with the tournament's own screens).
}

void BaseGameController::onStartGameInTournamentTier() {
    if (!appModel->isValidTier(loginData.tournamentTier)) {
        runtime::trace("start game: the tournament has no valid tier");
        return;
    }
    appModel->tierSelected = loginData.tournamentTier;
    sendStartGame(appModel->tierSelected);
}

void BaseGameController::onGiftRequest() {
    auto player = appModel->localPlayer;
    if (player && player->giftCountdown->isComplete()) sendZone(C_CommType::GET_GIFT_REQ);
}

void BaseGameController::onQuickPlayRequest() {
    sendZone(C_CommType::QUICK_PLAY_REQ);
}

void BaseGameController::onMiniGameReq(di::Event& e) {
    auto player = appModel->localPlayer;
    if (!player) return;
    if (player->minigameCountdown->isComplete() && player->hasFreeMiniGame(e.type)) {
        if (analytics)
            analytics->logEvent("minigame", {{"action", "play"}, {"type", e.type}, {"mode", "free"}});
        sendZone(e.type);
    } else if (appModel->playerHasMinigameFee()) {
        // A paid play needs the player's confirmation; its window is part of the mini-game screens.
        runtime::trace("paid mini-game: waiting for the confirmation window");
    } else {
        dispatch(AppEvent::INSUFFICIENT_FUNDS);
    }
}

// --- helpers ----------------------------------------------------------------------------------

void BaseGameController::sendZone(const std::string& command, const net::ServerObject& params) {
    server->send(net::ExtensionRequest{command, params, nullptr});
}

void BaseGameController::sendStartGame(std::int32_t tier) {
    net::ServerObject p;
    p.putInt("tier", tier);
    sendZone(C_CommType::START_GAME_REQ, p);
}

void BaseGameController::dispatch(const std::string& type) {
    AppEvent e(type);
    dispatcher->dispatchEvent(e);
}
