/*
 * Fills in, from the constructor alone, the inherited settings that make a BaseMain run King; the
 * base constructor has already finished by then, so it cannot have used them.
 */
#include "king/views/KingMain.h"

#include "BuildSettings.h"
#include "king/controllers/KingController.h"
#include "models/AppModel.h"
#include "models/KingDeedModel.h"

KingMain::KingMain() {
    auto appModel = std::make_shared<AppModel>("King", build::FACEBOOK_CANVAS_URL);
    ANALYTICS_SERVER_APP_KEY = build::ANALYTICS_SERVER_APP_KEY;
    ANALYTICS_SERVER_HOST = build::ANALYTICS_SERVER_HOST;
    // Both platforms share the one web id, so a change to it in the build settings reaches both.
    WEB_ANALYTICS_ID_IOS = build::WEB_ANALYTICS_ID;
    WEB_ANALYTICS_ID_ANDROID = build::WEB_ANALYTICS_ID;
    _extraEventPackages = {"king.events"};
    _extraViewPackages = {"king.views", "king.components"};
    // Replaces the list: the platform services are appended to it later, once the root exists.
    _extraBeans = {di::ServiceEntry(appModel),
                   di::ServiceEntry(std::make_shared<KingController>(), "gameController"),
                   di::ServiceEntry(std::make_shared<KingDeedModel>(), "deedModel")};
}
