/*
 * Connects the game to Facebook through the device's social network object, and does nothing
 * visible without one. Network events arrive at the listeners set in the constructor: a login
 * signs in to the game server again when it is connected, and login, cancel and failure alike end
 * a waiting authenticate call through settleAuthentication. The dialogs for login, invites, shares
 * and challenges need the stage of the game's display root, and their texts are refreshed just
 * before they open.
 */
#include "controllers/MobileFBController.h"

#include <nlohmann/json.hpp>

#include "BuildSettings.h"
#include "controllers/AnalyticsController.h"
#include "controllers/BaseGameController.h"
#include "controllers/LocaleController.h"
#include "display/Stage.h"
#include "models/FriendModel.h"
#include "models/ShortPlayer.h"
#include "net/ServerClient.h"
#include "runtime/Log.h"

MobileFBController::MobileFBController(std::string fbAppId, std::shared_ptr<device::SocialNetwork> network)
    : FBController(std::move(fbAppId)), network_(std::move(network)) {
    if (!network_) return;
    // Only the logged-in event is acted upon; the others end a waiting authentication.
    network_->on(
        device::SocialNetwork::LOGGED_IN, [this](di::Event&) { onLoggedIn(); }, this);
    network_->on(
        device::SocialNetwork::LOGGED_OUT, [](di::Event&) {}, this);
    network_->on(
        device::SocialNetwork::CANCELLED, [this](di::Event&) { settleAuthentication(false); }, this);
    network_->on(
        device::SocialNetwork::FAILED, [this](di::Event&) { settleAuthentication(false); }, this);
}

MobileFBController::~MobileFBController() {
    // The listeners capture this, so they are removed before the object goes.
    if (network_) network_->offAll(this);
}

void MobileFBController::applyTexts() {
    // The dialogs speak the app's current language.
    if (network_ && locale) {
        device::SocialNetwork::Texts t;
        t.loginTitle = locale->getTranslation("T_FBLoginTitle");
        t.cancel = locale->getTranslation("T_Cancel");
        t.send = locale->getTranslation("T_Send");
        t.share = locale->getTranslation("T_Share");
        t.invite = locale->getTranslation("T_Invite");
        network_->setTexts(std::move(t));
    }
}

std::optional<std::string> MobileFBController::getToken() const {
    // No value means not logged in, so a caller can tell that from a token.
    if (!network_ || !network_->isLoggedIn()) return std::nullopt;
    return network_->accessToken();
}

display::Stage* MobileFBController::stage() const {
    return gameController && gameController->displayRoot ? gameController->displayRoot->stage() : nullptr;
}

void MobileFBController::startLogin() {
    display::Stage* s = stage();
    if (!network_ || !s) return;
    applyTexts();
    network_->login(*s);
}

void MobileFBController::onLoginRequest() {
    if (!network_) return;
    // With a network session already open, no dialog is needed and only the game server login is
    // repeated.
    if (network_->isLoggedIn()) {
        if (gameController) gameController->facebookLogin();
        return;
    }
    startLogin();
}

void MobileFBController::onLoggedIn() {
    // Without a connection the server login is skipped, but a waiting authenticate call still
    // succeeds, since it asks only for the network login.
    if (gameController && gameController->server && gameController->server->isConnected())
        gameController->facebookLogin();
    settleAuthentication(true);
}

void MobileFBController::settleAuthentication(bool ok) {
    // Both callbacks are taken out and the members cleared before either runs, so a callback that
    // calls authenticate again does not have its new pair wiped. The explicit nullptr is needed
    // because a moved-from std::function has an unspecified state. When nothing waits, as after a
    // login started by onLoginRequest, this does nothing.
    auto success = std::move(authSuccess_);
    auto fail = std::move(authFail_);
    authSuccess_ = nullptr;
    authFail_ = nullptr;
    if (ok && success) success();
    if (!ok && fail) fail();
}

void MobileFBController::onLogoutRequest() {
    if (!network_) return;
    network_->logout();
    // Runs after the logout, when getToken is meant to find no session, so the server login is
    // made again without the Facebook one.
    if (gameController) gameController->facebookLogin();
}

void MobileFBController::onShowInviteDialog() {
    if (!network_) return;
    // The answer may come after the model is gone; the weak pointer neither keeps it alive nor
    // leaves it dangling.
    std::weak_ptr<FriendModel> model = friendModel;
    network_->graphRequest("/me/invitable_friends", [model](bool ok, const std::string& body) {
        auto friends = model.lock();
        if (!ok || !friends) return;
        // With exceptions turned off, malformed text gives a discarded value, which is not an
        // object and so ends in the trace below.
        const auto reply = nlohmann::json::parse(body, nullptr, false);
        // A failed graph request leaves the invitable friends as they are.
        if (!reply.is_object() || !reply.contains("data") || !reply["data"].is_array()) {
            runtime::trace("facebook: the invitable friends' answer is not a list; nothing changes");
            return;
        }
        friends->setInvitableFriends(reply);
    });
}

void MobileFBController::onInviteSelectedFriends() {
    if (!network_ || !friendModel) return;
    // The ticks alone: after a search, select-all stays on while only the matches are ticked.
    const std::size_t selected = friendModel->getFriendsSelectedForInvite().size();
    // With nobody ticked there is neither an event nor a dialog.
    if (selected == 0) return;
    if (analytics)
        analytics->logEvent("facebook",
                            {{"action", "invite"}, {"numFriendsInvited", std::to_string(selected)}});
    applyTexts();
    if (display::Stage* s = stage()) network_->showAppInvite(*s, std::string(build::SHORT_LINK_HOST) + appId);
}

void MobileFBController::authenticate(std::function<void()> success, std::function<void()> fail) {
    if (network_ && network_->isLoggedIn()) {
        if (success) success();
        return;
    }
    if (!network_) {
        if (fail) fail();
        return;
    }
    // Stored before the login starts, so that a result arriving during the login call already
    // finds them.
    authSuccess_ = std::move(success);
    authFail_ = std::move(fail);
    startLogin();
}

void MobileFBController::openShareDialog(const ShareRecord& record) {
    display::Stage* s = stage();
    if (!network_ || !s) return;
    // A field missing from the record is passed on as empty text.
    auto field = [&](const char* key) {
        auto it = record.find(key);
        return it == record.end() ? std::string() : it->second;
    };
    applyTexts();
    network_->showShare(*s, field("name"), field("desc"), field("link"), field("pictureUrl"));
}

void MobileFBController::sendChallenge(const ShortPlayer& player) {
    display::Stage* s = stage();
    // The request is addressed by Facebook id, so a player without one cannot be challenged.
    if (!network_ || !s || !player.fbId) return;
    const std::string title = locale ? locale->getTranslation("T_Challenge") : "";
    // The word and the name are two words, whatever blank the translation ends with or lacks.
    std::string message = title;
    // A title "Challenge" and the name "Ann" give "Challenge Ann"; a title already ending in a
    // blank gets no second one, and without a name the title stands alone.
    if (!message.empty() && message.back() != ' ' && player.fbName && !player.fbName->empty()) message += ' ';
    message += player.fbName.value_or("");
    applyTexts();
    network_->showGameRequest(*s, message, title, *player.fbId, "turn");
}
