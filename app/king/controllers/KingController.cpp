#include "king/controllers/KingController.h"

#include "models/AppModel.h"

void KingController::postConstruct() {
    appModel->ENTRY_FEES.assign(DEFAULT_ENTRY_FEES.begin(), DEFAULT_ENTRY_FEES.end());
    appModel->PRIZES.assign(DEFAULT_PRIZES.begin(), DEFAULT_PRIZES.end());
    BaseGameController::postConstruct();
    initServer();
}
