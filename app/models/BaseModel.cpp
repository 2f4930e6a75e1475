/*
 * Fetches the services that data models share; a derived model calls this inject() first and then
 * asks for its own.
 */
#include "models/BaseModel.h"

#include "controllers/BaseGameController.h"
#include "controllers/LocalDataController.h"
#include "di/ServiceContainer.h"
#include "events/AppEvent.h"
#include "net/ServerClient.h"

void BaseModel::inject(di::Injector& in) {
    in.dispatcher(dispatcher);
    in.inject(localDataController);
    in.inject(server);
    in.inject(gameController, "gameController");
}

void BaseModel::modelUpdated() {
    AppEvent e(AppEvent::MODEL_UPDATED);
    dispatchEvent(e);
}
