/*
 * Adds the application model and the server client to the shared controller injections.
 */
#include "controllers/AdvertiseController.h"

#include "di/ServiceContainer.h"
#include "models/AppModel.h"
#include "net/ServerClient.h"

void AdvertiseController::inject(di::Injector& in) {
    BaseController::inject(in);
    in.inject(appModel);
    in.inject(server);
}
