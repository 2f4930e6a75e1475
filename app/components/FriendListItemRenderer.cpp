/*
 * Builds a square friend tile once and redraws it for each player handed to it, by commitData() in
 * a list or by update() elsewhere. Both store the player, make sure the children exist and then
 * call draw(), which sets every part that depends on the player. Touches are measured from where
 * they began, and a short one sends VIEW_PLAYER_PROFILE with the current player. The tile shares
 * ownership of the player's record and reads it again on each draw, so changes to the record show
 * only after a redraw.
 */
#include "components/FriendListItemRenderer.h"

#include <cmath>
#include <string>

#include "components/BaseComponent.h"
#include "components/ImageLoader.h"
#include "constants/C_Color.h"
#include "controllers/AssetsController.h"
#include "controllers/LayoutController.h"
#include "controllers/UserInterfaceFactory.h"
#include "di/ServiceContainer.h"
#include "display/Events.h"
#include "display/Image.h"
#include "events/AppEvent.h"
#include "models/AppModel.h"
#include "models/ShortPlayer.h"
#include "ui/Label.h"
#include "util/StringUtil.h"

namespace {
constexpr float kNameX = 0.2f, kNameWidth = 0.72f;  // shares of the tile's side
}  // namespace

void FriendListItemRenderer::inject(di::Injector& in) {
    BaseListItemRenderer::inject(in);
    in.inject(appModel);
}

void FriendListItemRenderer::initialize() {
    // Without its services the tile stays unbuilt, and draw() does nothing until a later call
    // succeeds.
    if (built_ || !assets || !layoutCtrl || !uiFactory) return;
    built_ = true;
    const float side = static_cast<float>(layoutCtrl->relHeight(TILE_HEIGHT));
    picture_ = std::make_shared<ImageLoader>(side * 0.9f, side * 0.9f);
    picture_->setX(side * 0.05f);
    picture_->setY(side * 0.05f);
    picture_->setTouchable(false);
    addChild(picture_);
    picture_->setDefaultAvatar(assets->getImage("defaultAvatar"));
    frame_ = assets->getImage("friendMask");
    frame_->setName("friendFrame");
    frame_->setWidth(side);
    frame_->setHeight(side);
    addChild(frame_);
    // Scales a picture to height h and keeps its proportions: one of 40 by 80 fitted to 20 becomes
    // 10 wide. The width is set first, while height() still gives the old height; the other order
    // would lose the ratio.
    auto fit = [&](std::shared_ptr<display::Image>& img, const char* id, float h, float x, float y) {
        img = assets->getImage(id);
        img->setWidth(img->width() * h / std::max(1.0f, img->height()));
        img->setHeight(h);
        img->setX(x);
        img->setY(y);
        img->setTouchable(false);
        addChild(img);
    };
    fit(dot_, "onlineDot", side * 0.2f, 0, side * 0.8f);
    fit(dotShine_, "onlineDotShine", side * 0.2f, 0, side * 0.8f);
    fit(coin_, "coin", side * 0.16f, side * 0.03f, side * 0.03f);
    fit(star_, "xpIcon", side * 0.22f, side * 0.76f, 0);
    const double h = TILE_HEIGHT;
    // The tile is square in pixels, but label widths are in percent of the screen width. A side of
    // 150 on a screen 1500 wide gives 10.
    const double w = 100.0 * side / std::max(1.0, layoutCtrl->relWidth(100));
    money_ =
        uiFactory->getLabel("", h * 0.14, w * 0.6, h * 0.18, nullptr, "MyriadBoldCond", 0xFFE400, "left");
    money_->setX(side * 0.2f);
    addChild(money_);
    level_ = uiFactory->getLabel("", h * 0.13, w * 0.22, h * 0.22, nullptr, "MyriadBoldCond");
    level_->setX(side * 0.76f);
    addChild(level_);
    // The name runs from right of the dot to inside the frame's right border.
    name_ = uiFactory->getLabel("", h * 0.14, w * kNameWidth, h * 0.2, nullptr, "MyriadBold");
    name_->setX(side * kNameX);
    name_->setName("friendName");
    name_->setY(side * 0.78f);
    // Kept before any name is fitted, because fitName() has to go back to this size each time.
    nameSize_ = name_->format().size;
    addChild(name_);
    // The whole tile takes the touch: the frame covers it.
    on(
        display::Event::TOUCH,
        [this](di::Event& e) {
            // A tile with no player has no profile to open.
            if (!player_) return;
            const auto& te = static_cast<const display::TouchEvent&>(e);
            for (const auto& t : te.touches) {
                // The start is kept in a member because BEGAN and ENDED usually come in separate
                // events.
                if (t.phase == display::TouchPhase::BEGAN) touchStart_ = {t.globalX, t.globalY};
                if (t.phase != display::TouchPhase::ENDED) continue;
                // A finger that moved, whichever way, was dragging the list.
                if (std::hypot(t.globalX - touchStart_.x, t.globalY - touchStart_.y) >=
                    layoutCtrl->relWidth(TAP_SLOP))
                    return;
                AppEvent open(AppEvent::VIEW_PLAYER_PROFILE, player_);
                if (dispatcher) dispatcher->dispatchEvent(open);
                return;
            }
        },
        this);
    draw();
}

void FriendListItemRenderer::commitData() {
    // The data holds a shared pointer, and null is allowed: the tile then draws as empty.
    const auto* p = dataAs<std::shared_ptr<ShortPlayer>>();
    player_ = p ? *p : nullptr;
    initialize();
    draw();
}

void FriendListItemRenderer::update(std::shared_ptr<ShortPlayer> player) {
    player_ = std::move(player);
    initialize();
    draw();
}

// Sets the name in three steps: back to full size, shrink with fitText(), then cut from the end
// while it is still wider than its box. Each pass takes off at least one byte, so the loop ends
// even if nothing fits.
void FriendListItemRenderer::fitName(const std::string& text) {
    // A tile is reused for other friends: each name starts from the full size.
    name_->setFontSize(nameSize_);
    name_->setText(text);
    BaseComponent::fitText(*name_);
    // A name too long even at the smallest size loses letters from its end, never past the tile.
    std::string cut = text;
    while (!cut.empty() && name_->textWidth() > name_->boxWidth()) {
        // Removes a whole UTF-8 character, since half of one would be invalid text. For a final
        // "é", bytes C3 A9, the search starts at A9, sees a continuation byte, steps back to C3,
        // and both go.
        std::size_t end = cut.size() - 1;
        while (end > 0 && (static_cast<unsigned char>(cut[end]) & 0xC0) == 0x80) --end;
        cut.erase(end);
        while (!cut.empty() && cut.back() == ' ') cut.pop_back();
        // Spaces are dropped before the ellipsis: "Anna B" loses its B, then the space, and shows
        // as "Anna…". When no letters are left the ellipsis goes too.
        name_->setText(cut.empty() ? "" : cut + "\u2026");
    }
}

void FriendListItemRenderer::draw() {
    if (!built_) return;
    // With no player, a default record is drawn in its place, so nothing of the tile's last friend
    // stays on it.
    const ShortPlayer empty;
    const ShortPlayer& p = player_ ? *player_ : empty;
    if (p.fbAvatar)
        picture_->load(*p.fbAvatar);
    else
        picture_->removeImage();
    fitName(p.fbName ? StringUtil::shortenFbName(*p.fbName) : "");
    // A level of 0 or less hides both the number and the star, and the coin below likewise needs
    // money above 0.
    level_->setText(p.level > 0 ? std::to_string(p.level) : "");
    star_->setVisible(p.level > 0);
    money_->setText(StringUtil::shortenMoney(p.money));
    coin_->setVisible(p.money > 0);
    bool online = false;
    // A buddy entry decides the dot when there is one. Without it, the dot is online only if the
    // record is the local player's own, found by comparing user ids; anyone else counts as
    // offline.
    if (p.buddy) {
        online = p.buddy->isOnline;
    } else if (p.user && appModel && appModel->localPlayer && appModel->localPlayer->user) {
        online = p.user->id == appModel->localPlayer->user->id;
    }
    dotColor_ = online ? C_Color::USER_ONLINE : C_Color::USER_OFFLINE;
    dot_->setColor(dotColor_);
}
