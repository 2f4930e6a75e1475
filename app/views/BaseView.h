// Base of every screen: the full screens (lobby, card table) and the mini-game screens shown as
// overlays. It loads the atlases its screen needs before the screen is built, and offers the
// background, the "Lobby" and "Replay" buttons that end a mini-game, the table's tier badge and
// its gift button.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "components/BaseComponent.h"
#include "display/AssetStore.h"
#include "display/Image.h"

class BaseGameController;
class AppModel;
class ParticlesController;
class BaseButton;

class BaseView : public BaseComponent {
public:
    static constexpr double BG_FADE_IN = 0.5;
    static constexpr double BUTTON_FADE = 0.2;

    explicit BaseView(std::optional<display::Rectangle> layoutRect = std::nullopt);

    void inject(di::Injector& in) override;
    // Loads the screen's own atlases, then raises "VIEW_ASSETS_LOADED" on the screen itself (at
    // once, inside the add, when it has none).
    void postConstruct() override;
    bool viewAssetsLoaded() const { return assetsLoaded_; }

    // Replaces the background: covering the screen without distortion, centred, faded in.
    void setBackground(const std::string& texId);
    // A new play of the same mini-game in this screen (the game controller calls it on a replay).
    virtual void resetGame() {}
    // The badge of the selected stake tier with its prize.
    std::shared_ptr<display::Sprite> drawGameTier();

    // Releases the screen's own atlases, then everything a component owns.
    void destroy() override;

    const std::shared_ptr<display::Image>& background() const { return _bg; }
    const std::shared_ptr<BaseButton>& giftButton() const { return giftButton_; }

    std::shared_ptr<BaseGameController> gameController;
    std::shared_ptr<AppModel> appModel;
    std::shared_ptr<ParticlesController> particleController;

protected:
    // The "Lobby" and "Replay" buttons at the end of a mini-game; "Replay" raises `replayEventType`.
    // With `replayLeft` (stage units) the "Replay" button's left edge stands there instead of near
    // the screen's left edge, for a screen whose left side holds what must stay readable.
    void showButtons(const std::string& replayEventType, std::optional<float> replayLeft = std::nullopt);
    // The table's gift button: enabled once the gift countdown is complete, hidden when the gift
    // arrives (with a coin flight to the screen's corner).
    std::shared_ptr<BaseButton> drawGiftButton();
    // Scales a full-screen picture to cover the whole screen keeping its aspect, centred.
    void coverScreen(display::DisplayObject& picture) const;

    // Paths of the asset files this screen loads for itself (relative ones are in the app folder);
    // set by a subclass in its constructor.
    std::vector<std::string> _viewAssetIds;
    std::shared_ptr<display::Image> _bg;

private:
    void onViewAssetsProgress(double ratio);
    void raiseAssetsLoaded();
    void onGiftReceived();

    display::AssetStorePtr store_;
    bool storeAdded_ = false;
    bool assetsLoaded_ = false;
    std::shared_ptr<BaseButton> giftButton_;
};

using BaseViewPtr = std::shared_ptr<BaseView>;
