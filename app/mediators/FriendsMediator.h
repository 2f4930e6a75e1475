// Keeps the lobby's friends bar filled from the friend model while it is shown, and slides the
// friend banner in on every friend's online-state change, on any screen.
#pragma once

#include <memory>

#include "mediators/BaseMediator.h"

class AppModel;
class FriendModel;
class FriendNotif;
class FriendsMenu;
namespace di {
class Event;
}

class FriendsMediator : public BaseMediator {
public:
    static constexpr double SHOW_TIME = 1, HIDE_DELAY = 3, HIDE_TIME = 1;
    static constexpr double LEFT = 2, BOTTOM = 97;

    ~FriendsMediator() override;
    void inject(di::Injector& in) override;
    void postConstruct() override;

    void menuAdded(const std::shared_ptr<FriendsMenu>& menu);
    void menuRemoved(FriendsMenu& menu);
    const std::shared_ptr<FriendNotif>& banner() const { return banner_; }

    std::shared_ptr<FriendModel> friendModel;
    std::shared_ptr<AppModel> appModel;

private:
    void fill();
    void onAssetsLoaded(di::Event& e);
    void onBuddyUpdate(di::Event& e);

    std::shared_ptr<FriendsMenu> menu_;
    std::shared_ptr<FriendNotif> banner_;
};
