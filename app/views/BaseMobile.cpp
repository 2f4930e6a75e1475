#include "views/BaseMobile.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <filesystem>

#include "controllers/AdvertiseController.h"
#include "controllers/AndroidPurchaseController.h"
#include "controllers/ErrorController.h"
#include "controllers/FBController.h"
#include "controllers/IosPurchaseController.h"
#include "controllers/LocalNotificationController.h"
#include "controllers/MobileAdvertiseController.h"
#include "controllers/MobileAnalyticsController.h"
#include "controllers/MobileFBController.h"
#include "controllers/MobileLocalNotificationController.h"
#include "controllers/PurchaseController.h"
#include "display/Stage.h"
#include "display/Texture.h"
#include "display/Window.h"
#include "runtime/Errors.h"
#include "runtime/Lifecycle.h"
#include "runtime/Log.h"
#include "runtime/Settings.h"
#include "ui/FontRegistry.h"
#include "ui/TextInput.h"
#include "views/BaseMain.h"

namespace {
// The same share as kLogoHeight in BaseMain.cpp (27.34 percent), so the logo keeps its size when
// the loading screen replaces the splash. Change both together.
constexpr double kSplashLogoHeight = 0.2734;  // of the full-screen height

// The video-advert network's service; on this device it exists when the profile says so, and
// its activation may fail.
void createVideoAdService(const runtime::DeviceProfile& device, const std::vector<std::string>& ids,
                          MobileAdvertiseController& controller) {
    if (!device.videoAds) throw std::runtime_error("no video-advert network on this device");
    // Both ids are required whatever the platform. Each failure here is thrown as an exception,
    // which choosePlatformServices() turns into running without adverts.
    if (ids.size() != 2 || ids[0].empty() || ids[1].empty())
        throw std::runtime_error("video-advert ids missing");
    if (device.videoAdsThrowOnActivate) throw std::runtime_error("the video-advert network refused to start");
    controller.setNetwork(
        std::make_shared<device::VideoAdNetwork>(device::VideoAdNetwork::Options::fromProfile(device)));
    controller.activateVideoAds();
}
}  // namespace

// The factory is only stored here and is called later from setUp()'s posted step. The body reads
// native_ because the parameter has been moved from.
BaseMobile::BaseMobile(NativeStage native, std::function<std::shared_ptr<BaseMain>()> mainClass)
    : _mainClass(std::move(mainClass)), native_(std::move(native)) {
    if (native_.device.facebookExtension) fbExtension_ = true;
}

// The root is moved into a local, which keeps it alive through shutdown(); without that call the
// container's own reference to the root would keep both alive. The lifecycle handlers capture
// this, so they are removed too; a token is still empty if setUp() never ran.
BaseMobile::~BaseMobile() {
    if (auto root = std::move(_mGpuDisplay.root)) {
        root->removeFromParent();
        root->shutdown();
    }
    if (activateToken_) native_.lifecycle.off(activateToken_);
    if (deactivateToken_) native_.lifecycle.off(deactivateToken_);
}

// Returns the picture from the app folder, or a drawn gradient of w by h when the file is absent
// or yields no texture. The colours top and bottom are read as 0xRRGGBB.
display::TexturePtr BaseMobile::splashTexture(const std::string& file, std::uint32_t top,
                                              std::uint32_t bottom, int w, int h) {
    std::filesystem::path path = native_.appFolder / file;
    if (std::filesystem::exists(path))
        if (auto t = display::Texture::fromFile(path.string())) return t;
    runtime::trace("splash: " + path.string() + " is missing, drawing a plain picture instead");
    // A vertical gradient with rounded-off alpha at the ends, so the screen still reads as a splash.
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        double t = h > 1 ? static_cast<double>(y) / (h - 1) : 0;
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &px[(static_cast<std::size_t>(y) * w + x) * 4];
            // Picks red, green and blue with shifts of 16, 8 and 0, then blends by row. For
            // 0x0B5D2E to 0x03301A at row 128 of 256, t is 128/255 and red is 11 - 8 * 0.502 =
            // 6.98, cut to 6. The last row has t = 1 and gets the bottom colour exactly.
            for (int c = 0; c < 3; ++c) {
                int shift = 16 - 8 * c;
                double a = (top >> shift) & 0xFF, b = (bottom >> shift) & 0xFF;
                p[c] = static_cast<std::uint8_t>(a + (b - a) * t);
            }
            p[3] = 255;
        }
    }
    return display::Texture::fromPixels(w, h, px.data());
}

void BaseMobile::setUp() {
    display::Stage& stage = native_.window.stage();
    const float sw = stage.stageWidth(), sh = stage.stageHeight();

    // Native splash: the background stretched over the screen, the logo centred.
    splash_ = std::make_shared<display::Sprite>();
    splash_->setName("nativeSplash");
    _loadingBgBitmap =
        std::make_shared<display::Image>(splashTexture(_loadingBgClass, 0x0B5D2E, 0x03301A, 64, 256));
    _loadingBgBitmap->setSize(sw, sh);
    _logoBitmap = std::make_shared<display::Image>(splashTexture(_logoClass, 0xF4C542, 0xB8860B, 512, 256));
    float logoH = static_cast<float>(sh * kSplashLogoHeight);
    float logoW = _logoBitmap->width() * (logoH / std::max(1.0f, _logoBitmap->height()));
    _logoBitmap->setSize(logoW, logoH);
    _logoBitmap->setPosition((sw - logoW) / 2, (sh - logoH) / 2);
    splash_->addChild(_loadingBgBitmap);
    splash_->addChild(_logoBitmap);
    stage.addChild(splash_);

    // Uncaught errors go to the error reporter (the sink itself traces them), and the app goes on.
    ErrorController::getInstance().subscribe(runtime::Errors::global());
    ErrorController::getInstance().attach(native_.loop);

    isIOS_ = native_.device.isIos();

    // The device's sound output; without one the app runs silent.
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        runtime::trace(std::string("audio: no sound device (") + SDL_GetError() + ")");
    else if (Mix_QuerySpec(nullptr, nullptr, nullptr) == 0 &&
             Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0)
        runtime::trace(std::string("audio: cannot open the sound output (") + Mix_GetError() + ")");

    // The embedded fonts, registered under their family names for the text engine.
    ui::FontRegistry::instance().loadMapping((native_.appFolder / "fonts" / "fonts.xml").string());

    _assets = std::make_shared<display::AssetStore>(1.0f);
    _assets->setVerbose(false);
    _assets->setLoadOnFirstUse(_loadOnFirstUse);
    for (const char* folder : {"textures", "audio"}) {
        std::filesystem::path p = native_.appFolder / folder;
        _assets->enqueue(p.string());
    }

    // The device's input: typing goes to the focused text field first; whatever it does not take
    // (touches, the window's focus and size, keys with no field focused) goes on to the app.
    input_ = std::make_unique<runtime::InputPump>(native_.loop);
    input_->add(&ui::TextInput::routeSdlEvent);
    input_->add([this](const SDL_Event& e) {
        native_.lifecycle.handleSdlEvent(e);
        return native_.window.handleEvent(e);
    });

    activateToken_ =
        native_.lifecycle.on(runtime::Lifecycle::ACTIVATE, [this](di::Event&) { onActivated(); });
    deactivateToken_ =
        native_.lifecycle.on(runtime::Lifecycle::DEACTIVATE, [this](di::Event&) { onDeactivated(); });

    // The root is created asynchronously: on the next frame.
    native_.loop.post([this] {
        _mGpuDisplay.root = _mainClass();
        native_.window.stage().addChild(_mGpuDisplay.root);
        onRootCreated();
    });
}

std::vector<di::ServiceEntry> BaseMobile::choosePlatformServices(const runtime::DeviceProfile& device,
                                                                 const BaseMain& root,
                                                                 const std::string& fbAppId,
                                                                 const std::string& videoAdIosId,
                                                                 const std::string& videoAdAndroidId) {
    std::vector<di::ServiceEntry> chosen;

    const auto data = runtime::userDataFolder();
    auto analytics = std::make_shared<MobileAnalyticsController>(MobileAnalyticsController::Services{
        std::make_shared<device::MobileAnalytics>(
            device.mobileAnalytics, device::AnalyticsLog(data / device::MobileAnalytics::FILE_NAME)),
        std::make_shared<device::WebAnalytics>(device.webAnalytics,
                                               device::AnalyticsLog(data / device::WebAnalytics::FILE_NAME)),
        std::make_shared<device::AnalyticsServerClient>(data / device::AnalyticsServerClient::DEVICE_ID_FILE),
        device.isIos()});
    analytics->IOS_MOBILE_ANALYTICS_ID = root.IOS_MOBILE_ANALYTICS_ID;
    analytics->ANDROID_MOBILE_ANALYTICS_ID = root.ANDROID_MOBILE_ANALYTICS_ID;
    analytics->ANALYTICS_SERVER_APP_KEY = root.ANALYTICS_SERVER_APP_KEY;
    analytics->ANALYTICS_SERVER_HOST = root.ANALYTICS_SERVER_HOST;
    analytics->WEB_ANALYTICS_ID_IOS = root.WEB_ANALYTICS_ID_IOS;
    analytics->WEB_ANALYTICS_ID_ANDROID = root.WEB_ANALYTICS_ID_ANDROID;
    // A local run may point the analytics server elsewhere (a test's own king-server).
    if (auto host = runtime::Settings::global().get(MobileAnalyticsController::HOST_SETTING))
        analytics->ANALYTICS_SERVER_HOST = *host;
    chosen.emplace_back(analytics, "analytics");

    std::shared_ptr<PurchaseController> purchase;
    if (device.googlePlayBilling)
        purchase = std::make_shared<AndroidPurchaseController>(std::make_shared<device::GooglePlayBilling>(
            device::GooglePlayBilling::configFromProfile(device)));
    else if (device.appStore)
        purchase = std::make_shared<IosPurchaseController>(
            std::make_shared<device::AppStore>(device::AppStore::configFromProfile(device)));
    else
        purchase = std::make_shared<PurchaseController>();
    chosen.emplace_back(purchase, "purchaseController");

    std::shared_ptr<FBController> fb;
    if (device.facebookExtension && device.facebookSupported) {
        auto network = std::make_shared<device::SocialNetwork>(device::SocialNetwork::Options::fromProfile(
            device, FBController::graphHost(), runtime::userDataFolder() / device::SocialNetwork::FILE_NAME));
        // The network is started with the app's id before the controller is made around it.
        network->init(fbAppId, "");
        fb = std::make_shared<MobileFBController>(fbAppId, network);
    } else
        fb = std::make_shared<FBController>(fbAppId);
    chosen.emplace_back(fb, "fbController");

    std::shared_ptr<LocalNotificationController> notif;
    if (device.deviceServicesExtension)
        notif =
            std::make_shared<MobileLocalNotificationController>(std::make_shared<device::NotificationCenter>(
                runtime::userDataFolder() / device::NotificationCenter::FILE_NAME,
                device.notificationsPermitted));
    else
        notif = std::make_shared<LocalNotificationController>();
    chosen.emplace_back(notif, "localNotif");

    // Constructed before the guarded step, so its constructor runs either way.
    auto mobileAds = std::make_shared<MobileAdvertiseController>();
    std::shared_ptr<AdvertiseController> ads = mobileAds;
    try {
        createVideoAdService(device, {videoAdIosId, videoAdAndroidId}, *mobileAds);
    } catch (const std::exception& e) {
        runtime::trace(std::string("adverts: ") + e.what() + "; running without them");
        ads = std::make_shared<AdvertiseController>();
    }
    chosen.emplace_back(ads, "advertise");
    return chosen;
}

void BaseMobile::onRootCreated() {
    // Only the container sprite is let go. The two bitmaps stay as members, because their textures
    // are passed to the root's start() below.
    if (splash_) {
        splash_->removeFromParent();
        splash_.reset();
    }
    BaseMain& root = *_mGpuDisplay.root;
    for (auto& entry :
         choosePlatformServices(native_.device, root, _fbAppId, _videoAdIosId, _videoAdAndroidId)) {
        // The notification centre follows the app into the background and back.
        if (auto notif = std::dynamic_pointer_cast<MobileLocalNotificationController>(entry.object))
            if (notif->centre()) notif->centre()->attach(native_.lifecycle);
        // Analytics sessions follow it too, and their posts move on with the frames.
        if (auto analytics = std::dynamic_pointer_cast<MobileAnalyticsController>(entry.object)) {
            analytics->attach(native_.lifecycle);
            if (analytics->services().server) analytics->services().server->attach(native_.loop);
        }
        // The social network's answers come over HTTP, polled on the frame loop.
        if (auto fb = std::dynamic_pointer_cast<MobileFBController>(entry.object))
            if (fb->network()) socialStep_ = fb->network()->attach(native_.loop);
        // Must come before root.start(), which builds the container from these entries. The
        // attachments above are made on the same objects the container will hold.
        root.addExtraBeans({entry});
    }

    root.loadingBarBgTexture = splashTexture(_loadingBarBgClass, 0x3A2410, 0x1E1208, 512, 48);
    root.loadingBarFillTexture = splashTexture(_loadingBarFillClass, 0x7CFC6A, 0x1E9E2A, 64, 48);
    root.start(_assets, _logoBitmap->texture(), _loadingBgBitmap->texture(), native_.loop);
    _mGpuDisplay.running = true;
    _mGpuDisplay.renderingSuspended = false;
}

// Touches only the two flags, which are always set to opposite values, so it works even before the
// root exists.
void BaseMobile::onActivated() {
    _mGpuDisplay.running = true;
    _mGpuDisplay.renderingSuspended = false;
}

void BaseMobile::onDeactivated() {
    _mGpuDisplay.running = false;
    _mGpuDisplay.renderingSuspended = true;
}
