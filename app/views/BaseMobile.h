// The native entry of the app: the splash, the stage, the asset store, the display framework with
// its root, the choice of the platform-dependent services, and activation.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "di/ServiceContainer.h"
#include "display/AssetStore.h"
#include "display/Image.h"
#include "display/Sprite.h"
#include "runtime/FrameLoop.h"
#include "runtime/InputPump.h"
#include "views/NativeStage.h"

class BaseMain;

// The display framework as the entry object sees it: the stage it draws, the root it created,
// and whether it runs (a stopped framework neither renders nor raises frames).
struct GpuDisplay {
    std::shared_ptr<BaseMain> root;
    bool running = false;
    bool renderingSuspended = false;
};

class BaseMobile {
public:
    virtual ~BaseMobile();
    BaseMobile(const BaseMobile&) = delete;
    BaseMobile& operator=(const BaseMobile&) = delete;

    // Answers the display framework's event that its root object exists.
    void onRootCreated();
    void onActivated();
    void onDeactivated();

    const GpuDisplay& gpuDisplay() const { return _mGpuDisplay; }
    const display::AssetStorePtr& assets() const { return _assets; }
    bool isIOS() const { return isIOS_; }
    bool facebookExtensionCreated() const { return fbExtension_; }

    // The platform services chosen for a device, in the order they are appended to the root:
    // "analytics", "purchaseController", "fbController", "localNotif", "advertise".
    static std::vector<di::ServiceEntry> choosePlatformServices(const runtime::DeviceProfile& device,
                                                                const BaseMain& root,
                                                                const std::string& fbAppId,
                                                                const std::string& videoAdIosId,
                                                                const std::string& videoAdAndroidId);

protected:
    // The subclass has set its settings before this runs.
    BaseMobile(NativeStage native, std::function<std::shared_ptr<BaseMain>()> mainClass);

    // Settings of the build, set by the entry object.
    std::function<std::shared_ptr<BaseMain>()> _mainClass;
    std::string _logoClass, _loadingBgClass, _loadingBarBgClass, _loadingBarFillClass;
    std::string _fbAppId, _videoAdIosId, _videoAdAndroidId;
    // Packaged pictures that no screen shows at start-up: loaded when first asked for, not with
    // the loading screen (none when empty).
    std::function<bool(const std::string& id)> _loadOnFirstUse;

    // Continues the set-up once the settings are there (the entry object calls it last).
    void setUp();

    NativeStage native_;
    GpuDisplay _mGpuDisplay;
    display::AssetStorePtr _assets;
    std::shared_ptr<display::Image> _logoBitmap, _loadingBgBitmap;

private:
    display::TexturePtr splashTexture(const std::string& file, std::uint32_t top, std::uint32_t bottom, int w,
                                      int h);

    std::shared_ptr<display::Sprite> splash_;
    runtime::StepHandle renderStep_;
    runtime::StepHandle socialStep_;
    std::unique_ptr<runtime::InputPump> input_;
    bool isIOS_ = false;
    bool fbExtension_ = false;
    di::ListenerToken activateToken_ = 0, deactivateToken_ = 0;
};
