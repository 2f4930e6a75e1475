#include "king/controllers/KingController.h"

#include <vector>

#include "components/BaseWindow.h"
#include "components/ChatPanel.h"
#include "components/GiveUpWin.h"
#include "components/IngameMenu.h"
#include "constants/C_CommType.h"
#include "controllers/AdvertiseController.h"
#include "di/EventBus.h"
#include "di/ServiceContainer.h"
#include "events/AppEvent.h"
#include "king/components/KingResultWin.h"
#include "king/components/ScoreWin.h"
#include "king/constants/C_King.h"
#include "king/events/CardEvent.h"
#include "king/events/KingEvent.h"
#include "king/models/KingModel.h"
#include "king/views/KingView.h"
#include "minigames/ScratchGameView.h"
#include "minigames/SlotGameView.h"
#include "minigames/WheelGameView.h"
#include "models/AppModel.h"
#include "net/ServerClient.h"
#include "net/ServerEvents.h"
#include "tween/Manager.h"
#include "util/Money.h"
#include "views/KingLobby.h"

void KingController::inject(di::Injector& in) {
    BaseGameController::inject(in);
    in.inject(advertiseController, "advertise");
}

void KingController::postConstruct() {
    BaseGameController::postConstruct();
    appModel->ENTRY_FEES.assign(DEFAULT_ENTRY_FEES.begin(), DEFAULT_ENTRY_FEES.end());
    appModel->PRIZES.assign(DEFAULT_PRIZES.begin(), DEFAULT_PRIZES.end());
    _lobbyClass = ViewClass::of<KingLobby>();
    _gameViewClass = ViewClass::of<KingView>();
    // The base gets a factory, not a model, because a KingModel is built from the room it belongs
    // to.
    _gameModelClass = [](std::shared_ptr<const net::GameRoom> room) -> std::shared_ptr<BaseGameModel> {
        return std::make_shared<KingModel>(std::move(room));
    };
    dispatcher->on(AppEvent::GIVE_UP_CONFIRMED, this, &KingController::onGiveUpConfirmed);
    initMatch();
    initServer();
}

void KingController::onNavigationToGameView(di::Event& e) {
    // Another screen that completes first (the lobby after a lost connection) is not the table.
    const auto* shown = e.dataAs<ViewClass>();
    if (!shown || !(*shown == _gameViewClass)) return;
    dispatcher->off(AppEvent::NAVIGATION_COMPLETE, this, &KingController::onNavigationToGameView);
    _kingModel = std::dynamic_pointer_cast<KingModel>(appModel->gameModel);
    // Listening starts before the ready message goes out, so the reply that fills the model cannot
    // arrive unheard.
    startMatch();
    if (!_gameRoom) return;
    server->send(net::ExtensionRequest{C_CommType::PLAYER_READY_FOR_GAME, net::ServerObject{}, _gameRoom});
}

void KingController::onGiveUpConfirmed() {
    // A confirmation from a window that outlived its game: the room was left already.
    if (!_kingModel) return;
    auto room = _gameRoom;
    const bool timedOut = _kingModel && _kingModel->gaveUpOnTimeouts();
    clean();
    if (room) server->leaveRoom(*room);
    // Without a word the player would find himself in the lobby, charged, not knowing why.
    if (timedOut) showAlert(TIMED_OUT_ALERT);
}

bool KingController::tableInView() const {
    if (overlayView()) return false;
    for (const auto& w : windows())
        if (w && w->visible() && !w->isClosing) return false;
    auto* table = dynamic_cast<KingView*>(mainView().get());
    if (!table) return true;
    // The menu's options and the chat panel stand over the table as a window does.
    if (const auto& menu = table->ingameMenu(); menu && menu->optionsOpen()) return false;
    const auto& chat = table->chatPanel();
    return !(chat && chat->visible() && chat->touchable());
}

void KingController::clean() {
    stopMatch();
    closeTableWindows();
    if (_kingModel) {
        // At the match end the fee was settled already.
        if (!_kingModel->isState(C_King::MATCH_COMPLETE)) appModel->subtractFees();
        _kingModel->clean();
        auto model = std::move(_kingModel);
        if (appModel->gameModel == model) appModel->gameModel.reset();
        di::ServiceEvent remove(di::ServiceEvent::REMOVE_SERVICE, model);
        dispatcher->dispatchEvent(remove);
    }
    gotoLobby();
}

// ---- The match ---------------------------------------------------------------------------------

void KingController::initMatch() {
    dispatcher->on(AppEvent::GIVE_UP_REQUESTED, this, &KingController::onGiveUpGame);
}

void KingController::startMatch() {
    if (!matchListening_) {
        server->on(net::ServerEvent::EXTENSION_RESPONSE, this, &KingController::onRoomReply);
        server->on(net::ServerEvent::CONNECTION_LOST, this, &KingController::onMatchConnectionLost);
        server->on(net::ServerEvent::ROOM_LEFT, this, &KingController::onRoomLeft);
        matchListening_ = true;
    }
    // Subscribing again in a later room changes nothing: the bus keeps one entry per handler.
    dispatcher->on(CardEvent::PLAY_CARD_REQ, this, &KingController::onPlayCardReq);
    dispatcher->on(KingEvent::TRUMP_SELECTED, this, &KingController::onTrumpSelected);
    dispatcher->on(KingEvent::NEGATIVE_CONTRACT_SELECTED, this, &KingController::onContractSelected);
    if (_kingModel) {
        _kingModel->on(KingEvent::MODEL_UPDATE, this, &KingController::onMatchModelUpdate);
        _kingModel->setTableInView([this] { return tableInView(); });
    }
}

void KingController::stopMatch() {
    if (matchListening_) {
        server->off(net::ServerEvent::EXTENSION_RESPONSE, this, &KingController::onRoomReply);
        server->off(net::ServerEvent::CONNECTION_LOST, this, &KingController::onMatchConnectionLost);
        server->off(net::ServerEvent::ROOM_LEFT, this, &KingController::onRoomLeft);
        matchListening_ = false;
    }
    if (_kingModel) _kingModel->off(KingEvent::MODEL_UPDATE, this, &KingController::onMatchModelUpdate);
    tween::killDelayedCallsTo({this, "endWindows"});
    tween::killDelayedCallsTo({this, "scoreWindow"});
}

void KingController::closeTableWindows() {
    // They speak of a game that is gone: none of them may come back over the lobby.
    std::vector<std::shared_ptr<BaseWindow>> open;
    if (_scoreWin) open.push_back(_scoreWin);
    if (_resultWin) open.push_back(_resultWin);
    if (auto giveUp = giveUpWin_.lock()) open.push_back(giveUp);
    for (const auto& w : open)
        if (!w->closeStarted()) w->close();
}

void KingController::sendRoom(const std::string& command, const net::ServerObject& params) {
    if (!_gameRoom) return;
    server->send(net::ExtensionRequest{command, params, _gameRoom});
}

void KingController::onRoomReply(net::ExtensionResponseEvent& e) {
    if (!_kingModel) return;
    // Drops a late reply from another room. A reply that names no room is accepted.
    if (e.roomId && _gameRoom && *e.roomId != _gameRoom->id) return;
    if (e.cmd == C_CommType::INIT_GAME) {
        _kingModel->fromServerObject(e.params);
        if (!_kingModel) return;  // its first turn ran out and gave the match up
        // Sent only after the model is filled, so listeners can read the whole state.
        KingEvent init(KingEvent::MODEL_INIT);
        dispatcher->dispatchEvent(init);
    } else if (e.cmd == C_CommType::MODEL_UPDATED) {
        _kingModel->updateFrom(e.params);
    } else if (e.cmd == C_CommType::PLAY_CARD_ERROR) {
        KingEvent refused(KingEvent::PLAY_CARD_ERROR);
        dispatcher->dispatchEvent(refused);
    }
}

void KingController::onMatchModelUpdate(di::Event&) {
    if (!_kingModel) return;
    if (_kingModel->matchJustComplete) {
        appModel->subtractFees();
        const KingPlayerModel* me = _kingModel->me();
        if (me && appModel->localPlayer) {
            auto& player = *appModel->localPlayer;
            player.money = Money::add(player.money, me->moneyReward);
            player.experience = Money::add(player.experience, me->xpReward);
        }
        if (advertiseController) advertiseController->showEndGameAd(1);
        // The results go under the score sheet: the sheet shows first, the results when it closes.
        tween::delayedCall(END_WINDOW_DELAY,
                           [this] {
                               showResultsWindow();
                               showScoreWindow();
                           },
                           {this, "endWindows"});
    } else if (_kingModel->gameJustComplete) {
        if (advertiseController) advertiseController->showEndGameAd(GAME_END_AD_CHANCE);
        tween::delayedCall(END_WINDOW_DELAY, [this] { showScoreWindow(); }, {this, "scoreWindow"});
    }
    // The player's own choice or card must not be made by the bot behind the sheet: it closes as
    // its OK does. The results at the match end keep their own two ways out.
    if (_scoreWin && !_scoreWin->closeStarted() && _kingModel->localTurn()) _scoreWin->close();
}

void KingController::showScoreWindow() {
    if (_scoreWin) return;
    auto win = std::make_shared<ScoreWin>();
    win->setName("scoreWin");
    // A window that could not be shown is not remembered, so a later call can try again.
    if (!displayWindow(win)) return;
    _scoreWin = win;
    // The handler is stored in the window itself; a strong pointer here would make the window own
    // itself and never be freed.
    std::weak_ptr<ScoreWin> weak = win;
    win->on(
        BaseWindow::FADEOUT_COMPLETE,
        [this, weak](di::Event& e) {
            // Ignores an event of this type whose target is not the window itself.
            if (e.target != static_cast<di::EventDispatcher*>(weak.lock().get())) return;
            if (_scoreWin == weak.lock()) _scoreWin.reset();
        },
        this);
}

void KingController::showResultsWindow() {
    if (_resultWin) return;
    auto win = std::make_shared<KingResultWin>();
    win->setName("resultWin");
    if (!displayWindow(win)) return;
    _resultWin = win;
    std::weak_ptr<KingResultWin> weak = win;
    win->on(
        BaseWindow::FADEOUT_COMPLETE,
        [this, weak](di::Event& e) {
            if (e.target != static_cast<di::EventDispatcher*>(weak.lock().get())) return;
            if (_resultWin == weak.lock()) onResultWinClosed();
        },
        this);
}

void KingController::onResultWinClosed() {
    // Emptying the member first lets the results of a rematch open a new window.
    auto win = std::move(_resultWin);
    // A window closed by a lost connection finds the game cleaned up already.
    if (!win || !_kingModel) return;
    // A rematch keeps the room and the model; otherwise both are given up, with the room copied
    // before clean().
    if (win->rematch) {
        sendRoom(C_CommType::KING_REMATCH);
        return;
    }
    auto room = _gameRoom;
    clean();
    if (room) server->leaveRoom(*room);
}

void KingController::onTrumpSelected(di::Event& e) {
    const auto* suit = e.dataAs<std::string>();
    if (!suit) return;
    net::ServerObject params;
    // Contract 0 is trump and is the one sent with a suit, for example contract 0 and trump
    // "HEART".
    params.putInt("contract", 0).putUtfString("trump", *suit);
    sendRoom(C_CommType::SELECT_CONTRACT, params);
}

void KingController::onContractSelected(di::Event& e) {
    const auto* contract = e.dataAs<std::int32_t>();
    if (!contract) return;
    net::ServerObject params;
    // A negative contract travels as its id alone: NO_QUEENS is sent as 4, without a trump entry.
    params.putInt("contract", *contract);
    sendRoom(C_CommType::SELECT_CONTRACT, params);
}

void KingController::onPlayCardReq(di::Event& e) {
    auto* request = dynamic_cast<CardEvent*>(&e);
    if (!request || !request->card) return;
    net::ServerObject params;
    // Only the card's id is sent and the model is left as it is; a refusal comes back as
    // PLAY_CARD_ERROR.
    params.putInt("objId", request->card->objId);
    sendRoom(C_CommType::PLAY_CARD, params);
}

void KingController::onGiveUpGame() {
    if (!_kingModel) return;
    const std::int32_t fee = appModel->isValidTier(appModel->tierSelected)
                                 ? appModel->ENTRY_FEES[static_cast<std::size_t>(appModel->tierSelected)]
                                 : 0;
    auto win = std::make_shared<GiveUpWin>(fee);
    win->setName("giveUpWin");
    if (displayWindow(win)) giveUpWin_ = win;
}

void KingController::onRoomLeft(net::RoomLeftEvent& e) {
    // The server took the player out itself (a rematch he cannot pay for): the table is gone as
    // if he had left it, but there is no room left to leave. Its own leave finds no model here.
    if (!_kingModel || !_gameRoom || e.roomId != _gameRoom->id) return;
    clean();
}

void KingController::onMatchConnectionLost() {
    // The server settles a match left this way, and the next login brings its figures: the
    // game is cleaned up here without the fee. The base has shown the lobby already.
    if (!_kingModel) return;
    stopMatch();
    _kingModel->clean();
    // With _kingModel empty, a results window that closes afterwards returns early and neither
    // cleans up again nor leaves the room.
    auto model = std::move(_kingModel);
    if (appModel->gameModel == model) appModel->gameModel.reset();
    di::ServiceEvent remove(di::ServiceEvent::REMOVE_SERVICE, model);
    dispatcher->dispatchEvent(remove);
}

// An unknown command gives an empty ViewClass.
ViewClass KingController::miniGameViewClass(const std::string& replyCommand) const {
    if (replyCommand == C_CommType::SCRATCH_GAME_RESP) return ViewClass::of<ScratchGameView>();
    if (replyCommand == C_CommType::SLOT_GAME_RESP) return ViewClass::of<SlotGameView>();
    if (replyCommand == C_CommType::WHEEL_GAME_RESP) return ViewClass::of<WheelGameView>();
    return {};
}
