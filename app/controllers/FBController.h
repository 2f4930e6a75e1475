// Facebook; this base, for devices without it, has no token and no dialogs: sharing and
// challenges do nothing.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "controllers/BaseController.h"

class AppModel;
class FriendModel;
class ShortPlayer;

class FBController : public BaseController {
public:
    // A record to share: "name" and "desc", then what sharing adds to it.
    using ShareRecord = std::map<std::string, std::string>;

    explicit FBController(std::string fbAppId);
    ~FBController() override;

    void inject(di::Injector& in) override;
    void postConstruct() override;

    static std::string appId;
    static constexpr const char* PERMISSIONS = "public_profile, user_friends, email";

    // The address of a user's profile picture on the social network's graph host; "" (the
    // default picture) unless `id` is all digits.
    static std::string getAvatarURL(const std::string& id, int size);
    // The graph host: the platform setting "graphHost", else the build's.
    static std::string graphHost();
    // The folder of the zone's share picture.
    static std::string shareFolder(const std::string& zoneName);

    std::string getVersion() const;
    std::optional<std::string> getDeviceId() const;
    // The access token sent with the game-server login; none without Facebook.
    virtual std::optional<std::string> getToken() const { return std::nullopt; }
    virtual void authenticate(std::function<void()> success, std::function<void()> fail);
    void shareEvent(const ShareRecord& params);
    virtual void sendChallenge(const ShortPlayer& playerToChallenge) { (void)playerToChallenge; }

    std::shared_ptr<FriendModel> friendModel;
    std::shared_ptr<AppModel> appModel;
    std::optional<ShareRecord> pendingShare;

protected:
    virtual void onLoginRequest() {}
    virtual void onShowInviteDialog() {}
    virtual void onInviteSelectedFriends() {}
    virtual void onLogoutRequest() {}
    // Opens the share dialog with the completed record.
    virtual void openShareDialog(const ShareRecord& record) { (void)record; }
};
