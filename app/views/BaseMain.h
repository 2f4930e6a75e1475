// The root object of the display framework: it builds the service container, shows the loading
// screen while the asset store loads, and raises "ASSETS_LOADED" once loading is over.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "di/ServiceContainer.h"
#include "display/AssetStore.h"
#include "display/Image.h"
#include "display/Sprite.h"
#include "runtime/FrameLoop.h"

class LayoutController;
class UserInterfaceFactory;
class LocaleController;
namespace ui {
class Label;
class ProgressBar;
}  // namespace ui

class BaseMain : public display::Sprite {
public:
    BaseMain();
    ~BaseMain() override;

    // Analytics settings, copied into the analytics service at start-up.
    std::optional<std::string> IOS_MOBILE_ANALYTICS_ID;
    std::optional<std::string> ANDROID_MOBILE_ANALYTICS_ID;
    std::optional<std::string> ANALYTICS_SERVER_APP_KEY;
    std::optional<std::string> ANALYTICS_SERVER_HOST;
    std::optional<std::string> WEB_ANALYTICS_ID_IOS;
    std::optional<std::string> WEB_ANALYTICS_ID_ANDROID;

    void addExtraBeans(std::vector<di::ServiceEntry> extraBeans);
    const std::vector<di::ServiceEntry>& extraBeans() const { return _extraBeans; }

    // Keeps the store and the splash textures and builds the service container.
    void start(display::AssetStorePtr assets, display::TexturePtr logoTexture, display::TexturePtr loadingBg,
               runtime::FrameLoop& loop);
    // Builds the loading screen and starts the asset queue.
    void loadAssets(display::AssetStorePtr assets);

    di::ServiceContainer* serviceContainer() const { return _serviceContainer.get(); }
    // The packages of the container's configuration, the app's own first.
    std::vector<std::string> eventPackages() const;
    std::vector<std::string> viewPackages() const;
    // Lets go of the services, the display tree and the screens; the app's end. The container
    // holds the root itself ("displayRoot"), so without this the whole graph outlives the app.
    void shutdown();
    // Pictures of the loading bar (the packaged splash pictures of the bar).
    display::TexturePtr loadingBarBgTexture, loadingBarFillTexture;

    bool assetsLoadedRaised() const { return assetsLoadedRaised_; }
    // The last ratio the asset store reported (-1 before the first report).
    double loadingProgress() const { return progress_; }

protected:
    // One progress report of the asset store (a ratio from 0 to 1).
    void onProgress(double ratio);
    void disposeAssets();
    void startGame();

    // The three service lists of the app, in registration order.
    virtual std::vector<di::ServiceEntry> servicesList();

    // Package names added to the container's configuration after the app's own ("events"; "views"
    // and "components"). Only a view class directly in a view package (its VIEW_PACKAGE) reaches the
    // view hooks; the event packages change nothing.
    std::vector<std::string> _extraEventPackages, _extraViewPackages;
    std::vector<di::ServiceEntry> _extraBeans;
    std::unique_ptr<di::ServiceContainer> _serviceContainer;

    std::shared_ptr<di::EventBus> dispatcher;
    std::shared_ptr<LayoutController> layout;
    std::shared_ptr<UserInterfaceFactory> uiFactory;
    std::shared_ptr<LocaleController> locale;

private:
    void initServiceContainer();
    void checkInitialized(double dt);

    display::AssetStorePtr assets_;
    display::TexturePtr logoTexture_, loadingBgTexture_;
    runtime::FrameLoop* loop_ = nullptr;
    runtime::StepHandle initCheck_;
    runtime::StepHandle serverPoll_;
    // The one-second timer, the picture downloads and the sound bookkeeping, moved by the frame loop.
    runtime::StepHandle timerStep_, cacheStep_, soundStep_, storeStep_;

    // The loading screen.
    std::shared_ptr<display::Sprite> loadingScreen_;
    std::shared_ptr<display::Image> bg_, logo_;
    std::shared_ptr<ui::ProgressBar> bar_;
    std::shared_ptr<ui::Label> label_;
    double progress_ = -1;
    bool loadEnded_ = false;
    bool assetsLoadedRaised_ = false;
};
