// Challenges to a match at a stake tier, sent to and received from friends over one server
// command. A challenge that arrives away from the lobby waits for the next lobby, at most
// MAX_CHALLENGE_WAIT seconds.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "models/BaseModel.h"
#include "models/ShortPlayer.h"
#include "net/ServerObject.h"
#include "tween/Tween.h"

class AppModel;
class BaseWindow;
class FBController;
class FriendModel;
namespace di {
class Event;
}
namespace net {
class ExtensionResponseEvent;
}

class ChallengeModel : public BaseModel {
public:
    static constexpr double MAX_CHALLENGE_WAIT = 30;

    ~ChallengeModel() override;
    void inject(di::Injector& in) override;
    void postConstruct() override;

    // Shows the kept challenge in the lobby, or keeps it pending elsewhere.
    void handleChallenge();
    const std::shared_ptr<ShortPlayer>& challengedFriend() const { return challengedFriend_; }
    const std::shared_ptr<ShortPlayer>& challenger() const { return challenger_; }
    bool pending() const { return pending_; }
    std::int32_t keptTier() const { return keptTier_; }

    std::shared_ptr<AppModel> appModel;
    std::shared_ptr<FriendModel> friendModel;
    // "fbController": the game requests to friends who are not online here.
    std::shared_ptr<FBController> fbController;

protected:
    // The challenge window: outgoing (tier chosen by the player) or incoming (Confirm, Cancel).
    virtual std::shared_ptr<BaseWindow> openChallengeWindow(const std::shared_ptr<ShortPlayer>& friendRecord,
                                                            std::int32_t tier, bool incoming);
    // A Facebook game request to a friend who is not online here.
    virtual void sendFacebookChallenge(const ShortPlayer& friendRecord);
    virtual void showDeclined();
    // Whether the current full screen is the lobby.
    virtual bool inLobby() const;

private:
    void onChallengeFriend(di::Event& e);
    void onTierSelected(di::Event& e);
    void onAccepted(di::Event& e);
    void onDeclined(di::Event& e);
    void answer(const char* action);
    void onNavigationComplete(di::Event& e);
    void onExtension(net::ExtensionResponseEvent& e);
    void send(const net::ServerObject& params);

    std::shared_ptr<ShortPlayer> challengedFriend_;
    std::optional<net::ServerObject> kept_;
    std::shared_ptr<ShortPlayer> challenger_;
    std::int32_t keptTier_ = 0;
    bool pending_ = false;
    tween::TweenPtr pendingTimer_;
    std::shared_ptr<BaseWindow> outgoingWindow_;
};
