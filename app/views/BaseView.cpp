#include "views/BaseView.h"

#include <filesystem>

#include "components/BaseButton.h"
#include "constants/C_Color.h"
#include "controllers/AssetsController.h"
#include "controllers/BaseGameController.h"
#include "controllers/LayoutController.h"
#include "controllers/LocaleController.h"
#include "controllers/ParticlesController.h"
#include "controllers/UserInterfaceFactory.h"
#include "di/ServiceContainer.h"
#include "events/AppEvent.h"
#include "events/TimeEvent.h"
#include "models/AppModel.h"
#include "models/Countdown.h"
#include "runtime/AppFolder.h"
#include "runtime/Log.h"
#include "tween/Manager.h"
#include "ui/Label.h"

namespace {

constexpr double kMiniButWidth = 20, kMiniButHeight = 10;
constexpr double kMiniButSide = 3, kLobbyButBottom = 2, kReplayButBottom = 1.5;
constexpr float kReplayDisabledAlpha = 0.5f;
constexpr double kTierIconWidth = 9;
constexpr double kPrizeTextSize = 26, kPrizeWidth = 100, kPrizeHeight = 30;
constexpr double kGiftButWidth = 14, kGiftButHeight = 8;
constexpr double kGiftButRight = 1, kGiftButBottom = 1.5;
// Percentages of the gift button's own size, not of the screen.
constexpr double kGiftIconHeight = 60, kGiftIconX = 10, kGiftIconY = 20;

// An absolute path passes unchanged; a relative one is joined to the app folder and tidied as text
// only, so "a/../b.xml" becomes "b.xml" under the root whether or not the file exists.
std::string resolveAssetPath(const std::string& path) {
    std::filesystem::path p(path);
    if (p.is_absolute()) return path;
    return (runtime::AppFolder::get().root() / p).lexically_normal().string();
}

}  // namespace

BaseView::BaseView(std::optional<display::Rectangle> layoutRect) : BaseComponent(layoutRect) {}

void BaseView::inject(di::Injector& in) {
    BaseComponent::inject(in);
    in.inject(gameController, "gameController");
    in.inject(appModel);
    in.inject(particleController);
}

void BaseView::postConstruct() {
    // A screen that is added again (a reload) keeps what it has loaded.
    if (assetsLoaded_ || store_) return;
    if (_viewAssetIds.empty()) {
        raiseAssetsLoaded();
        return;
    }
    // The private store takes the shared store's scale factor, or 1 when there is no shared store.
    store_ = std::make_shared<display::AssetStore>(assets ? assets->scaleFactor() : 1.0f);
    for (const std::string& path : _viewAssetIds) store_->enqueue(resolveAssetPath(path));
    // Progress may arrive after the screen is gone: the weak pointer neither keeps the screen
    // alive nor lets the callback touch a dead one.
    std::weak_ptr<display::DisplayObject> weak = weak_from_this();
    store_->loadQueue([weak](double ratio) {
        if (auto self = weak.lock()) static_cast<BaseView&>(*self).onViewAssetsProgress(ratio);
    });
}

void BaseView::onViewAssetsProgress(double ratio) {
    // A destroyed screen can still be held by someone, so the lock alone is not enough; the loaded
    // flag keeps a repeated ratio of 1 from adding the store twice.
    if (ratio < 1 || assetsLoaded_ || destroyed()) return;
    if (assets) {
        assets->addManager(store_);
        storeAdded_ = true;
    }
    raiseAssetsLoaded();
}

void BaseView::raiseAssetsLoaded() {
    // Set before dispatching, so a listener that asks viewAssetsLoaded() already gets true.
    assetsLoaded_ = true;
    AppEvent e(AppEvent::VIEW_ASSETS_LOADED);
    dispatchEvent(e);
}

void BaseView::destroy() {
    if (destroyed()) return;
    if (store_) {
        // A screen destroyed while still loading never joined the shared store, so there is
        // nothing to remove from it.
        if (storeAdded_ && assets) assets->removeManager(store_);
        store_.reset();
        storeAdded_ = false;
    }
    BaseComponent::destroy();
}

void BaseView::setBackground(const std::string& texId) {
    if (_bg) {
        // The old picture's fade may still be running; it is stopped before the picture goes.
        tween::killTweensOf(_bg.get());
        _bg->removeFromParent(true);
    }
    _bg = assets->getImage(texId);
    _bg->setName("background");
    addChild(_bg);
    coverScreen(*_bg);
    addTween(tween::from(_bg, BG_FADE_IN, {{"alpha", 0}}));
}

void BaseView::coverScreen(display::DisplayObject& picture) const {
    // The full screen height, as the art is drawn for 16:9; on a wider screen (a 19.5:9 phone)
    // the full width instead, so no bare bars show at the sides. Never stretched: the picture
    // keeps its aspect and what overflows is centred off the screen.
    layout->propHeightScale(picture, nullptr, 100);
    // On a 1950x900 screen, 16:9 art scaled to the height is 1600 wide, so it is rescaled to
    // 1950x1097 and loses about 98 at top and bottom. On 1200x900 it stays 1600 wide and loses 200
    // at each side.
    if (picture.width() < layout->relWidth(100)) layout->propWidthScale(picture, nullptr, 100);
    layout->horizontalAlignCenter(picture);
    layout->verticalAlignMiddle(picture);
}

void BaseView::showButtons(const std::string& replayEventType, std::optional<float> replayLeft) {
    auto lobbyBut = uiFactory->getButton(kMiniButWidth, kMiniButHeight, locale->getTranslation("T_Lobby"));
    lobbyBut->setName("lobbyBut");
    addChild(lobbyBut);
    layout->horizontalAlignRight(*lobbyBut, nullptr, kMiniButSide);
    layout->verticalAlignBottom(*lobbyBut, nullptr, kLobbyButBottom);
    lobbyBut->on(
        display::Event::TRIGGERED,
        [this](di::Event&) {
            AppEvent e(AppEvent::GOTO_LOBBY_REQ);
            dispatcher->dispatchEvent(e);
        },
        this);
    addTween(tween::from(lobbyBut, BUTTON_FADE, {{"alpha", 0}}));

    auto replayBut =
        uiFactory->getButton(kMiniButWidth, kMiniButHeight, locale->getTranslation("T_Replay"), "redBut");
    replayBut->setName("replayBut");
    addChild(replayBut);
    layout->horizontalAlignLeft(*replayBut, nullptr, kMiniButSide);
    if (replayLeft) replayBut->setX(*replayLeft);
    layout->verticalAlignBottom(*replayBut, nullptr, kReplayButBottom);
    replayBut->setAlpha(0);
    // Shown even when the next play would be free: the price decides.
    if (appModel->playerHasMinigameFee()) {
        setEnabled(replayBut, true, 0, BUTTON_FADE);
    } else {
        setEnabled(replayBut, false, kReplayDisabledAlpha, BUTTON_FADE);
    }
    std::weak_ptr<display::DisplayObject> weakLobby = lobbyBut, weakReplay = replayBut;
    replayBut->on(
        display::Event::TRIGGERED,
        [this, weakLobby, weakReplay, replayEventType](di::Event&) {
            for (const auto& weak : {weakLobby, weakReplay})
                if (auto b = weak.lock()) setEnabled(b, false, 0, BUTTON_FADE);
            AppEvent e(replayEventType);
            dispatcher->dispatchEvent(e);
        },
        this);
}

// Returns the badge unattached: the caller adds it to the screen and places it.
std::shared_ptr<display::Sprite> BaseView::drawGameTier() {
    auto badge = std::make_shared<display::Sprite>();
    badge->setName("gameTier");
    const std::int32_t tier = appModel->tierSelected;
    auto icon = assets->getImage("tier_symbol_" + std::to_string(tier) + "_icon");
    icon->setName("tierIcon");
    icon->setTouchable(false);
    layout->propWidthScale(*icon, nullptr, kTierIconWidth);
    badge->addChild(icon);

    std::string prize = "?";
    // PRIZES is indexed only for a valid tier; otherwise the label keeps "?".
    if (appModel->isValidTier(tier)) prize = std::to_string(appModel->PRIZES[static_cast<std::size_t>(tier)]);
    // Measured after scaling, so the label is laid out against the icon's final size.
    const display::Rectangle iconRect{0, 0, icon->width(), icon->height()};
    auto label =
        uiFactory->getLabel(locale->getTranslation("T_Prize") + " : " + prize + "$", kPrizeTextSize,
                            kPrizeWidth, kPrizeHeight, &iconRect, "MyriadBoldCond", C_Color::PRIZE_GOLD);
    label->setName("tierPrize");
    // Wider than the badge in some languages and for the large prizes: it shrinks, rather than
    // run off the screen's edge.
    fitText(*label);
    label->setPosition(icon->x(), icon->y() + icon->height());
    badge->addChild(label);
    return badge;
}

std::shared_ptr<BaseButton> BaseView::drawGiftButton() {
    const display::Rectangle labelRect{30, 25, 50, 50};
    giftButton_ =
        uiFactory->getButton(kGiftButWidth, kGiftButHeight, locale->getTranslation("T_CollectGiftNow"),
                             "redBut", nullptr, &labelRect, "MyriadBold");
    giftButton_->setName("giftBut");
    addChild(giftButton_);
    layout->horizontalAlignRight(*giftButton_, nullptr, kGiftButRight);
    layout->verticalAlignBottom(*giftButton_, nullptr, kGiftButBottom);

    auto icon = assets->getImage("giftIcon");
    icon->setName("giftIcon");
    icon->setTouchable(false);
    const display::Rectangle butRect{0, 0, giftButton_->width(), giftButton_->height()};
    // For a 200x80 button the icon is 48 high and sits at (20, 16), in the button's own
    // coordinates.
    layout->propHeightScale(*icon, &butRect, kGiftIconHeight);
    icon->setPosition(static_cast<float>(layout->relWidth(kGiftIconX, &butRect)),
                      static_cast<float>(layout->relHeight(kGiftIconY, &butRect)));
    giftButton_->addChild(icon);

    giftButton_->on(
        display::Event::TRIGGERED,
        [this](di::Event&) {
            AppEvent e(AppEvent::GIFT_REQ);
            dispatcher->dispatchEvent(e);
        },
        this);

    auto player = appModel->localPlayer;
    // A finished countdown shows the button now, a running one shows it on completion; without a
    // player it stays hidden and no countdown is watched.
    if (player && player->giftCountdown->isComplete()) {
        setEnabled(giftButton_, true);
    } else {
        giftButton_->setAlpha(0);
        giftButton_->setVisible(false);
        giftButton_->setTouchable(false);
        if (player) {
            std::weak_ptr<BaseButton> weak = giftButton_;
            addMap(player->giftCountdown, TimeEvent::COMPLETE, [this, weak](di::Event&) {
                if (auto b = weak.lock()) setEnabled(b, true);
            });
        }
    }
    addMap(dispatcher, AppEvent::GIFT_RECEIVED, this, &BaseView::onGiftReceived);
    return giftButton_;
}

void BaseView::onGiftReceived() {
    if (!giftButton_) return;
    setEnabled(giftButton_, false, 0);
    if (!particleController) return;
    // The flight runs in global coordinates, from the button's origin to the stage's (0, 0).
    const display::Point from = giftButton_->localToGlobal({0, 0});
    const display::Point to{0, 0};
    particleController->animateParticles(from, to, "coin");
}
