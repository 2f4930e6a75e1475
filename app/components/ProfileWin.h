// A player's profile: badge, coins, deeds, and the actions that suit the player.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "components/BaseWindow.h"

class AppModel;
class GiftModel;
class ShortPlayer;
namespace ui {
class List;
}

class ProfileWin : public BaseWindow {
public:
    static constexpr double STRIP_WIDTH = 62, STRIP_HEIGHT = 18, SCROLL_TIME = 0.2;

    // What the action buttons are decided from.
    struct Case {
        bool own = false;
        bool isFriend = false;
        bool lobbyShown = false;
        bool buddyOnline = false;  // the player has a buddy entry that is online
        std::string zoneName;
        bool giftsPriced = false;  // the login carried the gift price list
    };
    // The translation keys of the action buttons, in their order.
    static std::vector<std::string> actionsFor(const Case& c);

    ProfileWin(std::shared_ptr<ShortPlayer> player, bool isFriend, bool lobbyShown);
    void inject(di::Injector& in) override;

    // Scrolls the deeds strip by one strip width (direction -1 or 1), never beyond its ends.
    void scrollDeeds(int direction);
    double deedsOffset() const { return deedsOffset_; }
    const std::shared_ptr<ui::List>& deedsStrip() const { return deedsList_; }

    std::shared_ptr<AppModel> appModel;
    std::shared_ptr<GiftModel> giftModel;

protected:
    void draw() override;
    void drawAfterSizing() override;

private:
    void addCoinPanel(bool own);
    void addOwnButtons();
    void addDeedsStrip();
    void addActions(bool own);
    void closeThenRaise(const std::string& type, bool withPlayer);

    std::shared_ptr<ShortPlayer> player_;
    bool isFriend_;
    bool lobbyShown_;
    std::shared_ptr<ui::List> deedsList_;
    double deedsOffset_ = 0;
};
