/*
 * Checks the app's start-up in two stages. The first calls BaseMobile::choosePlatformServices
 * directly with made-up device profiles and looks at the entries it returns. The second puts a
 * real KingMain on a headless window, gives it those same services, starts it and steps the frame
 * loop until the loading screen is up. From there the tests feed progress ratios to the root and
 * move tween time by hand, so delays and fades take no real time. The order matters: services are
 * added before start, and the loading screen is looked up only after two frames.
 */
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "controllers/AdvertiseController.h"
#include "controllers/AndroidPurchaseController.h"
#include "controllers/FBController.h"
#include "controllers/IosPurchaseController.h"
#include "controllers/LocalNotificationController.h"
#include "controllers/MobileAdvertiseController.h"
#include "controllers/MobileAnalyticsController.h"
#include "controllers/MobileFBController.h"
#include "controllers/MobileLocalNotificationController.h"
#include "controllers/PurchaseController.h"
#include "display/Window.h"
#include "events/AppEvent.h"
#include "king/controllers/KingController.h"
#include "king/views/KingMain.h"
#include "models/AppModel.h"
#include "models/KingDeedModel.h"
#include "runtime/FrameLoop.h"
#include "tween/Manager.h"
#include "ui/Label.h"
#include "ui/ProgressBar.h"
#include "views/BaseMobile.h"

namespace {

// Names the object's real class, not its declared one: typeid on a reference to a polymorphic
// object looks up the dynamic type. The entry must hold an object, since the pointer is
// dereferenced unchecked.
std::string className(const di::ServiceEntry& e) {
    const auto& o = *e.object;
    return typeid(o).name();
}
template <class T>
std::string nameOf() {
    // The text of a type name differs between compilers, so results are compared only with each
    // other and never with a literal.
    return typeid(T).name();
}

struct ChoiceCase {
    // Used only to label a failing row.
    const char* device;
    runtime::DeviceProfile profile;
    std::string purchase, fb, notif, ads;
};

// Takes pointers to bool members, so a row names just the flags it turns on and the others keep
// the profile's defaults.
runtime::DeviceProfile profile(std::initializer_list<bool runtime::DeviceProfile::*> on) {
    runtime::DeviceProfile p;
    for (auto m : on) p.*m = true;
    return p;
}

TEST(PlatformServices, ChosenInOrderAndByWhatTheDeviceOffers) {
    using P = runtime::DeviceProfile;
    // Each row pins one decision. With both stores offered, Google Play billing wins over the app
    // store. The Facebook extension alone is not enough: without facebookSupported the plain
    // controller is chosen. Adverts that throw while activating fall back to the plain controller
    // instead of stopping start-up.
    const ChoiceCase cases[] = {
        {"nothing", P{}, nameOf<PurchaseController>(), nameOf<FBController>(),
         nameOf<LocalNotificationController>(), nameOf<AdvertiseController>()},
        {"google play and everything",
         profile({&P::googlePlayBilling, &P::appStore, &P::facebookExtension, &P::facebookSupported,
                  &P::deviceServicesExtension, &P::videoAds}),
         nameOf<AndroidPurchaseController>(), nameOf<MobileFBController>(),
         nameOf<MobileLocalNotificationController>(), nameOf<MobileAdvertiseController>()},
        {"app store", profile({&P::appStore}), nameOf<IosPurchaseController>(), nameOf<FBController>(),
         nameOf<LocalNotificationController>(), nameOf<AdvertiseController>()},
        {"facebook extension that says no", profile({&P::facebookExtension}), nameOf<PurchaseController>(),
         nameOf<FBController>(), nameOf<LocalNotificationController>(), nameOf<AdvertiseController>()},
        {"adverts that fail to start", profile({&P::videoAds, &P::videoAdsThrowOnActivate}),
         nameOf<PurchaseController>(), nameOf<FBController>(), nameOf<LocalNotificationController>(),
         nameOf<AdvertiseController>()},
    };
    KingMain root;
    for (const auto& c : cases) {
        auto chosen = BaseMobile::choosePlatformServices(c.profile, root, "123456789012345", "a", "b");
        // Guards the fixed indexes below. A failure here ends the whole test, so later rows are
        // not tried.
        ASSERT_EQ(chosen.size(), 5u) << c.device;
        std::vector<std::string> ids;
        // An entry without an id becomes "?", which shows up as a mismatch in the list below.
        for (auto& e : chosen) ids.push_back(e.id.value_or("?"));
        EXPECT_EQ(ids, (std::vector<std::string>{"analytics", "purchaseController", "fbController",
                                                 "localNotif", "advertise"}))
            << c.device;
        EXPECT_EQ(className(chosen[0]), nameOf<MobileAnalyticsController>()) << c.device;
        EXPECT_EQ(className(chosen[1]), c.purchase) << c.device;
        EXPECT_EQ(className(chosen[2]), c.fb) << c.device;
        EXPECT_EQ(className(chosen[3]), c.notif) << c.device;
        EXPECT_EQ(className(chosen[4]), c.ads) << c.device;
        // The cast succeeds for the plain and the mobile controller alike, so the app id is
        // checked in every row.
        auto fb = std::dynamic_pointer_cast<FBController>(chosen[2].object);
        EXPECT_EQ(fb->appId, "123456789012345");
        // Entered only where the mobile controller was chosen. By then its network must already
        // exist and be initialized with the same app id, with no further call from the test.
        if (auto mobile = std::dynamic_pointer_cast<MobileFBController>(fb)) {
            ASSERT_TRUE(mobile->network()) << c.device;
            EXPECT_TRUE(mobile->network()->initialized()) << c.device;
            EXPECT_EQ(mobile->network()->appId(), "123456789012345") << c.device;
        }
    }
}

TEST(Startup, TheKingRootAddsItsPackagesAfterTheAppsOwn) {
    KingMain root;
    EXPECT_EQ(root.eventPackages(), (std::vector<std::string>{"events", "king.events"}));
    EXPECT_EQ(root.viewPackages(),
              (std::vector<std::string>{"views", "components", "king.views", "king.components"}));
}

TEST(PlatformServices, AnalyticsGetsTheRootsSettings) {
    KingMain root;
    auto chosen = BaseMobile::choosePlatformServices(runtime::DeviceProfile{}, root, "1", "a", "b");
    auto analytics = std::dynamic_pointer_cast<AnalyticsController>(chosen[0].object);
    // Optional ids that the root does not supply stay unset rather than becoming empty strings.
    EXPECT_FALSE(analytics->IOS_MOBILE_ANALYTICS_ID.has_value());
    EXPECT_FALSE(analytics->ANDROID_MOBILE_ANALYTICS_ID.has_value());
    EXPECT_EQ(analytics->ANALYTICS_SERVER_APP_KEY, root.ANALYTICS_SERVER_APP_KEY);
    // Must hold before the size is read through the optional below.
    ASSERT_TRUE(analytics->WEB_ANALYTICS_ID_IOS.has_value());
    EXPECT_EQ(analytics->WEB_ANALYTICS_ID_IOS, analytics->WEB_ANALYTICS_ID_ANDROID);
    EXPECT_EQ(analytics->WEB_ANALYTICS_ID_IOS->size(), 13u);
}

// The root with its progress handler reachable, so a test can play the asset store's reports.
struct TestMain : KingMain {
    using BaseMain::onProgress;
};

// Brings a root up to its loading screen. Members are destroyed in reverse order, so the tween
// manager, frame loop and window all outlive the fixture's own pointer to the root.
struct StartupFixture : ::testing::Test {
    tween::ScopedManager tweens;
    runtime::FrameLoop loop;
    // The options must be filled in before the window is constructed, hence a lambda called on the
    // spot.
    display::Window window{[] {
        display::WindowOptions o;
        o.headless = true;
        o.width = 1280;
        o.height = 720;
        return o;
    }()};
    std::shared_ptr<TestMain> root = std::make_shared<TestMain>();
    std::shared_ptr<display::AssetStore> store = std::make_shared<display::AssetStore>();
    int assetsLoaded = 0;

    void SetUp() override {
        window.stage().addChild(root);
        // Added one entry at a time, before start, so their order in the root is the order in
        // which they were chosen.
        for (auto& e : BaseMobile::choosePlatformServices(runtime::DeviceProfile{}, *root, "1", "a", "b"))
            root->addExtraBeans({e});
        // One byte for each of four channels: 64 * 16 * 4 = 4096 bytes, all at full value.
        std::vector<std::uint8_t> px(64 * 16 * 4, 255);
        auto tex = [&] { return display::Texture::fromPixels(64, 16, px.data()); };
        root->loadingBarBgTexture = tex();
        root->loadingBarFillTexture = tex();
        root->start(store, tex(), tex(), loop);
        // Subscribed before any frame runs, so no hand-over event can be missed.
        root->serviceContainer()->eventBus()->on(AppEvent::ASSETS_LOADED,
                                                 [this](di::Event&) { ++assetsLoaded; });
        loop.step(1.0 / 60);  // the frame of start: the container is not looked at yet
        loop.step(1.0 / 60);  // the next one opens the loading screen
    }
    // As the app's own end does: the root and its container hold each other until shutdown.
    void TearDown() override {
        root->removeFromParent();
        root->shutdown();
    }
    // Moves tween time in steps of 0.01 s. The small margin absorbs rounding: ten additions of
    // 0.01 can land just below 0.1, and without it advance(0.1) would take an eleventh step.
    void advance(double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += 0.01) tweens.advance(0.01);
    }
    // Valid only while the loading screen is up, because the lookup result is dereferenced without
    // a null check.
    ui::Label& label() { return dynamic_cast<ui::Label&>(*root->findByName("loadingLabel")); }
};

TEST_F(StartupFixture, ExtraServicesArriveInOrderAfterTheRootsOwn) {
    std::vector<std::string> order;
    // An entry without an id is listed by its class name, which is how the AppModel appears below.
    for (const auto& e : root->extraBeans()) order.push_back(e.id.value_or(className(e)));
    EXPECT_EQ(order,
              (std::vector<std::string>{nameOf<AppModel>(), "gameController", "deedModel", "analytics",
                                        "purchaseController", "fbController", "localNotif", "advertise"}));
    auto* c = root->serviceContainer();
    // Fetched by base type and id, then cast, to show that the game's own subclass fills the
    // general slot.
    EXPECT_TRUE(std::dynamic_pointer_cast<KingController>(c->get<BaseGameController>("gameController")));
    EXPECT_TRUE(std::dynamic_pointer_cast<KingDeedModel>(c->get<DeedModel>("deedModel")));
    // The store-less purchase controller: the game starts on a device without stores.
    EXPECT_EQ(typeid(*c->get<PurchaseController>("purchaseController")), typeid(PurchaseController));
}

TEST_F(StartupFixture, LoadingScreenLayoutFollowsTheViewport) {
    auto* logo = root->findByName("loadingLogo");
    auto* bar = root->findByName("loadingBar");
    auto* lbl = root->findByName("loadingLabel");
    ASSERT_TRUE(logo && bar && lbl);
    EXPECT_FLOAT_EQ(logo->height(), 197);  // 27.34 % of 720, snapped
    EXPECT_FLOAT_EQ(logo->y(), 261);       // centred: 360 - 98.5 rounded up to the pixel
    EXPECT_FLOAT_EQ(bar->width(), 512);    // 40 % of 1280
    // Centred: (1280 - 512) / 2 = 384.
    EXPECT_FLOAT_EQ(bar->x(), 384);
    EXPECT_FLOAT_EQ(bar->y(), logo->y() + logo->height() + 36);
    EXPECT_FLOAT_EQ(lbl->width(), 256);
    EXPECT_FLOAT_EQ(lbl->height(), 58);
    // Centred like the bar: (1280 - 256) / 2 = 512.
    EXPECT_FLOAT_EQ(lbl->x(), 512);
    EXPECT_FLOAT_EQ(lbl->y(), bar->y() + bar->height() + 22);
    EXPECT_EQ(label().text(), "");
}

TEST_F(StartupFixture, PercentLabelRoundsAndTheHandOverWaitsForTheLastReport) {
    root->onProgress(0.5);
    EXPECT_EQ(label().text(), "50 %");
    // 99.5 rounds up to 100, so the label alone cannot tell whether loading is finished.
    root->onProgress(0.995);
    EXPECT_EQ(label().text(), "100 %");
    advance(3);
    EXPECT_EQ(assetsLoaded, 0);  // 100 shown, but the ratio is not 1 yet
    EXPECT_TRUE(root->findByName("loadingLogo")->visible());

    root->onProgress(1.0);
    EXPECT_EQ(label().text(), "100 %");
    // Together with the 0.02 s step below this brackets the hand-over: not yet at 1.49 s, done by
    // 1.51 s.
    advance(1.49);
    EXPECT_EQ(assetsLoaded, 0);
    EXPECT_FALSE(root->findByName("loadingLogo")->visible());  // faded out after 1 s + 0.3 s
    advance(0.02);
    EXPECT_EQ(assetsLoaded, 1);
    EXPECT_EQ(root->findByName("loadingScreen"), nullptr);
    // A repeated final report after the hand-over must not raise the event a second time.
    root->onProgress(1.0);
    advance(3);
    EXPECT_EQ(assetsLoaded, 1);
}

TEST_F(StartupFixture, BarValueFollowsTheReports) {
    auto& bar = dynamic_cast<ui::ProgressBar&>(*root->findByName("loadingBar"));
    root->onProgress(0.25);
    // The bar glides to its target: the report of 0.25 aims at 25, and after 0.1 s the value is
    // still on its way.
    advance(0.1);
    EXPECT_GT(bar.value(), 0);
    EXPECT_LT(bar.value(), 25);
    // Brings the total to 0.25 s, by which time the bar must rest exactly on 25.
    advance(0.15);
    EXPECT_DOUBLE_EQ(bar.value(), 25);
}

}  // namespace
