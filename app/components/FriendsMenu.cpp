/*
 * Sizes a row of tiles from the scaled bar picture, places the invite button and a horizontal list
 * over it, and slides the whole bar in from below. create() does all the building and must run
 * before setFriends() or the paging methods have any effect. Friends reach the tiles through the
 * list's collection: setFriends() replaces the items, while updateFriends() only redraws them. The
 * arrows call the paging methods, which scroll the list by a fixed step and may go a little past
 * either end.
 */
#include "components/FriendsMenu.h"

#include <algorithm>

#include "components/BaseButton.h"
#include "components/FriendListItemRenderer.h"
#include "controllers/AssetsController.h"
#include "controllers/LayoutController.h"
#include "controllers/UserInterfaceFactory.h"
#include "di/ServiceContainer.h"
#include "display/Image.h"
#include "display/SliceImage.h"
#include "display/Sprite.h"
#include "events/AppEvent.h"
#include "models/ShortPlayer.h"
#include "tween/Manager.h"
#include "ui/Layout.h"
#include "ui/List.h"

FriendsMenu::FriendsMenu(std::optional<display::Rectangle> layoutRect)
    : BaseComponent(std::move(layoutRect)) {}

void FriendsMenu::create() {
    // A second call would add every child again.
    if (built_) return;
    built_ = true;
    setName("friendsMenu");
    const display::Rectangle r = layoutRect() ? *layoutRect() : layout->visVP;
    auto bar = assets->getImage("woodBottom");
    bar->setName("woodBottom");
    layout->propHeightScale(*bar, &r, 100);
    bar->setTouchable(false);
    addChild(bar);
    // All sizes below are shares of the bar's scaled size, so these are read after
    // propHeightScale() and before the bar is widened at the end.
    const float barW = bar->width(), barH = bar->height();
    const float pad = barH * static_cast<float>(PAD) / 100;

    menuContainer = std::make_shared<display::Sprite>();
    menuContainer->setName("friendsMenuContainer");
    addChild(menuContainer);

    auto inviteSkin = assets->getImage("inviteFriendsBut");
    // The background's height less a pad above and below: with a bar 500 high, 500 * (16 - 1.5) /
    // 100 = 72.5.
    const float tileH = barH * static_cast<float>(BG_RECT.height - 2 * PAD) / 100;
    const float tileW = inviteSkin->width() * tileH / std::max(1.0f, inviteSkin->height());
    ITEM_REL_WIDTH = 100.0 * tileW / std::max(1.0f, barW);
    // Six tiles and seven pads, one on each side of every tile. With tiles 72.5 wide and pads of
    // 3.75 this is 435 + 26.25 = 461.25.
    const float bgW = NUM_ITEMS * tileW + (NUM_ITEMS + 1) * pad;
    // Replaces the width and x given in the header with measured ones, centred on the bar. On a
    // bar 1000 wide, 461.25 gives 46.125 percent, and x becomes about 26.9.
    BG_RECT.width = static_cast<float>(100.0 * bgW / std::max(1.0f, barW));
    BG_RECT.x = (100 - BG_RECT.width) / 2;
    const float bgX = barW * BG_RECT.x / 100, bgY = barH * BG_RECT.y / 100;
    const float bgH = barH * BG_RECT.height / 100;

    auto bg = uiFactory->getS9Img("friendMenuBg");
    bg->setName("friendMenuBg");
    bg->setX(bgX);
    bg->setY(bgY);
    bg->setWidth(bgW);
    bg->setHeight(bgH);
    menuContainer->addChild(bg);

    auto invite = std::make_shared<BaseButton>(inviteSkin);
    invite->setName("inviteTile");
    inviteSkin->setWidth(tileW);
    inviteSkin->setHeight(tileH);
    invite->setX(bgX + pad);
    invite->setY(bgY + pad);
    invite->on(
        display::Event::TRIGGERED,
        [this](di::Event&) {
            AppEvent e(AppEvent::SHOW_INVITE_DIALOG);
            if (dispatcher) dispatcher->dispatchEvent(e);
        },
        this);
    menuContainer->addChild(invite);

    list_ = std::make_shared<ui::List>();
    list_->setName("friendsList");
    auto row = std::make_shared<ui::HorizontalLayout>();
    row->padding = ui::Padding::all(pad);
    row->gap = pad;
    list_->setLayout(row);
    list_->setTypicalItemSize(tileH, tileH);
    // The list takes what the invite tile and its left pad leave: 461.25 - 72.5 - 3.75 = 385. Its
    // own padding then makes the gap between the invite tile and the first friend.
    list_->setSize(bgW - tileW - pad, bgH);
    list_->setX(bgX + tileW + pad);
    list_->setY(bgY);
    list_->setVerticalScrollPolicy(ui::ScrollPolicy::Off);
    list_->setScrollBarDisplayMode(ui::ScrollBarDisplayMode::None);
    list_->setItemRendererFactory([] { return std::make_shared<FriendListItemRenderer>(); });
    data_ = std::make_shared<ui::ListCollection>();
    list_->setDataProvider(data_);
    menuContainer->addChild(list_);
    step_ = NUM_ITEMS * (tileH + pad);

    for (int direction : {-1, 1}) {
        auto skin = assets->getImage(direction < 0 ? "friendMenuPageArrowLeft" : "friendMenuPageArrowRight");
        const float h = bgH / 2;
        skin->setWidth(skin->width() * h / std::max(1.0f, skin->height()));
        skin->setHeight(h);
        auto arrow = std::make_shared<BaseButton>(skin);
        arrow->setName(direction < 0 ? "pageLeft" : "pageRight");
        arrow->setY(bgY + (bgH - h) / 2);
        // Each arrow stands outside the background, 2 percent of its width away. The left one also
        // subtracts its own width, which is why the skin is scaled first.
        arrow->setX(direction < 0 ? bgX - skin->width() - bgW * 0.02f : bgX + bgW + bgW * 0.02f);
        arrow->on(
            display::Event::TRIGGERED,
            [this, direction](di::Event&) { direction < 0 ? previousPage() : nextPage(); }, this);
        menuContainer->addChild(arrow);
    }

    setX(r.x + (r.width - barW) / 2);
    setY(r.y);
    // The menu keeps the picture's 16:9 proportions; the wood itself runs across a wider screen.
    if (r.width > barW) {
        // Only the wood is stretched, and it moves left by as much as the menu was moved right.
        // With 1200 of room and a bar of 1000, the menu sits 100 in and the wood at -100, so it
        // starts at the edge again.
        bar->setWidth(r.width);
        bar->setX(-(r.width - barW) / 2);
    }
    // Starts one full area height lower and ends at the y set above, so it has to come after
    // setY(). shared_from_this() also means the menu must already be held by a shared_ptr when
    // create() runs.
    addTween(
        tween::from(shared_from_this(), SLIDE_IN, {{"y", r.y + r.height}}, {.ease = tween::ease::strongOut}));
}

// Replaces the whole list, and an empty vector clears it. The items must be shared pointers to
// ShortPlayer, the type the tile's commitData() reads.
void FriendsMenu::setFriends(const std::vector<std::shared_ptr<ShortPlayer>>& list) {
    if (!data_) return;
    std::vector<std::any> items(list.begin(), list.end());
    data_->setItems(std::move(items));
}

// For changes inside records already shown; it neither adds nor removes tiles.
void FriendsMenu::updateFriends() {
    if (list_ && data_ && !data_->items().empty()) list_->redrawRenderers();
}

// The target may pass the last position by a fifth of the list's width, 77 for a list 385 wide,
// but no further however often the arrow is tapped.
void FriendsMenu::nextPage() {
    if (!list_) return;
    const float target =
        std::min(list_->horizontalScrollPosition() + step_,
                 list_->maxHorizontalScrollPosition() + list_->width() * static_cast<float>(OVERSHOOT));
    list_->scrollToPosition(target, 0, PAGE_TIME);
}

// Mirrors nextPage(): the start of the list is 0, so the limit here is a fifth of the width below
// it.
void FriendsMenu::previousPage() {
    if (!list_) return;
    const float target =
        std::max(list_->horizontalScrollPosition() - step_, -list_->width() * static_cast<float>(OVERSHOOT));
    list_->scrollToPosition(target, 0, PAGE_TIME);
}
