/*
 * Wraps one friend tile in a component that takes no touches: create() builds the tile, and
 * update() passes the player on to it or does nothing before that.
 */
#include "components/FriendNotif.h"

#include "components/FriendListItemRenderer.h"
#include "models/ShortPlayer.h"

FriendNotif::FriendNotif(std::optional<display::Rectangle> layoutRect)
    : BaseComponent(std::move(layoutRect)) {}

void FriendNotif::create() {
    setName("friendNotif");
    tile_ = std::make_shared<FriendListItemRenderer>();
    tile_->setName("friendNotifTile");
    addChild(tile_);
    tile_->initialize();
    setTouchable(false);
}

void FriendNotif::update(std::shared_ptr<ShortPlayer> player) {
    if (tile_) tile_->update(std::move(player));
}
