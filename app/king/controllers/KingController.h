// The King game's central controller: the King lobby, table screen and game model for the base,
// the default stake tiers, and the client side of entering and leaving a King room.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "controllers/BaseGameController.h"

class KingModel;
class ScoreWin;
class KingResultWin;
class AdvertiseController;
class BaseWindow;
namespace net {
class RoomLeftEvent;
}

class KingController : public BaseGameController {
public:
    // The stake tiers until the first login reply replaces them.
    static constexpr std::array<std::int32_t, 12> DEFAULT_ENTRY_FEES = {
        25, 50, 75, 100, 250, 500, 1000, 2500, 5000, 10000, 25000, 50000};
    static constexpr std::array<std::int32_t, 12> DEFAULT_PRIZES = {
        100, 200, 300, 400, 1000, 2000, 4000, 10000, 20000, 40000, 100000, 200000};

    // The base's layers and subscriptions, the default tiers, the King classes, the give-up
    // subscription, then the connection.
    void inject(di::Injector& in) override;
    void postConstruct() override;

    std::shared_ptr<AdvertiseController> advertiseController;

    const std::shared_ptr<KingModel>& kingModel() const { return _kingModel; }
    // Whether the player sees the table: no window, overlay screen, open menu options or chat
    // panel over it.
    bool tableInView() const;

protected:
    // The mini-game screen each reply opens.
    ViewClass miniGameViewClass(const std::string& replyCommand) const override;

    // The table is shown: the server is told that the player is ready.
    void onNavigationToGameView(di::Event& e) override;

    // Leaves the game: a match left before its end costs the entry fee; the model stops and is
    // removed as a service; then the lobby.
    void clean();
    void onGiveUpConfirmed();

    std::shared_ptr<KingModel> _kingModel;

    // ---- The match in the joined room: the room's replies into the model, the player's and the
    // bot's choices out, the settlement once per match, the score sheet and results 3 s after a
    // game or the match, rematch and giving up.
public:
    static constexpr double END_WINDOW_DELAY = 3;
    static constexpr double GAME_END_AD_CHANCE = 0.25;
    // Shown in the lobby after the third expired turn has given the match up.
    static constexpr const char* TIMED_OUT_ALERT = "T_TimedOutGaveUp";

    const std::shared_ptr<ScoreWin>& scoreWin() const { return _scoreWin; }
    const std::shared_ptr<KingResultWin>& resultWin() const { return _resultWin; }
    bool matchListening() const { return matchListening_; }

protected:
    // From post-construct: the give-up request, for the life of the app.
    void initMatch();
    // Entering a room: the room's replies and the choices are listened to.
    void startMatch();
    // From the clean-up: the room's replies are no longer read, pending windows are cancelled.
    void stopMatch();
    void showScoreWindow();
    void showResultsWindow();
    // The score sheet, the results and the give-up window close with their table.
    void closeTableWindows();

private:
    void onRoomReply(net::ExtensionResponseEvent& e);
    void onMatchModelUpdate(di::Event& e);
    void onTrumpSelected(di::Event& e);
    void onContractSelected(di::Event& e);
    void onPlayCardReq(di::Event& e);
    void onGiveUpGame();
    void onResultWinClosed();
    void onMatchConnectionLost();
    void onRoomLeft(net::RoomLeftEvent& e);
    void sendRoom(const std::string& command, const net::ServerObject& params = {});

    std::shared_ptr<ScoreWin> _scoreWin;
    std::shared_ptr<KingResultWin> _resultWin;
    std::weak_ptr<BaseWindow> giveUpWin_;
    bool matchListening_ = false;
    // ---- end of the match
};
