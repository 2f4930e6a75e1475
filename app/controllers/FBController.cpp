/*
 * Builds picture addresses on the graph host and completes records for sharing. postConstruct ties
 * the login, invite and logout events to virtual handlers that do nothing here. shareEvent parks
 * the record in pendingShare, authenticates, then adds the app's fields and passes the record to
 * openShareDialog.
 */
#include "controllers/FBController.h"

#include <algorithm>

#include "BuildSettings.h"
#include "controllers/LocalDataController.h"
#include "controllers/LocaleController.h"
#include "di/ServiceContainer.h"
#include "events/AppEvent.h"
#include "models/AppModel.h"
#include "models/FriendModel.h"
#include "runtime/Settings.h"
#include "runtime/Version.h"

std::string FBController::appId;

namespace {
constexpr const char* kGraphHostSetting = "graphHost";
constexpr const char* kDeviceIdKey = "deviceId";
}  // namespace

FBController::FBController(std::string fbAppId) {
    // Static, so the controller constructed last sets the id for all.
    appId = std::move(fbAppId);
}

FBController::~FBController() {
    if (dispatcher) dispatcher->offAll(this);
}

void FBController::inject(di::Injector& in) {
    BaseController::inject(in);
    in.inject(friendModel);
    in.inject(appModel);
}

void FBController::postConstruct() {
    if (!dispatcher) return;
    dispatcher->on(AppEvent::FB_LOGIN_REQ, this, &FBController::onLoginRequest);
    dispatcher->on(AppEvent::SHOW_INVITE_DIALOG, this, &FBController::onShowInviteDialog);
    dispatcher->on(AppEvent::INVITE_SELECTED_FRIENDS, this, &FBController::onInviteSelectedFriends);
    dispatcher->on(AppEvent::FB_LOGOUT_REQ, this, &FBController::onLogoutRequest);
}

// Trailing slashes are cut, as getAvatarURL adds its own.
std::string FBController::graphHost() {
    std::string host = runtime::Settings::global().get(kGraphHostSetting).value_or(build::GRAPH_HOST);
    while (!host.empty() && host.back() == '/') host.pop_back();
    return host;
}

std::string FBController::getAvatarURL(const std::string& id, int size) {
    // The id goes into a path: only a user id of the network (digits) may.
    if (id.empty() || id.size() > 32 ||
        !std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return {};
    const std::string s = std::to_string(size);
    // Id "42" at size 100 gives the host followed by "/42/picture?width=100&height=100".
    return graphHost() + "/" + id + "/picture?width=" + s + "&height=" + s;
}

std::string FBController::shareFolder(const std::string& zoneName) {
    if (zoneName == "Batak") return "Solvane";
    if (zoneName == "Okey") return "Pirvane";
    if (zoneName == "King") return "Durvane";
    return "Mirovane";
}

std::string FBController::getVersion() const {
    return runtime::Version::string();
}

std::optional<std::string> FBController::getDeviceId() const {
    return localData ? localData->getValue(kDeviceIdKey) : std::nullopt;
}

// With no login to wait for, success runs inside this call and fail is not used; an override may
// answer later.
void FBController::authenticate(std::function<void()> success, std::function<void()> /*fail*/) {
    if (success) success();
}

void FBController::shareEvent(const ShareRecord& params) {
    // A share started before an earlier one is authenticated replaces it.
    pendingShare = params;
    authenticate(
        [this] {
            if (!pendingShare) return;
            ShareRecord record = std::move(*pendingShare);
            // A moved-from optional still holds a value, so it is reset explicitly; a second
            // success then finds nothing to share.
            pendingShare.reset();
            const std::string zone = appModel ? appModel->zoneName : "";
            record["appId"] = appId;
            // Zone "King" gives the key "T_KingGameName". These assignments replace any value the
            // caller set under the same names.
            record["caption"] = locale ? locale->getTranslation("T_" + zone + "GameName") : "";
            record["link"] = appModel ? appModel->gameUrl : "";
            record["pictureUrl"] =
                std::string(build::PUBLISHER_WEB_HOST) + "/" + shareFolder(zone) + "/appicon-1024.png";
            openShareDialog(record);
        },
        [this] { pendingShare.reset(); });
}
