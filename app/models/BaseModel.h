// Base of the data models: they get the bus, the local store, the server client and the game
// controller, and announce their own changes by raising "MODEL_UPDATED" on themselves.
#pragma once

#include <memory>

#include "di/EventBus.h"
#include "di/EventDispatcher.h"
#include "di/Injectable.h"

class LocalDataController;
class BaseGameController;
namespace net {
class ServerClient;
}

class BaseModel : public di::EventDispatcher, public di::Injectable {
  public:
    void inject(di::Injector& in) override;

    std::shared_ptr<di::EventBus> dispatcher;
    std::shared_ptr<LocalDataController> localDataController;
    std::shared_ptr<net::ServerClient> server;
    std::shared_ptr<BaseGameController> gameController;

  protected:
    // Raised on the model itself, never on the bus.
    void modelUpdated();
};
