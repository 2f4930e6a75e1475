#include "components/ChallengeWin.h"

#include <algorithm>

#include "components/BaseButton.h"
#include "components/FriendListItemRenderer.h"
#include "components/TierMenu.h"
#include "controllers/AssetsController.h"
#include "controllers/LayoutController.h"
#include "controllers/LocaleController.h"
#include "controllers/UserInterfaceFactory.h"
#include "di/ServiceContainer.h"
#include "display/Image.h"
#include "display/Quad.h"
#include "display/Sprite.h"
#include "events/AppEvent.h"
#include "models/ShortPlayer.h"

namespace {
constexpr double kVsHeight = 7, kMenuWidth = 30, kMenuHeight = 60, kMenuOverlap = 6, kHeaderHeight = 14;
}  // namespace

ChallengeWin::ChallengeWin(std::shared_ptr<ShortPlayer> me, std::shared_ptr<ShortPlayer> friendRecord,
                           std::int32_t tier, std::string itemEvent, bool tierMenuDisabled)
    : BaseWindow(std::nullopt, true),
      me_(std::move(me)),
      friend_(std::move(friendRecord)),
      tier_(tier),
      itemEvent_(std::move(itemEvent)),
      tierMenuDisabled_(tierMenuDisabled) {}

void ChallengeWin::draw() {
    // The tiles and the tier menu overlap, so they share one freely placed body rather than two
    // rows of the column (which would stack them and make the window taller than the screen).
    auto body = std::make_shared<display::Sprite>();
    body->setName("challengeBody");
    // In the column first: what is added under it is injected as it is added.
    addElement(body);
    auto row = std::make_shared<display::Sprite>();
    row->setName("playersRow");
    row->setTouchable(false);
    body->addChild(row);
    auto left = std::make_shared<FriendListItemRenderer>();
    left->setName("meTile");
    row->addChild(left);
    left->update(me_);
    float x = left->width() + static_cast<float>(layout->relWidth(AUTO_STEP_X));
    if (auto vs = assets->getImage("vsText")) {
        layout->propHeightScale(*vs, nullptr, kVsHeight);
        vs->setPosition(x, (left->height() - vs->height()) / 2);
        row->addChild(vs);
        x += vs->width() + static_cast<float>(layout->relWidth(AUTO_STEP_X));
    }
    auto right = std::make_shared<FriendListItemRenderer>();
    right->setName("friendTile");
    right->setX(x);
    row->addChild(right);
    right->update(friend_);
    // A tile sized by its frame, also when it shows no one.
    const float rowWidth = x + left->width();
    const float rowHeight = static_cast<float>(layout->relHeight(FriendListItemRenderer::TILE_HEIGHT));

    const auto menuRect = layout->subRect(0, 0, kMenuWidth, kMenuHeight);
    tierMenu_ = std::make_shared<TierMenu>(menuRect, 1, itemEvent_, !tierMenuDisabled_);
    tierMenu_->setName("challengeTierMenu");
    body->addChild(tierMenu_);
    tierMenu_->create();
    // The arrows of an outgoing challenge stand just outside the menu's rectangle.
    float arrows = 0;
    for (const auto& arrow : {tierMenu_->leftArrow(), tierMenu_->rightArrow()})
        if (arrow) arrows = std::max(arrows, arrow->width());
    const float width = std::max(rowWidth, menuRect.width + 2 * arrows);
    const float menuTop = rowHeight - static_cast<float>(layout->relHeight(kMenuOverlap));
    row->setX((width - rowWidth) / 2);
    tierMenu_->setPosition((width - menuRect.width) / 2, menuTop);
    const float height = menuTop + menuRect.height;
    // The strip holds every tier side by side: the body is clipped to the menu's page and its
    // arrows, so the cards off the page neither widen the window nor show beside it.
    auto area = std::make_shared<display::Quad>(width, height, 0x000000);
    area->setVisible(false);
    body->addChildAt(area, 0);
    body->setClipRect(display::Rectangle{0, 0, width, height});
    if (tierMenuDisabled_) tierMenu_->setPage(tier_);

    if (!tierMenuDisabled_) return;
    startRow();
    std::weak_ptr<display::DisplayObject> weak = weak_from_this();
    for (auto [key, skin, confirmIt] :
         {std::tuple{"T_Confirm", "blueBut", true}, std::tuple{"T_Cancel", "redBut", false}}) {
        auto but = uiFactory->getButton(BUT_WIDTH, BUT_HEIGHT, locale->getTranslation(key), skin);
        const std::string name = confirmIt ? "confirm" : "cancel";
        but->setName(name + "Button");
        const bool c = confirmIt;
        but->on(
            display::Event::TRIGGERED,
            [weak, c](di::Event&) {
                auto self = std::static_pointer_cast<ChallengeWin>(weak.lock());
                if (!self) return;
                c ? self->confirm() : self->cancel();
            },
            this);
        addElement(but);
    }
    endRow();
}

void ChallengeWin::confirm() {
    answer(AppEvent::FRIEND_CHALLENGE_ACCEPTED);
}

void ChallengeWin::cancel() {
    answer(AppEvent::FRIEND_CHALLENGE_DECLINED);
}

void ChallengeWin::answer(const char* type) {
    if (closeStarted()) return;
    AppEvent e(type);
    if (dispatcher) dispatcher->dispatchEvent(e);
    close();
}

void ChallengeWin::drawAfterSizing() {
    // The header stands half above the window's top edge. A window this tall, centred, would
    // leave it cut by the screen's top: the window moves down as far as the screen allows.
    const display::Rectangle bg = backgroundBounds();
    const double lift = layout->relHeight(kHeaderHeight) / 2;
    const double room = std::max(0.0, layout->relHeight(100) - bg.bottom());
    const double down = std::min(std::max(0.0, lift - bg.top()), room);
    if (down > 0) {
        _winBackground->setY(_winBackground->y() + static_cast<float>(down));
        _container->setY(_container->y() + static_cast<float>(down));
    }
    if (auto header = drawHeader("diceWindowHeader", kHeaderHeight)) header->setName("challengeHeader");
    if (!tierMenuDisabled_) {
        auto closeBut = drawCloseBut();
        (void)closeBut;
    }
}
