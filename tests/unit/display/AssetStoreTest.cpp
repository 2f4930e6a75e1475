/*
 * Tests atlas parsing and the asset store's stepwise loading on files written to temporary
 * directories. A store is filled with enqueue(), started with loadQueue() and then moved on by
 * loadStep() or advanceAll(), reporting progress to a callback until it reaches 1.0. Captured
 * stderr shows that a bad file or atlas entry is reported and skipped while the rest still loads.
 * Other tests cover a store destroyed by its own callback, decoding outside the frame loop and
 * pictures left to their first lookup.
 */
#include <SDL2/SDL_mixer.h>
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "TestSupport.h"
#include "display/AssetStore.h"
#include "display/TextureAtlas.h"

using namespace display;
using namespace testsupport;

namespace {

// Counts occurrences, overlapping ones included, rather than lines. It equals the number of lines
// only when the needle appears once in each, as the "[display]" tag is expected to.
int countLines(const std::string& text, const std::string& needle) {
    int n = 0;
    for (std::size_t p = text.find(needle); p != std::string::npos; p = text.find(needle, p + 1)) ++n;
    return n;
}

class AssetStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = headlessWindow(64, 64);
        // The mixer is opened only if the audio subsystem started. On a machine without sound the
        // flag stays false and the sound check is skipped instead of failing.
        audio = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 && Mix_OpenAudio(22050, AUDIO_S16SYS, 2, 512) == 0;
    }
    void TearDown() override {
        // Stores are locals of the test bodies, so they are already gone when the mixer closes
        // here.
        if (audio) Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    std::unique_ptr<Window> window;
    bool audio = false;
};

}  // namespace

TEST(AtlasParse, BadEntriesAreSkippedWithOneLineEach) {
    pugi::xml_document doc;
    doc.load_string(R"(<TextureAtlas imagePath="page.png">
        <SubTexture name="good" x="0" y="0" width="10" height="10"/>
        <SubTexture name="trimmed" x="10" y="0" width="8" height="8" frameX="-1" frameY="-2" frameWidth="10" frameHeight="12"/>
        <SubTexture name="noWidth" x="0" y="0" height="10"/>
        <SubTexture name="negative" x="-4" y="0" width="10" height="10"/>
        <SubTexture name="oversized" x="60" y="60" width="10" height="10"/>
        <SubTexture name="notNumber" x="a" y="0" width="10" height="10"/>
        <SubTexture name="frameTooSmall" x="0" y="0" width="10" height="10" frameX="0" frameY="0" frameWidth="5" frameHeight="10"/>
        <SubTexture x="0" y="0" width="10" height="10"/>
        <SubTexture name="zero" x="0" y="0" width="0" height="10"/>
      </TextureAtlas>)");
    std::vector<AtlasRegion> regions;
    std::string image;
    testing::internal::CaptureStderr();
    // The page is given as 64 by 64, which is what makes "oversized" fail: 60 + 10 = 70 lies
    // beyond the edge. "trimmed" passes because its 10 by 12 frame encloses the 8 by 8 region.
    ASSERT_TRUE(TextureAtlas::parse(doc, "t.xml", regions, &image, 64, 64));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(image, "page.png");
    ASSERT_EQ(regions.size(), 2u);
    EXPECT_EQ(regions[0].name, "good");
    ASSERT_TRUE(regions[1].frame.has_value());
    EXPECT_FLOAT_EQ(regions[1].frame->height, 12);
    // Seven of the nine entries are bad. Six are looked up by name below; the seventh has no name
    // to search for.
    EXPECT_EQ(countLines(err, "[display]"), 7);
    for (const char* n : {"noWidth", "negative", "oversized", "notNumber", "frameTooSmall", "zero"})
        EXPECT_EQ(countLines(err, n), 1) << n;

    pugi::xml_document other;
    other.load_string("<translations/>");
    testing::internal::CaptureStderr();
    // A document with another root element is no atlas: parsing fails as a whole, with a single
    // line.
    EXPECT_FALSE(TextureAtlas::parse(other, "x.xml", regions));
    EXPECT_EQ(countLines(testing::internal::GetCapturedStderr(), "[display]"), 1);
}

TEST_F(AssetStoreTest, LoadsOverSeveralStepsReportingProgressUpToExactlyOne) {
    TempDir dir("assets");
    // Counting to the expected queue of 8: four pictures, including the corrupt one and the one in
    // the subfolder, three XML files and one sound. The text file and the missing path add
    // nothing.
    writePng(dir.file("textures/empty_texture.png"), 4, 4, 0xFFFFFFFF);
    writePng(dir.file("textures/sub/logo.png"), 8, 6, 0xFF0000FF);
    writePng(dir.file("textures/lobby.png"), 32, 32, 0x00FF00FF);
    writeText(dir.file("textures/lobby.xml"), R"(<TextureAtlas imagePath="lobby.png">
        <SubTexture name="greenBut" x="0" y="0" width="16" height="8"/>
        <SubTexture name="tier_1" x="0" y="8" width="8" height="8"/>
        <SubTexture name="tier_0" x="8" y="8" width="8" height="8"/>
        <SubTexture name="broken" x="30" y="30" width="8" height="8"/>
      </TextureAtlas>)");
    writeText(dir.file("textures/corrupt.png"), "not a png at all");
    writeText(dir.file("textures/bad.xml"), "<unclosed");
    writeText(dir.file("textures/settings.xml"), "<settings volume=\"3\"/>");
    writeText(dir.file("textures/readme.txt"), "ignored");
    writeWav(dir.file("audio/click.wav"));

    AssetStore store;
    store.setFilesPerStep(2);
    // Time enough for every step to wait for its pictures, however busy the machine.
    store.setStepBudget(std::chrono::seconds(10));
    store.enqueue(dir.file("textures"));
    store.enqueue(dir.file("audio"));
    store.enqueue(dir.file("missing"));  // one line, skipped
    EXPECT_EQ(store.queueLength(), 8u);

    std::vector<double> reports;
    store.loadQueue([&](double r) { reports.push_back(r); });
    // Capture starts after the enqueue calls, so err holds what loading prints and not the line
    // about the missing path.
    testing::internal::CaptureStderr();
    int steps = 0;
    // The step limit keeps a load that never completes from hanging the test.
    while (store.isLoading() && steps < 100) {
        AssetStore::advanceAll();  // what the stage does once per frame
        ++steps;
    }
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(steps, 4);  // 8 files, 2 per frame
    ASSERT_FALSE(reports.empty());
    // Reports must rise strictly, so no value may be repeated, even for files that fail to load.
    for (std::size_t i = 1; i < reports.size(); ++i) EXPECT_LT(reports[i - 1], reports[i]);
    EXPECT_EQ(reports.back(), 1.0);
    EXPECT_EQ(std::count(reports.begin(), reports.end(), 1.0), 1);
    EXPECT_GE(countLines(err, "corrupt.png"), 1);
    EXPECT_GE(countLines(err, "bad.xml"), 1);
    // The region ends at 30 + 8 = 38 on a 32-pixel page, so it is dropped while the atlas's other
    // entries stay usable.
    EXPECT_EQ(countLines(err, "broken"), 1);

    // Textures are looked up by file name without folder or extension, so the subfolder does not
    // show in the key.
    auto logo = store.getTexture("logo");
    ASSERT_TRUE(logo);
    EXPECT_FLOAT_EQ(logo->width(), 8);
    ASSERT_TRUE(store.getTexture("greenBut"));
    EXPECT_FLOAT_EQ(store.getTexture("greenBut")->height(), 8);
    EXPECT_FALSE(store.getTexture("broken"));
    EXPECT_FALSE(store.getTexture("corrupt"));
    EXPECT_TRUE(store.getAtlas("lobby"));
    // The names come back sorted; the atlas lists tier_1 before tier_0.
    EXPECT_EQ(store.getTextureNames("tier_"), (std::vector<std::string>{"tier_0", "tier_1"}));
    ASSERT_TRUE(store.getXml("settings"));
    EXPECT_EQ(store.getXml("settings")->child("settings").attribute("volume").as_int(), 3);
    EXPECT_FALSE(store.getXml("lobby"));  // atlases are not plain XML
    if (audio) {
        EXPECT_TRUE(store.getSound("click"));
    }

    store.removeTexture("greenBut");
    EXPECT_FALSE(store.getTexture("greenBut"));
    store.purge();
    EXPECT_FALSE(store.getTexture("logo"));
    // The pointer held here keeps the object alive but not its contents, so a holder must check
    // valid() after a purge.
    EXPECT_FALSE(logo->valid());  // purge disposes
}

TEST_F(AssetStoreTest, AnEmptyQueueCompletesOnTheNextStep) {
    AssetStore store;
    std::vector<double> reports;
    store.loadQueue([&](double r) { reports.push_back(r); });
    // Starting the load does not call back by itself, even with nothing to do; the single report
    // of 1.0 comes from the next step.
    EXPECT_TRUE(reports.empty());
    store.loadStep();
    EXPECT_EQ(reports, std::vector<double>{1.0});
    EXPECT_FALSE(store.isLoading());
}

TEST_F(AssetStoreTest, AProgressListenerMayDestroyTheStore) {
    TempDir dir("assets-destroy");
    for (int i = 0; i < 4; ++i) writePng(dir.file("t" + std::to_string(i) + ".png"), 2, 2, 0xFFFFFFFF);
    auto store = std::make_unique<AssetStore>();
    store->setFilesPerStep(4);
    store->enqueue(dir.path.string());
    int calls = 0;
    // The lambda destroys the store while that store is calling it, so nothing in the step may
    // touch the store after the callback returns. With four files queued, any further report would
    // raise calls above 1, and the second advanceAll() must cope with the store being gone.
    store->loadQueue([&](double) {
        ++calls;
        store.reset();
    });
    AssetStore::advanceAll();
    AssetStore::advanceAll();
    EXPECT_EQ(calls, 1);
}

namespace {

// A PNG whose header announces `w` x `h` pixels and holds nothing after it.
void writePngHeader(const std::string& path, std::uint32_t w, std::uint32_t h) {
    // The length is given explicitly because the literal contains zero bytes, at which a plain C
    // string would end.
    std::string b("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    // Writes each size as four bytes, highest first: 100000 becomes 00 01 86 A0.
    for (std::uint32_t v : {w, h})
        for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<char>((v >> shift) & 255));
    b += std::string("\x08\x06\0\0\0", 5);
    writeText(path, b);
}

// A PNG without an alpha channel.
void writeRgbPng(const std::string& path, int w, int h) {
    // Three bytes per pixel leave no room for alpha, so the saved picture has none.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 24, SDL_PIXELFORMAT_RGB24);
    SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 10, 20, 30));
    IMG_SavePNG(s, path.c_str());
    SDL_FreeSurface(s);
}

}  // namespace

TEST_F(AssetStoreTest, PicturesDecodedOffTheFrameLoopArriveInQueueOrderWithinEachStepsBudget) {
    TempDir dir("assets-async");
    for (int i = 0; i < 5; ++i) writePng(dir.file("p" + std::to_string(i) + ".png"), 256, 256, 0x336699FF);
    writeRgbPng(dir.file("p5.png"), 256, 256);
    writeText(dir.file("p2x_corrupt.png"), "\x89PNG\r\n\x1a\n garbage");
    writePngHeader(dir.file("p3x_huge.png"), 100000, 100000);
    AssetStore store;
    // Set far above the queue length, so that the time budget is what ends each step and not the
    // file count.
    store.setFilesPerStep(100);
    // No time at all: every step finishes the one file it is on, if that one is decoded, and stops.
    store.setStepBudget(std::chrono::microseconds(0));
    store.enqueue(dir.path.string());
    // Six good pictures, one corrupt and one whose header claims 100000 by 100000 pixels.
    ASSERT_EQ(store.queueLength(), 8u);
    std::vector<double> reports;
    store.loadQueue([&](double r) { reports.push_back(r); });
    testing::internal::CaptureStderr();
    std::size_t before = 0;
    int steps = 0;
    while (store.isLoading() && steps < 1000) {
        store.loadStep();
        // With no time to spend, a step may finish one file or none, if its picture is still being
        // decoded.
        EXPECT_LE(reports.size() - before, 1u);
        before = reports.size();
        ++steps;
    }
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_FALSE(store.isLoading());
    // However slow the workers, a load that stalls 8 steps waits in the 9th.
    EXPECT_GE(steps, 8);
    // Worst case: each of the 8 files stalls 8 steps and completes in the 9th, giving 72, plus one
    // to spare.
    EXPECT_LE(steps, 9 * 8 + 1);
    std::vector<double> expected;
    // Bad pictures advance progress like good ones, so the reports are 0.125, 0.25 and so on up to
    // 0.875, then 1.0. Eighths are exact in binary, which allows comparing with ==.
    for (int i = 1; i < 8; ++i) expected.push_back(i / 8.0);
    expected.push_back(1.0);
    EXPECT_EQ(reports, expected);
    // A broken or oversized picture: one line each, no texture (lookups fall back to the empty one).
    EXPECT_EQ(countLines(err, "[display]"), 2) << err;
    EXPECT_EQ(countLines(err, "p2x_corrupt.png"), 1);
    EXPECT_EQ(countLines(err, "100000x100000"), 1);
    EXPECT_FALSE(store.getTexture("p2x_corrupt"));
    EXPECT_FALSE(store.getTexture("p3x_huge"));
    for (int i = 0; i < 6; ++i) {
        auto t = store.getTexture("p" + std::to_string(i));
        ASSERT_TRUE(t);
        EXPECT_FLOAT_EQ(t->width(), 256);
    }
    // A picture without an alpha channel stays one: the renderer copies it without blending.
    EXPECT_FALSE(store.getTexture("p0")->root()->opaque);
    EXPECT_TRUE(store.getTexture("p5")->root()->opaque);
}

TEST_F(AssetStoreTest, PicturesLeftToTheirFirstLookupAreNotPartOfTheLoad) {
    TempDir dir("assets-lazy");
    writePng(dir.file("empty_texture.png"), 4, 4, 0xFFFFFFFF);
    for (const char* n : {"table_1", "table_2", "table_3"})
        writePng(dir.file(std::string(n) + ".png"), 8, 4, 0x00FF00FF);
    writeText(dir.file("table_9.png"), "broken");
    AssetStore store;
    // Set before enqueue(), because files matching the filter are already left out of the queue
    // length checked below. table_1 is exempted to show that the filter decides for each picture.
    store.setLoadOnFirstUse(
        [](const std::string& id) { return id.starts_with("table_") && id != "table_1"; });
    store.enqueue(dir.path.string());
    EXPECT_EQ(store.queueLength(), 2u);  // empty_texture and table_1
    std::vector<double> reports;
    store.loadQueue([&](double r) { reports.push_back(r); });
    for (int i = 0; i < 1000 && store.isLoading(); ++i) store.loadStep();
    EXPECT_EQ(reports, (std::vector<double>{0.5, 1.0}));
    EXPECT_TRUE(store.getTexture("table_1"));
    // Pictures not loaded yet are listed too, even table_9, whose broken content has not been
    // noticed so far.
    EXPECT_EQ(store.getTextureNames("table_"),
              (std::vector<std::string>{"table_1", "table_2", "table_3", "table_9"}));
    auto t2 = store.getTexture("table_2");
    ASSERT_TRUE(t2);
    EXPECT_FLOAT_EQ(t2->width(), 8);
    EXPECT_EQ(store.getTexture("table_2"), t2);  // loaded once
    testing::internal::CaptureStderr();
    // The first lookup tries the file and reports it; the second must remember the failure, so
    // only one line is printed.
    EXPECT_FALSE(store.getTexture("table_9"));
    EXPECT_FALSE(store.getTexture("table_9"));
    EXPECT_EQ(countLines(testing::internal::GetCapturedStderr(), "table_9.png"), 1);
    store.purge();
    // table_3 was never looked up before, so this shows that purge also forgets pictures still
    // waiting for their first use.
    EXPECT_FALSE(store.getTexture("table_3"));
}
