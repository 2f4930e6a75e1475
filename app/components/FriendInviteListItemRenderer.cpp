/*
 * Draws one row for a shared InvitableFriend and writes the player's tick back into that same
 * object. initialize() builds the children once, and commitData() then fills them for whatever
 * entry the row is given. The drawing_ flag separates a tick set by code from one set by the
 * player.
 */
#include "components/FriendInviteListItemRenderer.h"

#include "components/ImageLoader.h"
#include "controllers/AssetsController.h"
#include "controllers/LayoutController.h"
#include "controllers/UserInterfaceFactory.h"
#include "data/InvitableFriend.h"
#include "display/Events.h"
#include "display/SliceImage.h"
#include "ui/Button.h"
#include "ui/Events.h"
#include "ui/Label.h"

void FriendInviteListItemRenderer::initialize() {
    // Leaves built_ false when a service is absent, so the next commitData() tries again.
    if (built_ || !uiFactory || !layoutCtrl || !assets) return;
    built_ = true;
    const float w = static_cast<float>(layoutCtrl->relWidth(WIDTH));
    const float h = static_cast<float>(layoutCtrl->relHeight(HEIGHT));
    auto bg = uiFactory->getS9Img("friendSelectorBg");
    bg->setWidth(w);
    bg->setHeight(h);
    addChild(bg);
    check_ = uiFactory->getCheckBox(HEIGHT * 0.6);
    check_->setName("inviteCheck");
    check_->setX(h / 5);
    check_->setY((h - check_->height()) / 2);
    check_->on(
        ui::Event::CHANGE,
        [this](di::Event&) {
            // Only the player's own tap may write the entry; a change made while commitData()
            // fills the row is ignored.
            if (entry_ && !drawing_) entry_->isSelected = check_->isSelected();
        },
        this);
    addChild(check_);
    const float side = h * 0.84f;
    picture_ = std::make_shared<ImageLoader>(side, side);
    picture_->setX(h / 5 + check_->width() + h / 5);
    picture_->setY((h - side) / 2);
    picture_->setMask(assets->getImage("friendSelectorAvatarMask"));
    picture_->setDefaultAvatar(assets->getImage("defaultAvatar"));
    picture_->setTouchable(false);
    addChild(picture_);
    const float nameX = picture_->x() + side + h / 5;
    // Turns the pixels left of the row into the label's units: with w at 300 and nameX at 100, the
    // name gets 30 * 200 / 300 = 20.
    name_ = uiFactory->getLabel("", HEIGHT * 0.35, WIDTH * (w - nameX) / std::max(1.0f, w), HEIGHT, nullptr,
                                "MyriadBold", 0x333333, "left");
    name_->setX(nameX);
    addChild(name_);
}

void FriendInviteListItemRenderer::commitData() {
    initialize();
    const auto* e = dataAs<std::shared_ptr<InvitableFriend>>();
    entry_ = e ? *e : nullptr;
    if (!built_ || !entry_) return;
    // setSelected() may raise CHANGE, which the handler must not take for a tap.
    drawing_ = true;
    check_->setSelected(entry_->isSelected);
    drawing_ = false;
    name_->setText(entry_->fbName);
    if (!entry_->fbAvatar.empty())
        picture_->load(entry_->fbAvatar);
    else
        picture_->removeImage();
}
