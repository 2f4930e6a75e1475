// The one application-state object: the zone, the tier tables, the local player, the last
// mini-game's outcome and the flags that tell how far start-up and login have come.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "models/BaseModel.h"
#include "models/ShortPlayer.h"

class TimerController;
class BaseGameModel;
namespace net {
class LoginEvent;
class ServerObject;
struct ServerUser;
}  // namespace net

class AppModel : public BaseModel {
public:
    AppModel(std::string zoneName, std::string gameUrl);
    ~AppModel() override;

    // The most recently constructed one, for code that is not injected; null when none lives.
    static AppModel* getInstance();

    void inject(di::Injector& in) override;
    // Pays the waiting rewards on "MONEY_GAINED".
    void postConstruct() override;

    std::shared_ptr<TimerController> timerController;
    // True only inside a web page; this runtime has no page bridge.
    bool web = false;
    std::shared_ptr<BaseGameModel> gameModel;
    std::string zoneName;
    // Indexed by tier id; both tables always have the same length.
    std::vector<std::int32_t> ENTRY_FEES;
    std::vector<std::int32_t> PRIZES;
    std::int32_t MINIGAME_PRICE = 0;
    bool assetsLoaded = false;
    bool serverConfigLoaded = false;
    std::shared_ptr<ShortPlayer> localPlayer;
    std::int32_t moneyReward = 0;
    std::int32_t xpReward = 0;
    bool promptShown = false;
    std::int32_t tierSelected = 0;
    std::vector<std::int32_t> scratchPrizes, scratchSymbols, scratchWinSymIndexes;
    std::vector<std::int32_t> slotSymbols, slotPrizes;
    std::vector<std::int32_t> wheelSectors, sectorRewards;
    std::int32_t finalSector = 0;
    // The product's Facebook canvas-page address.
    std::string gameUrl;
    bool campaignUpdated = false;
    bool updateNeeded = false;

    // A new local player from the login; the old one's countdowns stop ticking.
    void setLocalPlayer(const net::LoginEvent& login);
    void setLocalPlayer(const net::ServerUser& user, const net::ServerObject& reply);
    // The "GET_GIFT_REQ" reply: coins and a new countdown only when a gift came.
    void setGift(const net::ServerObject& reply);
    void addRewards();
    bool isValidTier(std::int32_t tier) const;
    bool playerHasTierFee() const;
    void subtractFees();
    void setScratchGame(const net::ServerObject& reply);
    void setSlotGame(const net::ServerObject& reply);
    void setWheelGame(const net::ServerObject& reply);
    // The tier tables and the mini-game price of the login reply. Tables of different lengths are
    // refused whole (one trace), since a tier must index both.
    void setRewards(const net::ServerObject& loginReply);
    bool playerHasMinigameFee() const;
    bool isMe(const ShortPlayer& player) const;

private:
    void setMiniGameCommon(const net::ServerObject& reply);
    void userUpdated();

    static AppModel* instance_;
};
