#include "Orlenta.h"

#include "BuildSettings.h"
#include "device/PushService.h"
#include "king/views/KingMain.h"
#include "king/views/KingView.h"
#include "runtime/Log.h"

namespace {
std::shared_ptr<BaseMain> makeKingMain() {
    return std::make_shared<KingMain>();
}

NativeStage registerPush(NativeStage native) {
    // Runs before the base set-up, as the push registration comes first on a phone.
    if (native.device.pushSupported && native.device.pushNotificationsEnabled)
        device::PushService::instance().init(build::PUSH_APP_ID, build::PUSH_SENDER_ID, true);
    else
        runtime::trace("push: not supported or notifications are off; not registering");
    return native;
}
}  // namespace

Orlenta::Orlenta(NativeStage native) : BaseMobile(registerPush(std::move(native)), &makeKingMain) {
    _logoClass = "splash/logo.png";
    _loadingBgClass = "splash/loadingBg.png";
    _loadingBarBgClass = "splash/loadingBarBg.png";
    _loadingBarFillClass = "splash/loadingBarFill.png";
    _fbAppId = build::FACEBOOK_APP_ID;
    _videoAdIosId = build::VIDEO_AD_IOS_ID;
    _videoAdAndroidId = build::VIDEO_AD_ANDROID_ID;
    // The table shows one design; the others are full-screen pictures that wait for the shop.
    _loadOnFirstUse = [](const std::string& id) {
        return id.starts_with("table_") && id != std::string("table_") + KingView::DEFAULT_TABLE_ITEM;
    };
    setUp();
}
