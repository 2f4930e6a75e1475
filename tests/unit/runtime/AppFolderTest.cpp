/*
 * Checks three pieces of the runtime: how AppFolder turns relative paths into paths under its
 * root, how Settings layers overrides over values read from a JSON file, and that the version
 * string agrees with its three numbers. Tests that need files write them to a temporary folder of
 * their own. The settings test depends on the order of its steps, because its expectations read
 * what earlier loads, sets and clears left behind.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "runtime/AppFolder.h"
#include "runtime/Settings.h"
#include "runtime/Version.h"

namespace {

using runtime::AppFolder;
using runtime::Settings;

TEST(AppFolder, ResolvesInsideAndRefusesWhatLeaves) {
    AppFolder folder("/opt/king/assets");
    struct Case {
        const char* path;
        const char* expected;  // nullptr: refused
    };
    const Case cases[] = {
        {"./textures", "/opt/king/assets/textures"},
        {"./textures/", "/opt/king/assets/textures"},
        {"audio/click.ogg", "/opt/king/assets/audio/click.ogg"},
        {"./dynamic/wheel/atlas.xml", "/opt/king/assets/dynamic/wheel/atlas.xml"},
        {".", "/opt/king/assets"},
        {"..", nullptr},
        {"../etc/passwd", nullptr},
        {"textures/../../x", nullptr},
        {"textures/../audio", nullptr},  // climbs back in, still refused
        {"/etc/passwd", nullptr},
        {"", nullptr},
        {"bad\nname", nullptr},
    };
    for (const auto& c : cases) {
        auto got = folder.resolve(c.path);
        if (c.expected) {
            ASSERT_TRUE(got.has_value()) << c.path;
            EXPECT_EQ(got->string(), c.expected) << c.path;
        } else {
            // The message may read got because gtest evaluates the streamed part only when the
            // expectation fails, and then got holds a value.
            EXPECT_FALSE(got.has_value()) << c.path << " gave " << got->string();
        }
    }
}

TEST(AppFolder, SettingWinsElseTheBuildFolder) {
    testsupport::TempDir dir;
    Settings settings;
    settings.set(Settings::APP_FOLDER, dir.path().string());
    EXPECT_EQ(AppFolder::locate(settings).root(), dir.path());
    // The test executable has no "assets" beside it, so the build's folder is used.
    Settings none;
    EXPECT_FALSE(AppFolder::locate(none).root().empty());
}

TEST(Settings, FileValuesUnderOverrides) {
    testsupport::TempDir dir;
    testsupport::TraceCapture traces;
    dir.write("s.json", R"({"appFolder":"/a","dataFolder":"/d","fps":60,"nested":{"x":1}})");
    Settings s;
    ASSERT_TRUE(s.loadFile(dir.path() / "s.json"));
    EXPECT_EQ(s.get("appFolder"), "/a");
    EXPECT_EQ(s.get("fps"), "60");
    // Only the object is left out, with one trace naming its key; the number above it comes back
    // as the text "60".
    EXPECT_FALSE(s.get("nested").has_value());
    EXPECT_EQ(traces.count("nested"), 1u);
    s.set("appFolder", "/b");
    EXPECT_EQ(s.get("appFolder"), "/b");
    s.clearOverrides();
    EXPECT_EQ(s.get("appFolder"), "/a");
    EXPECT_EQ(runtime::userDataFolder(s), "/d");

    dir.write("bad.json", "{not json");
    // A failed load also drops what the earlier file gave: "/a" is gone afterwards, and no
    // override is left to hide that.
    EXPECT_FALSE(s.loadFile(dir.path() / "bad.json"));
    EXPECT_FALSE(s.get("appFolder").has_value());
}

TEST(Version, ComesFromTheBuild) {
    auto n = runtime::Version::numbers();
    EXPECT_EQ(runtime::Version::string(),
              std::to_string(n[0]) + "." + std::to_string(n[1]) + "." + std::to_string(n[2]));
    EXPECT_NE(runtime::Version::string(), "0.0.0");
}

}  // namespace
