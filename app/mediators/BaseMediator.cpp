/*
 * Fills the two services shared by the mediators, whose overrides call this first.
 */
#include "mediators/BaseMediator.h"

#include "controllers/BaseGameController.h"
#include "di/ServiceContainer.h"

void BaseMediator::inject(di::Injector& in) {
    in.dispatcher(dispatcher);
    in.inject(gameController, "gameController");
}
