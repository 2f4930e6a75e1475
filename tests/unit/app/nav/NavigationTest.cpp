// Full screens, overlay screens and the base screen's own parts.
#include "Fixtures.h"
#include "NavKit.h"
#include "components/BaseButton.h"
#include "components/FriendNotif.h"
#include "components/FriendsMenu.h"
#include "controllers/AssetsController.h"
#include "display/AssetStore.h"
#include "display/Quad.h"
#include "events/AppEvent.h"
#include "mediators/FriendsMediator.h"
#include "models/AppModel.h"
#include "models/FriendModel.h"
#include "models/ShortPlayer.h"
#include "ui/Label.h"
#include "ui/List.h"

namespace navtest {
namespace {

// Puts screens, overlays and single components into a running app and checks the display tree, the
// bus events and the models afterwards. Navigation goes through game(), while tests of one part
// add it under the root or the particle layer themselves. count reads app_ directly, so app() has
// to run earlier in the same test. It scans a log that grows during the test, so expected numbers
// are totals, not increases. Fades, delayed steps and atlas loads move on through advance, which
// lets a test stop in the middle of one.
class Navigation : public NavTest {
protected:
    TestKing& game() { return *app().game; }
    std::size_t count(const std::string& type) const {
        // std::count gives a signed number; the cast lets callers compare it with 1u without
        // mixing signedness.
        return static_cast<std::size_t>(std::count(app_->busEvents.begin(), app_->busEvents.end(), type));
    }
};

TEST_F(Navigation, TheSameClassChangesNothingUnlessReloadedWhichBuildsItAnew) {
    app().game->navigateToView(ViewClass::of<CountingView>());
    // This pointer keeps the first screen alive after the controller lets go of it, so its
    // destroyed state and parent can still be read, and its address can't be reused by the second
    // screen.
    auto first = std::dynamic_pointer_cast<CountingView>(game().mainView());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->creates, 1);
    EXPECT_EQ(count(AppEvent::NAVIGATION_COMPLETE), 1u);
    EXPECT_EQ(count(AppEvent::NAVIGATE_FROM_VIEW), 0u) << "there was no screen to leave";

    // Asking for the class already shown must keep the same instance and raise no second
    // completion event.
    game().navigateToView(ViewClass::of<CountingView>());
    EXPECT_EQ(game().mainView(), first);
    EXPECT_EQ(count(AppEvent::NAVIGATION_COMPLETE), 1u);

    // A reload replaces the screen although the class is the same. It counts as leaving one screen
    // and completing another, so the totals become 1 and 2.
    game().reloadView();
    auto second = std::dynamic_pointer_cast<CountingView>(game().mainView());
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_TRUE(first->destroyed());
    EXPECT_EQ(first->parent(), nullptr);
    EXPECT_EQ(second->creates, 1);
    EXPECT_EQ(count(AppEvent::NAVIGATION_COMPLETE), 2u);
    EXPECT_EQ(count(AppEvent::NAVIGATE_FROM_VIEW), 1u);
    // One child means the old screen left the layer and was not merely covered by the new one.
    EXPECT_EQ(game().getViewLayer()->numChildren(), 1);
}

TEST_F(Navigation, ANavigationAskedForWhileAScreenLoadsIsDroppedAndTheAtlasGoesWithTheScreen) {
    ViewClass atlas = ViewClass::of<AtlasView>();
    game().navigateToView(atlas);
    // No app time has passed since the request, so the atlas can't have finished loading and the
    // navigation is still open.
    ASSERT_TRUE(game().navigationInProgress());
    auto view = game().mainView();
    EXPECT_FALSE(view->viewAssetsLoaded());
    EXPECT_EQ(view->numChildren(), 0) << "built only once its atlas is there";

    game().navigateToView(ViewClass::of<CountingView>());
    EXPECT_EQ(game().viewClass(), atlas) << "dropped, not queued";
    EXPECT_EQ(game().mainView(), view);

    // Two seconds are 120 frames, enough for the atlas to load and the screen to be completed.
    app().advance(2);
    ASSERT_FALSE(game().navigationInProgress());
    // A total of 1 also shows that the dropped request did not run late, once loading was over.
    EXPECT_EQ(count(AppEvent::NAVIGATION_COMPLETE), 1u);
    // A name that exists nowhere gives the texture returned for failed lookups. Comparing with it
    // tells whether slotMachineBack is loaded or released, without a separate query.
    auto emptyTex = app().assets->getTexture("no such picture");
    EXPECT_NE(app().assets->getTexture("slotMachineBack"), emptyTex);

    game().navigateToView(ViewClass::of<CountingView>());
    EXPECT_TRUE(game().viewClass().is<CountingView>());
    EXPECT_TRUE(view->destroyed());
    EXPECT_EQ(app().assets->getTexture("slotMachineBack"), emptyTex) << "the screen's atlas is released";
}

TEST_F(Navigation, AnOverlayShadesTheScreenSitsInItsFrameAndOnlyResetsWhenAskedAgain) {
    game().navigateToView(ViewClass::of<CountingView>());
    auto main = game().mainView();
    game().addOverlayView(ViewClass::of<CountingView>());
    auto overlay = std::dynamic_pointer_cast<CountingView>(game().overlayView());
    ASSERT_TRUE(overlay);
    // The screen below stays in place but takes no touches while the overlay is open.
    EXPECT_FALSE(main->touchable());
    EXPECT_EQ(overlay->creates, 1);
    // An overlay at 70 % leaves 15 % on each side: 0.15 x 1280 = 192 and 0.15 x 720 = 108.
    EXPECT_FLOAT_EQ(overlay->x(), 192);
    EXPECT_FLOAT_EQ(overlay->y(), 108);
    EXPECT_FLOAT_EQ(overlay->scaleX(), 0.7f);

    auto layer = game().getOverlayViewLayer();
    auto* shade = dynamic_cast<display::Quad*>(layer->getChildByName("overlayShade").get());
    auto* frame = dynamic_cast<display::Quad*>(layer->getChildByName("overlayFrame").get());
    // Both casts give null when the child is absent or of another type, so stop here before the
    // pointers are used.
    ASSERT_TRUE(shade && frame);
    EXPECT_EQ(layer->getChildIndex(frame) + 1, layer->getChildIndex(overlay.get()))
        << "just below the screen";
    // Border 0.5 % of 720 (3.6, to the pixel 4) on every side of 70 % x 70 %.
    EXPECT_FLOAT_EQ(frame->x(), 188);
    EXPECT_FLOAT_EQ(frame->y(), 104);
    // The overlay covers 896 x 504. Adding 4 on both sides gives 904 x 512, and the corner moves
    // from 192, 108 to 188, 104.
    EXPECT_FLOAT_EQ(frame->width(), 904);
    EXPECT_FLOAT_EQ(frame->height(), 512);
    // The shade fades in, so its final alpha can be read only after some app time.
    app().advance(0.5);
    EXPECT_NEAR(shade->alpha(), 0.18, 1e-4);

    // A different class is asked for on purpose: the same instance must remain and its reset
    // counter must go to 1.
    game().addOverlayView(ViewClass::of<AtlasView>());
    EXPECT_EQ(game().overlayView(), overlay) << "an open overlay is reset, whatever class is asked for";
    EXPECT_EQ(overlay->resets, 1);

    // With an overlay open, the lobby request closes just the overlay; the main screen stays and
    // becomes touchable again.
    app().bus->dispatchEventWith(AppEvent::GOTO_LOBBY_REQ);
    EXPECT_EQ(game().overlayView(), nullptr);
    EXPECT_TRUE(overlay->destroyed());
    EXPECT_TRUE(main->touchable());
    // The shade and the frame have to leave with the overlay, or they would go on covering the
    // screen.
    EXPECT_EQ(layer->numChildren(), 0);
    game().hideOverlay();  // none open: nothing
    EXPECT_EQ(game().mainView(), main);
}

// The base screen's parts, on a screen that shows them at once.
class PartsView : public BaseView {
public:
    using BaseView::drawGiftButton;
    using BaseView::showButtons;
};

TEST_F(Navigation, AScreenWithoutAtlasesIsReadyInsideItsAdd) {
    auto view = std::make_shared<PartsView>();
    bool ready = false;
    // The listener goes on before the add because the event is raised during addChild; registered
    // afterwards, it would miss it.
    view->on(AppEvent::VIEW_ASSETS_LOADED, [&](di::Event&) { ready = true; });
    app().root->addChild(view);
    EXPECT_TRUE(ready);
}

TEST_F(Navigation, ReplayShowsHalfFadedAndDeadWithoutThePriceAndEveryGameAddsAPair) {
    auto view = std::make_shared<PartsView>();
    app().root->addChild(view);
    app().login(apptest::fullLoginReply());
    // Price and money are set after the login, because its reply brings the player's own figures.
    app().model->MINIGAME_PRICE = 100;
    app().model->localPlayer->money = 99;
    view->showButtons(AppEvent::SLOT_GAME_REQ);
    app().advance(0.5);
    auto replay = view->getChildByName("replayBut");
    ASSERT_TRUE(replay);
    EXPECT_NEAR(replay->alpha(), 0.5, 1e-4);
    EXPECT_FALSE(replay->touchable());

    // Exactly the price is enough: 99 of 100 leaves the button dead, 100 of 100 makes it live.
    app().model->localPlayer->money = 100;
    view->showButtons(AppEvent::SLOT_GAME_REQ);
    app().advance(0.5);
    int lobbyButs = 0, replayButs = 0;
    for (const auto& c : view->children()) {
        // Each comparison adds 0 or 1. Two of each name means the second call added a new pair and
        // left the first one standing.
        lobbyButs += c->name() == "lobbyBut";
        replayButs += c->name() == "replayBut";
    }
    EXPECT_EQ(lobbyButs, 2);
    EXPECT_EQ(replayButs, 2);
    // A lookup by name would not tell the two pairs apart, so the newest child is taken from the
    // end of the list.
    EXPECT_EQ(view->children().back()->alpha(), 1);
    EXPECT_TRUE(view->children().back()->touchable());
}

TEST_F(Navigation, TheTierBadgeShowsTheSelectedTiersPrize) {
    auto view = std::make_shared<PartsView>();
    app().root->addChild(view);
    app().model->PRIZES.assign(12, 0);
    // Only the selected tier has a prize other than 0, so reading a wrong index would show in the
    // text.
    app().model->PRIZES[3] = 5000;
    app().model->tierSelected = 3;
    auto badge = view->drawGameTier();
    auto* label = dynamic_cast<ui::Label*>(badge->getChildByName("tierPrize").get());
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "Prize : 5000$");
}

TEST_F(Navigation, TheGiftButtonWaitsForItsCountdownAndHidesForGoodWhenTheGiftCame) {
    auto view = std::make_shared<PartsView>();
    app().root->addChild(view);
    app().login(apptest::fullLoginReply());
    auto& countdown = *app().model->localPlayer->giftCountdown;
    // Set before the button is drawn, so that it starts out hidden.
    countdown.setSecondsRemaining(5);
    auto gift = view->drawGiftButton();
    EXPECT_FALSE(gift->visible());
    // The countdown is put to 0 directly, with no tick event raised; the button has to notice
    // while app time moves.
    countdown.setSecondsRemaining(0);
    app().advance(0.5);
    EXPECT_TRUE(gift->visible());
    EXPECT_TRUE(gift->touchable());

    app().bus->dispatchEventWith(AppEvent::GIFT_RECEIVED);
    app().advance(0.5);
    EXPECT_FALSE(gift->visible());
    EXPECT_FALSE(gift->touchable());
}

// A component that moves itself holds itself through its tween until the tween ends; the app may
// end first.
// The friends mediator hears of the bar through the container's view hooks: it builds and fills
// the bar when it is added under the root and stops filling it the moment it leaves the tree,
// destroyed or not; added again, it is filled again.
TEST_F(Navigation, TheFriendsBarIsFilledFromItsAddUntilItsRemovalFromTheTree) {
    auto friends = app().container->get<FriendModel>();
    auto& layer = *game().getParticleLayer();
    auto bar = std::make_shared<FriendsMenu>(std::nullopt);
    // The bar has no list until it is built; that counts as 0 entries and not as a null access.
    auto shown = [&] { return bar->list() ? bar->list()->dataProvider()->length() : std::size_t{0}; };
    auto fakes = [&](std::size_t n) {
        // All n entries point to the same player, which is enough because only the length is
        // compared. Changing the vector tells nobody, hence the event after it.
        friends->fakeFriends.assign(n, std::make_shared<ShortPlayer>());
        friends->dispatchEventWith(AppEvent::MODEL_UPDATED);
    };

    layer.addChild(bar);
    ASSERT_NE(bar->findByName("woodBottom"), nullptr) << "not built on its add";
    fakes(3);
    EXPECT_EQ(shown(), 3u);

    layer.removeChild(bar.get());
    // The model now holds 5 friends while the detached bar must still show 3.
    fakes(5);
    EXPECT_EQ(shown(), 3u) << "still filled after it left the tree";

    // No model event follows this add, so the 5 entries must come from the add itself.
    layer.addChild(bar);
    EXPECT_EQ(shown(), 5u) << "not filled again on its next add";
    // Here the bar is destroyed while still in the tree and removed afterwards; the sequence only
    // has to run through.
    bar->destroy();
    layer.removeChild(bar.get());
}

TEST_F(Navigation, AtTheAppsEndTheParticleLayersComponentsCaughtMidTweenAreLetGo) {
    app().assetsLoaded();
    auto& layer = *game().getParticleLayer();
    struct Case {
        const char* where;
        std::shared_ptr<display::Sprite> parent;
        // Weak, so that the test itself doesn't keep the component alive and expiry shows whether
        // the app let go.
        std::weak_ptr<BaseComponent> component;
    };
    std::vector<Case> cases{{"on the layer", game().getParticleLayer(), {}},
                            {"inside a plain sprite on the layer", std::make_shared<display::Sprite>(), {}}};
    // The plain sprite has to hang on the layer, or releasing the screens would not reach the
    // component inside it.
    layer.addChild(cases[1].parent);
    for (auto& c : cases) {
        auto component = std::make_shared<BaseComponent>(std::nullopt);
        c.parent->addChild(component);
        // Ten seconds far outlast the app time this test spends, so the tween is still running at
        // the release. After each round the local pointer is gone, leaving the parent and the
        // tween to hold the component.
        component->addTween(tween::to(component, 10, {{"alpha", 0}}));
        c.component = component;
    }

    // The friend banner slides in on a friend's online change and out again seconds later.
    auto mediator = app().container->get<FriendsMediator>();
    std::weak_ptr<FriendNotif> banner = mediator->banner();
    ASSERT_FALSE(banner.expired());
    AppEvent online(AppEvent::BUDDY_UPDATE, std::make_shared<ShortPlayer>());
    app().bus->dispatchEvent(online);
    // After 1.5 seconds the banner is shown and its one remaining tween is the slide out, so the
    // release below catches it midway.
    app().advance(1.5);
    ASSERT_EQ(banner.lock()->registeredTweenCount(), 1u) << "the slide out is still to come";

    game().releaseScreens();
    // The test's own hold on the plain sprite must go too, since a living parent could keep its
    // child alive.
    cases[1].parent.reset();
    app().advance(1.0 / 60);  // the tween manager drops stopped tweens at its next frame
    for (const auto& c : cases) EXPECT_TRUE(c.component.expired()) << c.where;
    // A count of 1 means that neither the tween nor the display tree still holds the banner.
    EXPECT_EQ(banner.use_count(), 1) << "only its owner, the friends mediator, holds the banner";
    EXPECT_TRUE(banner.lock()->destroyed());
}

}  // namespace
}  // namespace navtest
