// The banner that shows a friend's tile when the friend's online state changes.
#pragma once

#include <memory>

#include "components/BaseComponent.h"

class FriendListItemRenderer;
class ShortPlayer;

class FriendNotif : public BaseComponent {
public:
    explicit FriendNotif(std::optional<display::Rectangle> layoutRect);
    void create() override;
    void update(std::shared_ptr<ShortPlayer> player);
    const std::shared_ptr<FriendListItemRenderer>& tile() const { return tile_; }

private:
    std::shared_ptr<FriendListItemRenderer> tile_;
};
