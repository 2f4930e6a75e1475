/*
 * Fills the shared fields of the controllers from the injector, the last two by service name.
 * Subclasses that override inject call this one before asking for their own services.
 */
#include "controllers/BaseController.h"

#include "controllers/AnalyticsController.h"
#include "controllers/BaseGameController.h"
#include "controllers/LayoutController.h"
#include "controllers/LocalDataController.h"
#include "controllers/LocaleController.h"
#include "controllers/SoundController.h"
#include "di/ServiceContainer.h"

void BaseController::inject(di::Injector& in) {
    in.dispatcher(dispatcher);
    in.inject(audio);
    in.inject(layout);
    in.inject(locale);
    in.inject(localData);
    in.inject(gameController, "gameController");
    in.inject(analytics, "analytics");
}
