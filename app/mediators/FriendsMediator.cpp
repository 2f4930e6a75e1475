/*
 * Two sets of listeners run here. Those on the mediator itself, added in postConstruct, create the
 * banner once assets are loaded and slide it at each buddy update. Those keyed by the bar start in
 * menuAdded and end in menuRemoved, which the injector's view hooks call, so the bar's set can be
 * dropped without touching the banner's.
 */
#include "mediators/FriendsMediator.h"

#include "components/FriendNotif.h"
#include "components/FriendsMenu.h"
#include "controllers/BaseGameController.h"
#include "controllers/LayoutController.h"
#include "di/ServiceContainer.h"
#include "display/Sprite.h"
#include "events/AppEvent.h"
#include "models/AppModel.h"
#include "models/FriendModel.h"
#include "tween/Manager.h"

FriendsMediator::~FriendsMediator() {
    if (dispatcher) dispatcher->offAll(this);
    if (friendModel) friendModel->offAll(this);
}

void FriendsMediator::inject(di::Injector& in) {
    BaseMediator::inject(in);
    in.inject(friendModel);
    in.inject(appModel);
    // The bar is filled while it is under the root: from its add to its removal, not its destroy.
    in.onViewAdded<FriendsMenu>([this](FriendsMenu& menu) {
        menuAdded(std::static_pointer_cast<FriendsMenu>(menu.shared_from_this()));
    });
    in.onViewRemoved<FriendsMenu>([this](FriendsMenu& menu) { menuRemoved(menu); });
}

void FriendsMediator::postConstruct() {
    if (!dispatcher) return;
    dispatcher->on(AppEvent::ASSETS_LOADED, this, &FriendsMediator::onAssetsLoaded);
    dispatcher->on(AppEvent::BUDDY_UPDATE, this, &FriendsMediator::onBuddyUpdate);
}

void FriendsMediator::menuAdded(const std::shared_ptr<FriendsMenu>& menu) {
    if (!menu) return;
    // A second bar pushes out the first, whose listeners must go while menu_ still points to it:
    // menuRemoved ignores any bar but the current one.
    if (menu_ && menu_ != menu) menuRemoved(*menu_);
    menu_ = menu;
    menu_->create();
    fill();
    if (dispatcher) {
        dispatcher->on(
            AppEvent::BUDDY_UPDATE,
            [this](di::Event&) {
                if (menu_) menu_->updateFriends();
            },
            menu_.get());
        dispatcher->on(
            AppEvent::USER_UPDATED, [this](di::Event&) { fill(); }, menu_.get());
    }
    if (friendModel)
        friendModel->on(
            AppEvent::MODEL_UPDATED, [this](di::Event&) { fill(); }, menu_.get());
}

void FriendsMediator::menuRemoved(FriendsMenu& menu) {
    // The late removal of a bar that was already replaced must not clear its successor.
    if (menu_.get() != &menu) return;
    if (dispatcher) dispatcher->offAll(&menu);
    if (friendModel) friendModel->offAll(&menu);
    menu_.reset();
}

void FriendsMediator::fill() {
    if (!menu_ || !friendModel) return;
    const auto& me = appModel ? appModel->localPlayer : nullptr;
    menu_->setFriends(me && me->hasFbActive() ? friendModel->friends() : friendModel->fakeFriends);
}

void FriendsMediator::onAssetsLoaded(di::Event&) {
    // A repeated event finds banner_ set and adds no second banner.
    if (banner_ || !gameController || !gameController->getParticleLayer()) return;
    auto& layout = *gameController->layout;
    banner_ = std::make_shared<FriendNotif>(layout.visVP);
    gameController->getParticleLayer()->addChild(banner_);
    banner_->create();
    banner_->setX(static_cast<float>(layout.relWidth(LEFT)));
    // The same height the hiding tween ends on, so the first slide starts where later ones do.
    banner_->setY(static_cast<float>(layout.relHeight(100)));
    banner_->setAlpha(0);
    banner_->setVisible(false);
    banner_->setTouchable(false);
}

void FriendsMediator::onBuddyUpdate(di::Event& e) {
    const auto* p = e.dataAs<std::shared_ptr<ShortPlayer>>();
    if (!p || !*p || !banner_ || !gameController) return;
    banner_->update(*p);
    auto& layout = *gameController->layout;
    // BOTTOM places the lower edge: if relHeight(97) is 698 and the banner is 60 high, y is 638.
    // The height is read after update, when the new content is in.
    const double shown = layout.relHeight(BOTTOM) - banner_->height();
    const double hidden = layout.relHeight(100);
    banner_->setVisible(true);
    banner_->addTween(
        tween::to(banner_, SHOW_TIME, {{"y", shown}, {"alpha", 1}}, {.ease = tween::ease::strongOut}));
    // Both tweens move the same banner, so this one must not overwrite the first. Its delay counts
    // from now: 1 s of sliding in, then 2 s at rest.
    banner_->addTween(tween::to(banner_, HIDE_TIME, {{"y", hidden}, {"autoAlpha", 0}},
                                {.delay = HIDE_DELAY, .overwrite = false}));
}
