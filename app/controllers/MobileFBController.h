// Facebook through the device's social-network facility: login and re-login of the game server
// with the network's token, logout, invitable friends, invites, shares and challenges.
#pragma once

#include <functional>
#include <memory>

#include "controllers/FBController.h"
#include "device/SocialNetwork.h"

namespace display {
class Stage;
}

class MobileFBController : public FBController {
public:
    // Without a network it is never logged in and opens nothing.
    explicit MobileFBController(std::string fbAppId,
                                std::shared_ptr<device::SocialNetwork> network = nullptr);
    ~MobileFBController() override;

    std::optional<std::string> getToken() const override;
    void authenticate(std::function<void()> success, std::function<void()> fail) override;
    void sendChallenge(const ShortPlayer& playerToChallenge) override;

    const std::shared_ptr<device::SocialNetwork>& network() const { return network_; }

protected:
    void onLoginRequest() override;
    void onShowInviteDialog() override;
    void onInviteSelectedFriends() override;
    void onLogoutRequest() override;
    void openShareDialog(const ShareRecord& record) override;

private:
    void onLoggedIn();
    void applyTexts();
    void startLogin();
    display::Stage* stage() const;
    void settleAuthentication(bool ok);

    std::shared_ptr<device::SocialNetwork> network_;
    std::function<void()> authSuccess_, authFail_;
};
