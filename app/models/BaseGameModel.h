// Base of the model of one game room: made by the game controller when a room is joined, then
// registered as a service and initialised. Holds the room and the finished game's winner.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "models/BaseModel.h"

class AppModel;
namespace net {
struct GameRoom;
class ServerObject;
}  // namespace net

class BaseGameModel : public BaseModel {
public:
    explicit BaseGameModel(std::shared_ptr<const net::GameRoom> gameRoom = nullptr)
        : _gameRoom(std::move(gameRoom)) {}

    void inject(di::Injector& in) override;

    // Called once by the game controller after the model was registered and injected.
    virtual void init() {}
    // For games whose whole state arrives as one object; King does not use it.
    virtual void setFromObj(const net::ServerObject& /*data*/) {}
    // Reads "winner"; when it is the local player, the rewards and the level block are taken over.
    void setWinnerData(const net::ServerObject& data);

    std::shared_ptr<const net::GameRoom> gameRoom() const { return _gameRoom; }

    std::shared_ptr<AppModel> appModel;
    std::optional<std::string> winnerName;
    bool victory = false;

protected:
    std::shared_ptr<const net::GameRoom> _gameRoom;
};
