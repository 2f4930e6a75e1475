/*
 * Takes over the result of a finished game. The local player counts as the winner when the names
 * match exactly; the rewards are then only stored in AppModel, and addRewards() pays them on
 * MONEY_GAINED.
 */
#include "models/BaseGameModel.h"

#include "di/ServiceContainer.h"
#include "models/AppModel.h"
#include "models/ShortPlayer.h"
#include "net/ServerObject.h"
#include "net/Types.h"

void BaseGameModel::inject(di::Injector& in) {
    BaseModel::inject(in);
    in.inject(appModel);
}

void BaseGameModel::setWinnerData(const net::ServerObject& data) {
    const std::string* winner = data.tryGetUtfString("winner");
    // A reply without a winner also clears the previous name.
    winnerName = winner ? std::optional<std::string>(*winner) : std::nullopt;
    if (!winner || !appModel || !appModel->localPlayer || !appModel->localPlayer->user) return;
    if (*winner != appModel->localPlayer->user->name) return;
    victory = true;
    appModel->moneyReward = data.getInt("moneyReward");
    appModel->xpReward = data.getInt("xpReward");
    appModel->localPlayer->setLevelData(data);
}
