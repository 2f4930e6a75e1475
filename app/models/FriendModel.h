// The friends service: the player's friends and their online state, the sample friends of a
// player without a Facebook name, the Facebook friends who can be invited, and the community
// requests that start from a player record (profile, gift window, gift).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "data/InvitableFriend.h"
#include "models/BaseModel.h"
#include "models/ShortPlayer.h"

class AppModel;
class Gift;
class GiftModel;
namespace di {
class Event;
}
namespace net {
class BuddyListEvent;
class BuddyEvent;
class ExtensionResponseEvent;
}  // namespace net

// The data of "SEND_GIFT_REQ".
struct GiftRequest {
    std::shared_ptr<ShortPlayer> player;
    std::shared_ptr<Gift> gift;
};

// The data of "ITEM_GIFT_RECEIVED" is a net::ServerObject: `userDbId` (the recipient) and, for a
// gift of the catalogue, `gift` with its `id`, `price` and `type`; the seats read it so.

class FriendModel : public BaseModel {
public:
    static constexpr std::size_t MAX_FRIENDS_SELECTED = 50;

    ~FriendModel() override;
    void inject(di::Injector& in) override;
    void postConstruct() override;

    // Merges the array `fbFriends` of the object (a login reply or a "FRIEND_INIT" push).
    void setFriends(const net::ServerObject& friendData);
    std::shared_ptr<ShortPlayer> getFriendById(const std::string& key) const;
    // Every friend, online ones first, then by coins, richest first; built anew at each call.
    std::vector<std::shared_ptr<ShortPlayer>> friends() const;
    bool isFriend(const ShortPlayer& player) const;
    std::vector<std::shared_ptr<ShortPlayer>> fakeFriends;

    // Shared with the invite window's rows, which keep their entries even when a new list
    // replaces this one while the window is open.
    std::vector<std::shared_ptr<InvitableFriend>> invitableFriends;
    bool allInvitableSelected = false;

    // Called by the Facebook controller with the parsed answer of the invitable-friends request.
    virtual void setInvitableFriends(const nlohmann::json& reply);
    void toggleSelectAllInvitable();
    // Entries of `invitableFriends` (shared, so a tick stays on the entry) whose name holds the
    // text, case-insensitively; the ticks are reset to the select-all state.
    std::vector<std::shared_ptr<InvitableFriend>> getFriendsFilteredByName(const std::string& filterText);
    std::vector<std::string> getFriendsSelectedForInvite() const;

    // The one player whose profile was asked for last.
    std::shared_ptr<ShortPlayer> profileTarget() const { return profileTarget_; }

    std::shared_ptr<AppModel> appModel;
    std::shared_ptr<GiftModel> giftModel;

protected:
    // The windows this model opens; tests see them here.
    virtual void openInviteWindow();
    virtual void openFbPrompt();
    virtual void openProfile(const std::shared_ptr<ShortPlayer>& player, bool isFriend, bool lobbyShown);
    virtual void openGiftWindow(const std::shared_ptr<ShortPlayer>& player);

private:
    void onProfileRequest(di::Event& e);
    void onIngameProfileRequest(di::Event& e);
    void requestProfile(std::shared_ptr<ShortPlayer> target);
    void onShowGiftWin(di::Event& e);
    void onSendGiftReq(di::Event& e);
    void onGiftReply(const net::ServerObject& reply);
    void onBuddyList(net::BuddyListEvent& e);
    void onBuddyAdded(net::BuddyEvent& e);
    void onBuddyOnlineState(net::BuddyEvent& e);
    void onExtension(net::ExtensionResponseEvent& e);
    std::shared_ptr<ShortPlayer> recordFor(const std::string& key);
    void addBuddy(const net::ServerBuddy& buddy);

    std::optional<std::map<std::string, std::shared_ptr<ShortPlayer>>> table_;
    std::shared_ptr<ShortPlayer> profileTarget_;
    bool onlineStateSubscribed_ = false;
};
