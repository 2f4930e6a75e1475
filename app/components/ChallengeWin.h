// The challenge window: two friend tiles and a stake-tier menu. Outgoing, the player picks the
// tier (the cards raise `itemEvent`); incoming, the menu shows the challenger's tier and the
// player confirms or cancels.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "components/BaseWindow.h"

class FriendListItemRenderer;
class ShortPlayer;
class TierMenu;

class ChallengeWin : public BaseWindow {
public:
    ChallengeWin(std::shared_ptr<ShortPlayer> me, std::shared_ptr<ShortPlayer> friendRecord,
                 std::int32_t tier, std::string itemEvent, bool tierMenuDisabled);

    void confirm();
    void cancel();
    const std::shared_ptr<TierMenu>& tierMenu() const { return tierMenu_; }

protected:
    void draw() override;
    void drawAfterSizing() override;

private:
    void answer(const char* type);

    std::shared_ptr<ShortPlayer> me_, friend_;
    std::int32_t tier_;
    std::string itemEvent_;
    bool tierMenuDisabled_;
    std::shared_ptr<TierMenu> tierMenu_;
};
