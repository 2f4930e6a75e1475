/*
 * Loads pictures over a local HTTP listener or from a temporary app folder and checks the shared
 * texture cache and the view that shows them. A request starts or joins a load, the pump drives
 * the loader until it finishes, and the requesters' callbacks then receive one shared texture.
 * Users are counted by address, and a picture can be released only when nobody holds it. The view
 * takes a handle when it loads and gives it back when it changes URL or leaves the stage.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ShellTestKit.h"
#include "components/ImageLoader.h"
#include "controllers/CacheController.h"
#include "display/Stage.h"
#include "display/Texture.h"
#include "display/Window.h"
#include "runtime/AppFolder.h"
#include "runtime/Errors.h"
#include "runtime/Log.h"
#include "runtime/UrlLoader.h"

namespace {

class CacheFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Nothing between the test and its listener on 127.0.0.1.
        ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
        ::setenv("no_proxy", "127.0.0.1,localhost", 1);
        shelltest::headlessWindow();
        dir.write("Assets/gifts/gift_3.png", shelltest::pngBytes(4, 4, 0x00FF00FF));
        // The temporary folder acts as the app folder, so "app:/" URLs resolve to files written
        // there, such as the gift picture above.
        loader = std::make_shared<runtime::UrlLoader>(runtime::AppFolder(dir.path()), errors);
        cache = std::make_shared<CacheController>(loader);
        runtime::setTraceSink([this](std::string_view l) { traces.emplace_back(l); });
    }
    // The sink captures this fixture, so it must be cleared before the fixture is destroyed; a
    // later trace would otherwise write to a dead object.
    void TearDown() override { runtime::setTraceSink({}); }

    std::string picture(int i) {
        const std::string path = "/p/" + std::to_string(i) + ".png";
        // The index goes into the low bits of the pixel colour, so each picture has its own
        // content as well as its own path.
        http.serve(path, shelltest::pngBytes(8, 8, 0xFF000000u | static_cast<std::uint32_t>(i)));
        return http.url(path);
    }
    // Counts what really reached the listener, which tells a cache hit from a second download.
    std::size_t requestsFor(const std::string& url) {
        std::size_t n = 0;
        for (const auto& r : http.requests()) n += http.url(r.path) == url;
        return n;
    }
    // The loader makes progress only while this runs: it waits briefly for activity, then polls to
    // process what came in. A request without a pump stays pending.
    bool pump(const std::function<bool()>& done) {
        return shelltest::pumpUntil(done, [this] {
            loader->wait(5);
            loader->poll();
        });
    }
    // Loads `url` for `user` and waits until it is in.
    void loadFor(const std::string& url, const void* user) {
        cache->getCachedTexture(url, {}, user);
        ASSERT_TRUE(pump([&] { return cache->isLoaded(url); }));
    }

    shelltest::TempDir dir;
    shelltest::HttpListener http;
    // Declared before the loader that is built with it, so it is destroyed after it.
    runtime::Errors errors;
    std::shared_ptr<runtime::UrlLoader> loader;
    std::shared_ptr<CacheController> cache;
    std::vector<std::string> traces;
    // Only the addresses matter, as identities of distinct users; the values are not read. The
    // tests use indexes up to 59.
    int users[60] = {};
};

// The callback's second argument tells a fresh load from a cached answer: true for the three that
// waited, false for the one that came later. Three calls but two users result, because users[1]
// asked twice.
TEST_F(CacheFixture, RequestersOfOneUrlShareOneLoadAndOneTexture) {
    const std::string url = picture(1);
    std::vector<std::pair<display::TexturePtr, bool>> calls;
    auto record = [&](const display::TexturePtr& t, bool just) { calls.emplace_back(t, just); };
    cache->getCachedTexture(url, record, &users[0]);
    cache->getCachedTexture(url, record, &users[1]);
    cache->getCachedTexture(url, record, &users[1]);  // a user is counted once
    EXPECT_TRUE(calls.empty());                       // never inside the request
    ASSERT_TRUE(pump([&] { return calls.size() == 3; }));
    EXPECT_EQ(requestsFor(url), 1u);
    EXPECT_TRUE(calls[0].second && calls[1].second && calls[2].second);
    EXPECT_EQ(calls[0].first, calls[1].first);
    EXPECT_FLOAT_EQ(calls[0].first->width(), 4.0f);  // 8 pixels at scale 2
    EXPECT_EQ(cache->userCount(url), 2u);

    calls.clear();
    cache->getCachedTexture(url, record, &users[2]);  // loaded: answered at once
    // Checked without pumping, so the answer must have come inside the call.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FALSE(calls[0].second);
    EXPECT_EQ(requestsFor(url), 1u);
}

// The cache aims at 50 pictures but exceeds that rather than release one in use. Only unheld
// pictures can go, the least recently requested first.
TEST_F(CacheFixture, ReleasesLeastRecentlyUsedPicturesThatNobodyShows) {
    std::vector<std::string> urls;
    for (int i = 0; i < 51; ++i) {
        urls.push_back(picture(i));
        loadFor(urls.back(), &users[i]);
    }
    EXPECT_EQ(cache->loadedCount(), 51);  // everything is shown: nothing can go

    display::TexturePtr second = nullptr;
    // Keeps the texture itself, to check later that it survived the clean-up.
    cache->getCachedTexture(
        urls[1], [&](const display::TexturePtr& t, bool) { second = t; }, &users[1]);
    // Asking again made urls[1] the most recently used; 0, 2 and 3 are the oldest now.
    for (int i : {1, 2, 3}) cache->releaseCacheHandle(urls[static_cast<std::size_t>(i)], 0, &users[i]);
    cache->releaseCacheHandle(urls[0], 0, &users[59]);  // a handle not held changes nothing
    EXPECT_EQ(cache->userCount(urls[0]), 1u);
    EXPECT_EQ(cache->loadedCount(), 51);  // releasing a handle releases no picture

    // The clean-up happens when a picture is loaded, not when a handle is released. This one makes
    // 52; urls[0] is held and skipped, urls[2] and urls[3] go, and at 50 it stops before reaching
    // urls[1], which is unheld but more recent.
    urls.push_back(picture(51));
    loadFor(urls.back(), &users[51]);
    EXPECT_EQ(cache->loadedCount(), 50);
    EXPECT_TRUE(cache->isLoaded(urls[0]));  // still shown
    EXPECT_FALSE(cache->isLoaded(urls[2]));
    EXPECT_FALSE(cache->isLoaded(urls[3]));
    EXPECT_TRUE(cache->isLoaded(urls[1]));
    EXPECT_TRUE(second && second->valid());
    // The front of the order is the oldest. A held picture keeps its place there, so it is the
    // first candidate once it is released.
    EXPECT_EQ(cache->recencyOrder().front(), urls[0]);
    EXPECT_EQ(cache->recencyOrder().back(), urls[51]);
}

TEST_F(CacheFixture, FailedPictureIsDroppedSoALaterRequestTriesAgain) {
    const std::string missing = http.url("/p/missing.png");
    const std::string notPicture = http.url("/p/text.png");
    http.serve("/p/text.png", "hello");
    int calls = 0;
    // Three ways to fail: a path the listener doesn't serve, a body that isn't a picture, and a
    // packaged file that doesn't exist.
    for (const auto& url : {missing, notPicture, std::string("app:/Assets/gifts/none.png")}) {
        cache->getCachedTexture(
            url, [&](const display::TexturePtr&, bool) { ++calls; }, &users[0]);
        ASSERT_TRUE(pump([&] { return !cache->isLoading(url); }));
        EXPECT_FALSE(cache->isLoaded(url));
    }
    EXPECT_EQ(calls, 0);  // the requesters keep their default pictures
    EXPECT_EQ(traces.size(), 3u);
    // One trace per failure, and none may contain the host of the URL.
    for (const auto& t : traces) EXPECT_EQ(t.find("127.0.0.1"), std::string::npos) << t;

    cache->getCachedTexture(missing, {}, &users[0]);
    ASSERT_TRUE(pump([&] { return !cache->isLoading(missing); }));
    // One request from the loop and one from here, so the failure itself was not cached.
    EXPECT_EQ(requestsFor(missing), 2u);
}

TEST_F(CacheFixture, OtherSchemesAreRefused) {
    cache->getCachedTexture("file:///etc/passwd", {}, &users[0]);
    // Waits for the load to end, so the check holds whether the refusal comes at once or on a
    // later poll.
    ASSERT_TRUE(pump([&] { return !cache->isLoading("file:///etc/passwd"); }));
    EXPECT_FALSE(cache->isLoaded("file:///etc/passwd"));
}

class ImageLoaderFixture : public CacheFixture {
protected:
    void TearDown() override {
        // The stage belongs to the shared window, so views left on it would reach the next test.
        // Removing them makes them release their handles while this fixture's cache still exists.
        stage().removeChildren();
        CacheFixture::TearDown();
    }
    display::Stage& stage() { return shelltest::headlessWindow().stage(); }
    // A new image and texture each time, so tests can tell the old default from its replacement
    // and check disposal separately.
    std::shared_ptr<display::Image> image() {
        const std::uint8_t rgba[4] = {9, 9, 9, 255};
        return std::make_shared<display::Image>(display::Texture::fromPixels(1, 1, rgba));
    }
};

TEST_F(ImageLoaderFixture, ShowsThePictureOverTheDefaultAndCountsWhileOnStage) {
    auto view = std::make_shared<ImageLoader>(50, 40);
    stage().addChild(view);
    view->setDefaultAvatar(image());
    const std::string url = picture(1);
    int shown = 0;
    view->load(url, [&] { ++shown; });
    // Had this second callback run, shown would be at least 100 and not 1. A caller can't use a
    // repeated load of the same URL to get another notification.
    view->load(url, [&] { shown += 100; });  // the same URL: nothing
    ASSERT_TRUE(pump([&] { return shown > 0; }));
    EXPECT_EQ(shown, 1);
    ASSERT_TRUE(view->image());
    EXPECT_EQ(view->getChildIndex(view->image().get()), 1);  // on top of the default picture
    EXPECT_FLOAT_EQ(view->image()->width(), 50);
    EXPECT_FLOAT_EQ(view->image()->height(), 40);
    EXPECT_EQ(cache->userCount(url), 1u);

    // Another URL releases the first picture's handle.
    const std::string other = picture(2);
    view->load(other);
    // The old handle goes back and the old image disappears at once, before the new picture
    // arrives; until then only the default picture is visible.
    EXPECT_EQ(cache->userCount(url), 0u);
    EXPECT_FALSE(view->image());
    ASSERT_TRUE(pump([&] { return view->image() != nullptr; }));
    EXPECT_EQ(requestsFor(url), 1u);
}

TEST_F(ImageLoaderFixture, LeavingTheStageDisposesAndForgetsSoItCanShowAgain) {
    auto view = std::make_shared<ImageLoader>(50, 50);
    stage().addChild(view);
    view->setDefaultAvatar(image());
    view->setMask(image());
    const std::string url = picture(3);
    view->load(url);
    ASSERT_TRUE(pump([&] { return view->image() != nullptr; }));
    // Keeps the image alive past its removal, so that its disposal can be inspected.
    auto shownBefore = view->image();

    // Leaving the stage is a full reset: the handle, the children, the URL and the default picture
    // all go. The URL must be forgotten, or loading it again would count as a repeat and do
    // nothing.
    stage().removeChild(view.get());
    EXPECT_EQ(cache->userCount(url), 0u);
    EXPECT_EQ(view->numChildren(), 0);
    EXPECT_TRUE(shownBefore->disposed());
    EXPECT_TRUE(view->url().empty());
    EXPECT_FALSE(view->defaultAvatar());

    stage().addChild(view);
    // The count fell to 0 but the texture stayed cached, so a new image is built without pumping.
    view->load(url);  // loaded already: shown inside the call
    ASSERT_TRUE(view->image());
    EXPECT_NE(view->image(), shownBefore);
    EXPECT_EQ(cache->userCount(url), 1u);
    stage().removeChild(view.get());
    view->dispose();  // nothing is released or disposed twice
    EXPECT_EQ(cache->userCount(url), 0u);
}

TEST_F(ImageLoaderFixture, LoadedBeforeJoiningTheStageCountsAgainWhenAdded) {
    const std::string url = picture(4);
    // Another user loads the picture first, so the view below gets its image inside load().
    loadFor(url, &users[0]);
    auto view = std::make_shared<ImageLoader>(20, 20);
    view->load(url);
    ASSERT_TRUE(view->image());
    // The view is its own user identity. Giving its handle back by hand leaves only users[0], so
    // the rise to 2 must come from joining the stage.
    cache->releaseCacheHandle(url, 0, view.get());
    EXPECT_EQ(cache->userCount(url), 1u);
    stage().addChild(view);
    EXPECT_EQ(cache->userCount(url), 2u);
}

// The mask is 98% of the view with half of the rest on each side: 100 gives 98 with an offset of
// 1, and 200 gives 196 with an offset of 2.
TEST_F(ImageLoaderFixture, MaskCoversNinetyEightPercentCentred) {
    auto view = std::make_shared<ImageLoader>(100, 200);
    auto def = image();
    view->setDefaultAvatar(def);
    auto mask = image();
    view->setMask(mask);
    ASSERT_TRUE(view->maskContainer());
    // Setting a mask moves the default picture into the container, since the mask applies to the
    // container and not to the picture.
    EXPECT_EQ(def->parent(), view->maskContainer().get());
    EXPECT_EQ(view->maskContainer()->mask(), mask);
    EXPECT_FLOAT_EQ(mask->width(), 98);
    EXPECT_FLOAT_EQ(mask->height(), 196);
    EXPECT_FLOAT_EQ(mask->x(), 1);
    EXPECT_FLOAT_EQ(mask->y(), 2);
    view->setDefaultAvatar(image());  // masking again keeps the same geometry
    // The size is taken from the view, not from the mask's current size; scaling the 98 again
    // would give 96.04.
    EXPECT_FLOAT_EQ(mask->width(), 98);
    EXPECT_TRUE(def->disposed());
}

// For a packaged picture the name gets a prefix and ".png", and the last argument chooses "./"
// over "app:/". A URL that isn't packaged passes through unchanged, whatever that argument is.
TEST_F(ImageLoaderFixture, PackagedGiftPicture) {
    EXPECT_EQ(ImageLoader::resourceUrl("Assets/gifts/gift_3", true, false), "app:/Assets/gifts/gift_3.png");
    EXPECT_EQ(ImageLoader::resourceUrl("Assets/gifts/gift_3", true, true), "./Assets/gifts/gift_3.png");
    EXPECT_EQ(ImageLoader::resourceUrl("https://x/y.png", false, true), "https://x/y.png");
    auto view = std::make_shared<ImageLoader>(30, 30);
    stage().addChild(view);
    view->load("Assets/gifts/gift_3", {}, true);
    ASSERT_TRUE(pump([&] { return view->image() != nullptr; }));
    // The view stores the resolved URL, not the name it was given.
    EXPECT_EQ(view->url(), "app:/Assets/gifts/gift_3.png");
}

}  // namespace
