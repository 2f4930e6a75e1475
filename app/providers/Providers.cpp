/*
 * Creates the app's long-lived objects in three groups: models, mediators and controllers. Each
 * function returns a list of freshly made entries, and the order in the list is the order of
 * registration. Most entries are default-constructed; the layout controller needs the stage's
 * size, and the server client needs a loader, so a helper prepares it. The objects get nothing of
 * each other here.
 */
#include "controllers/AppController.h"
#include "controllers/AssetsController.h"
#include "controllers/CacheController.h"
#include "controllers/LayoutController.h"
#include "controllers/LocalDataController.h"
#include "controllers/LocaleController.h"
#include "controllers/MailController.h"
#include "controllers/ParticlesController.h"
#include "controllers/RankingController.h"
#include "controllers/SoundController.h"
#include "controllers/TextEffects.h"
#include "controllers/TimerController.h"
#include "controllers/TooltipManager.h"
#include "controllers/UserInterfaceFactory.h"
#include "mediators/DeedMediator.h"
#include "mediators/FriendsMediator.h"
#include "mediators/LocalNotificationMediator.h"
#include "mediators/MailMediator.h"
#include "mediators/RankingWindowMediator.h"
#include "models/ChallengeModel.h"
#include "models/ChatModel.h"
#include "models/FriendModel.h"
#include "models/GiftModel.h"
#include "models/MailModel.h"
#include "models/OnlineModel.h"
#include "models/RankingModel.h"
#include "models/TournamentModel.h"
#include "net/ServerClient.h"
#include "runtime/AppFolder.h"
#include "providers/ControllersProvider.h"
#include "providers/MediatorsProvider.h"
#include "providers/ModelsProvider.h"

using std::make_shared;

namespace {
// The client reads its configuration from the packaged folder.
std::shared_ptr<net::ServerClient> serverClient() {
    auto client = make_shared<net::ServerClient>(true);
    // The loader is set before the client joins the list, so whoever receives it from the
    // container finds it ready to read files under the app folder's root.
    client->setLoader(net::ServerClient::fileLoader(runtime::AppFolder::get().root().string()));
    return client;
}
}  // namespace

// A call builds a new set and keeps no copy, so a second call would give separate models that
// share no state with the first.
std::vector<di::ServiceEntry> ModelsProvider::services() {
    return {make_shared<ChatModel>(),       make_shared<FriendModel>(),  make_shared<ChallengeModel>(),
            make_shared<TournamentModel>(), make_shared<RankingModel>(), make_shared<OnlineModel>(),
            make_shared<MailModel>(),       make_shared<GiftModel>()};
}

std::vector<di::ServiceEntry> MediatorsProvider::services() {
    return {make_shared<FriendsMediator>(), make_shared<DeedMediator>(),
            make_shared<LocalNotificationMediator>(), make_shared<RankingWindowMediator>(),
            make_shared<MailMediator>()};
}

// The stage's size is handed over once, by value; a later change of the stage does not reach the
// layout controller through this list.
std::vector<di::ServiceEntry> ControllersProvider::services(double stageWidth, double stageHeight) {
    return {make_shared<AssetsController>(),
            make_shared<AppController>(),
            make_shared<LayoutController>(stageWidth, stageHeight),
            make_shared<UserInterfaceFactory>(),
            make_shared<LocaleController>(),
            make_shared<LocalDataController>(),
            serverClient(),
            make_shared<TimerController>(),
            make_shared<ParticlesController>(),
            make_shared<CacheController>(),
            make_shared<TextEffects>(),
            make_shared<TooltipManager>(),
            make_shared<SoundController>(),
            make_shared<RankingController>(),
            make_shared<MailController>()};
}
