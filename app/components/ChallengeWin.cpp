#include "components/ChallengeWin.h"

#include "components/BaseButton.h"
#include "components/FriendListItemRenderer.h"
#include "components/TierMenu.h"
#include "controllers/AssetsController.h"
#include "controllers/LayoutController.h"
#include "controllers/LocaleController.h"
#include "controllers/UserInterfaceFactory.h"
#include "di/ServiceContainer.h"
#include "display/Image.h"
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
    auto row = startRow();
    row->setName("playersRow");
    auto left = std::make_shared<FriendListItemRenderer>();
    left->setName("meTile");
    addElement(left);
    left->update(me_);
    if (auto vs = assets->getImage("vsText")) {
        layout->propHeightScale(*vs, nullptr, kVsHeight);
        addElement(vs);
    }
    auto right = std::make_shared<FriendListItemRenderer>();
    right->setName("friendTile");
    addElement(right);
    right->update(friend_);
    endRow();
    row->setTouchable(false);
    addSpacer(1, 1);

    tierMenu_ = std::make_shared<TierMenu>(layout->subRect(0, 0, kMenuWidth, kMenuHeight), 1, itemEvent_,
                                           !tierMenuDisabled_);
    tierMenu_->setName("challengeTierMenu");
    addElement(tierMenu_);
    tierMenu_->create();
    if (tierMenuDisabled_) {
        // The strip holds every tier side by side; unclipped, the cards off the shown page would
        // widen the window far past the screen and push the shown card off it.
        const auto menuRect = layout->subRect(0, 0, kMenuWidth, kMenuHeight);
        tierMenu_->setClipRect(display::Rectangle{menuRect.x, menuRect.y, menuRect.width, menuRect.height});
    }
    tierMenu_->setY(tierMenu_->y() - static_cast<float>(layout->relHeight(kMenuOverlap)));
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
    if (auto header = drawHeader("diceWindowHeader", kHeaderHeight)) header->setName("challengeHeader");
    if (!tierMenuDisabled_) {
        auto closeBut = drawCloseBut();
        (void)closeBut;
    }
}
