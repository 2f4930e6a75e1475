/*
 * Pins down how a DeviceProfile is built: from a named preset, from JSON text, or from the
 * settings and the environment. Bad input is not an exception here; it costs a trace line and the
 * field falls back, so the checks pair the resulting fields with the captured traces. The
 * environment test is one sequence in which the sources are added one after another, each
 * outranking those before it.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "TestSupport.h"
#include "runtime/DeviceProfile.h"

namespace {

using runtime::DeviceProfile;
using testsupport::TraceCapture;

TEST(DeviceProfile, DesktopDefaultOffersNothing) {
    DeviceProfile p;
    // The default object has to equal the "none" preset in full, since a later test uses
    // DeviceProfile{} to mean that nothing was configured.
    EXPECT_EQ(p, *DeviceProfile::preset("none"));
    EXPECT_FALSE(p.googlePlayBilling || p.appStore || p.facebookExtension || p.facebookSupported ||
                 p.deviceServicesExtension || p.pushSupported || p.videoAds || p.mobileAnalytics ||
                 p.webAnalytics);
    EXPECT_FALSE(p.isIos());
    EXPECT_TRUE(DeviceProfile::preset("ios")->isIos());
    EXPECT_TRUE(DeviceProfile::preset("ios")->appStore);
    EXPECT_FALSE(DeviceProfile::preset("ios")->googlePlayBilling);
    EXPECT_TRUE(DeviceProfile::preset("android")->googlePlayBilling);
    EXPECT_FALSE(DeviceProfile::preset("android")->isIos());
    // An unknown name gives an empty optional, so the dereferences above are valid only for names
    // that exist.
    EXPECT_FALSE(DeviceProfile::preset("windows").has_value());
}

TEST(DeviceProfile, FullFileIsRead) {
    auto p = DeviceProfile::parse(R"({
        "platform": "android",
        "billing": {"googlePlay": true, "appStore": false},
        "facebook": {"extension": true, "supported": false},
        "notifications": {"extension": true, "permitted": true},
        "push": {"supported": true, "enabled": false},
        "videoAds": {"available": true, "throwOnActivate": true},
        "analytics": {"mobile": false, "web": true},
        "options": {"billing.outcome": "cancel", "adSeconds": 3}
    })");
    EXPECT_EQ(p.platform, "android");
    // The JSON names no manufacturer; the value follows from the platform "android".
    EXPECT_EQ(p.manufacturer, "Android Linux");
    EXPECT_TRUE(p.googlePlayBilling);
    EXPECT_FALSE(p.appStore);
    EXPECT_TRUE(p.facebookExtension);
    EXPECT_FALSE(p.facebookSupported);
    EXPECT_TRUE(p.deviceServicesExtension && p.notificationsPermitted);
    EXPECT_TRUE(p.pushSupported);
    EXPECT_FALSE(p.pushNotificationsEnabled);
    EXPECT_TRUE(p.videoAds && p.videoAdsThrowOnActivate);
    EXPECT_FALSE(p.mobileAnalytics);
    EXPECT_TRUE(p.webAnalytics);
    EXPECT_EQ(p.option("billing.outcome"), "cancel");
    // Options are read back as text, so the JSON number 3 becomes "3".
    EXPECT_EQ(p.option("adSeconds"), "3");
}

struct BadCase {
    const char* label;
    const char* json;
    std::size_t traces;
    // Pointer to the bool that must end up false; null skips that check, for input where only the
    // trace matters.
    bool DeviceProfile::*mustBeOff;
};

// Names the case in failure messages instead of dumping its bytes.
void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.label;
}

class DeviceProfileBadValues : public ::testing::TestWithParam<BadCase> {};

// Each input starts from the android preset (every facility on) so that "off" is visible.
TEST_P(DeviceProfileBadValues, FallBackToOffWithOneTrace) {
    TraceCapture traces;
    auto p = DeviceProfile::parse(GetParam().json, "test profile");
    EXPECT_EQ(traces.lines().size(), GetParam().traces);
    // The second argument of parse labels the source, and the trace must carry that label so a
    // reader can tell which profile was bad.
    for (auto& line : traces.lines()) EXPECT_NE(line.find("test profile"), std::string::npos) << line;
    if (GetParam().mustBeOff) {
        // Member access binds tighter than .*, so this takes the pointer from the parameter first
        // and then applies it to p.
        EXPECT_FALSE(p.*GetParam().mustBeOff);
    }
}

// The label doubles as the test name suffix, so it must be unique in this list and free of spaces
// and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Inputs, DeviceProfileBadValues,
    ::testing::Values(BadCase{"StringForBool", R"({"preset":"android","billing":{"googlePlay":"yes"}})", 1,
                              &DeviceProfile::googlePlayBilling},
                      BadCase{"NumberForBool", R"({"preset":"android","push":{"supported":1}})", 1,
                              &DeviceProfile::pushSupported},
                      BadCase{"NullForBool", R"({"preset":"android","videoAds":{"available":null}})", 1,
                              &DeviceProfile::videoAds},
                      BadCase{"GroupNotObject", R"({"preset":"android","facebook":true})", 1,
                              &DeviceProfile::facebookSupported},
                      BadCase{"UnknownPreset", R"({"preset":"symbian"})", 1,
                              &DeviceProfile::googlePlayBilling},
                      BadCase{"UnknownKeyIsOnlyTraced",
                              R"({"preset":"android","billing":{"googleplay":true}})", 1, nullptr},
                      BadCase{"NotJson", R"({"preset":"android",)", 1, &DeviceProfile::mobileAnalytics},
                      BadCase{"NotAnObject", R"(["android"])", 1, &DeviceProfile::deviceServicesExtension},
                      BadCase{"Empty", "", 1, &DeviceProfile::webAnalytics}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(DeviceProfile, BadPlatformAndManufacturerFallBack) {
    TraceCapture traces;
    // Inside the raw string \n is a JSON escape, so the manufacturer holds a real line break once
    // parsed. It is refused just like the unknown platform, which makes two traces.
    auto p = DeviceProfile::parse(R"({"platform":"amiga","manufacturer":"line\nbreak"})");
    EXPECT_EQ(p.platform, "desktop");
    EXPECT_FALSE(p.isIos());
    EXPECT_EQ(traces.lines().size(), 2u);
    auto ios = DeviceProfile::parse(R"({"platform":"ios"})");
    EXPECT_TRUE(ios.isIos());
    auto custom = DeviceProfile::parse(R"({"platform":"ios","manufacturer":"Some iOS tablet"})");
    EXPECT_EQ(custom.manufacturer, "Some iOS tablet");
}

// From strongest to weakest the sources are the DEVICE_PROFILE setting, the environment variable,
// device-profile.json in the data folder, and the default. The variable belongs to the whole
// process, so it is cleared at the start and again at the end.
TEST(DeviceProfile, FromEnvironmentOrder) {
    testsupport::TempDir dir;
    TraceCapture traces;
    runtime::Settings settings;
    settings.set(runtime::Settings::DATA_FOLDER, dir.path().string());
    ::unsetenv("KING_DEVICE_PROFILE");
    EXPECT_EQ(DeviceProfile::fromEnvironment(settings), DeviceProfile{});  // nothing anywhere

    dir.write("device-profile.json", R"({"billing":{"appStore":true}})");
    EXPECT_TRUE(DeviceProfile::fromEnvironment(settings).appStore);

    ::setenv("KING_DEVICE_PROFILE", "android", 1);
    EXPECT_TRUE(DeviceProfile::fromEnvironment(settings).googlePlayBilling);

    dir.write("ios.json", R"({"preset":"ios","videoAds":{"throwOnActivate":true}})");
    settings.set(runtime::Settings::DEVICE_PROFILE, (dir.path() / "ios.json").string());
    auto p = DeviceProfile::fromEnvironment(settings);
    EXPECT_TRUE(p.isIos() && p.videoAdsThrowOnActivate);

    settings.set(runtime::Settings::DEVICE_PROFILE, (dir.path() / "missing.json").string());
    // A missing file named by the setting gives the default and one trace. It does not fall
    // through, although the variable still says "android" and the data folder still has its file.
    EXPECT_EQ(DeviceProfile::fromEnvironment(settings), DeviceProfile{});
    EXPECT_EQ(traces.count("missing.json"), 1u);
    ::unsetenv("KING_DEVICE_PROFILE");
}

}  // namespace
