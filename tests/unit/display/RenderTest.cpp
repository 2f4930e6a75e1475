#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>

#include "TestSupport.h"
#include "display/Filter.h"
#include "display/Image.h"
#include "display/PixelMaskSprite.h"
#include "display/Quad.h"
#include "display/RenderTexture.h"
#include "display/SliceImage.h"
#include "display/Sprite3D.h"
#include "display/TextureAtlas.h"

using namespace display;
using namespace testsupport;

namespace {

// A 64 x 48 headless window on the software renderer with a black stage.
class RenderTest : public ::testing::Test {
protected:
    void SetUp() override { window = headlessWindow(W, H); }
    Stage& stage() { return window->stage(); }
    std::vector<std::uint8_t> frame() { return window->readPixels(); }
    static constexpr int W = 64, H = 48;
    std::unique_ptr<Window> window;
};

void expectColor(const Px& p, int r, int g, int b, int tol = 2) {
    EXPECT_NEAR(p.r, r, tol);
    EXPECT_NEAR(p.g, g, tol);
    EXPECT_NEAR(p.b, b, tol);
}

}  // namespace

TEST_F(RenderTest, DrawsQuadsImagesTintAndInheritedAlpha) {
    auto red = stage().addChild(std::make_shared<Quad>(10, 10, 0xFF0000));
    auto half = stage().addChild(std::make_shared<Sprite>());
    half->setAlpha(0.5f);
    auto white = half->addChild(std::make_shared<Quad>(10, 10, 0xFFFFFF));
    white->setX(20);
    auto px = pixels(8, 8, 0xFFFFFFFF);
    auto img = stage().addChild(std::make_shared<Image>(Texture::fromPixels(8, 8, px.data())));
    img->setPosition(40, 0);
    img->setColor(0x00FF00);
    auto hidden = stage().addChild(std::make_shared<Quad>(10, 10, 0x0000FF));
    hidden->setPosition(0, 30);
    hidden->setVisible(false);

    auto f = frame();
    expectColor(at(f, W, 5, 5), 255, 0, 0);
    expectColor(at(f, W, 25, 5), 128, 128, 128, 3);
    expectColor(at(f, W, 44, 4), 0, 255, 0);
    expectColor(at(f, W, 5, 35), 0, 0, 0);
    expectColor(at(f, W, 15, 5), 0, 0, 0);
}

TEST_F(RenderTest, RotatedAndFlippedImagesLandWhereTheirBoundsSay) {
    // Left half red, right half blue, 20 x 10.
    std::vector<std::uint8_t> px(20 * 10 * 4);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            std::uint8_t* p = &px[(y * 20 + x) * 4];
            p[0] = x < 10 ? 255 : 0;
            p[2] = x < 10 ? 0 : 255;
            p[3] = 255;
        }
    auto img = stage().addChild(std::make_shared<Image>(Texture::fromPixels(20, 10, px.data())));
    img->setSmoothing(false);
    img->setPivot(10, 5);
    img->setPosition(30, 20);
    img->setRotation(std::numbers::pi_v<float> / 2);  // red half now on top
    Rectangle b = img->getBounds(&stage());
    EXPECT_NEAR(b.x, 25, 1e-3);
    EXPECT_NEAR(b.height, 20, 1e-3);
    auto f = frame();
    expectColor(at(f, W, 30, 14), 255, 0, 0);
    expectColor(at(f, W, 30, 26), 0, 0, 255);
    expectColor(at(f, W, 22, 20), 0, 0, 0);

    img->setRotation(0);
    img->setScaleX(-1);  // mirrored: blue on the left
    f = frame();
    expectColor(at(f, W, 24, 20), 0, 0, 255);
    expectColor(at(f, W, 36, 20), 255, 0, 0);
}

TEST_F(RenderTest, AtlasRegionsAndNineSlicesDrawTheirPartOfThePage) {
    // Page: a 12 x 12 nine-slice picture whose 4 x 4 corners are red and the rest green.
    std::vector<std::uint8_t> px(12 * 12 * 4);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            bool corner = (x < 4 || x >= 8) && (y < 4 || y >= 8);
            std::uint8_t* p = &px[(y * 12 + x) * 4];
            p[0] = corner ? 255 : 0;
            p[1] = corner ? 0 : 255;
            p[3] = 255;
        }
    auto page = Texture::fromPixels(12, 12, px.data());
    TextureAtlas atlas(
        page, {{"corner", {0, 0, 4, 4}, std::nullopt, false}, {"all", {0, 0, 12, 12}, std::nullopt, false}});
    auto corner = stage().addChild(std::make_shared<Image>(atlas.getTexture("corner")));
    corner->setScale(2);
    auto nine =
        stage().addChild(std::make_shared<NineSliceImage>(atlas.getTexture("all"), Rectangle{4, 4, 4, 4}));
    nine->setSmoothing(false);
    nine->setPosition(20, 10);
    nine->setWidth(40);
    nine->setHeight(30);
    EXPECT_FLOAT_EQ(nine->scaleX(), 1);  // resized, not scaled
    auto f = frame();
    expectColor(at(f, W, 6, 6), 255, 0, 0);
    expectColor(at(f, W, 9, 9), 0, 0, 0);
    expectColor(at(f, W, 21, 11), 255, 0, 0);  // top-left corner keeps 4 px
    expectColor(at(f, W, 25, 11), 0, 255, 0);  // stretched edge
    expectColor(at(f, W, 58, 38), 255, 0, 0);  // bottom-right corner
    expectColor(at(f, W, 54, 38), 0, 255, 0);
}

TEST_F(RenderTest, RenderToPngWritesTheFrame) {
    auto q = stage().addChild(std::make_shared<Quad>(16, 16, 0x3366CC));
    q->setPosition(8, 8);
    TempDir dir("png");
    ASSERT_TRUE(window->renderToPng(dir.file("shot.png")));
    SDL_Surface* s = IMG_Load(dir.file("shot.png").c_str());
    ASSERT_TRUE(s);
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    EXPECT_EQ(rgba->w, W);
    auto* p = static_cast<std::uint8_t*>(rgba->pixels) + 10 * rgba->pitch + 10 * 4;
    EXPECT_EQ(p[0], 0x33);
    EXPECT_EQ(p[1], 0x66);
    EXPECT_EQ(p[2], 0xCC);
    p = static_cast<std::uint8_t*>(rgba->pixels) + 2 * rgba->pitch + 2 * 4;
    EXPECT_EQ(p[2], 0);
    SDL_FreeSurface(rgba);
    SDL_FreeSurface(s);
}

TEST_F(RenderTest, RenderTextureKeepsDrawsAndEraseClearsUnderOpaquePixels) {
    auto rt = RenderTexture::create(20, 20);
    ASSERT_TRUE(rt);
    rt->clear(0xFFFFFF, 1);
    Quad brush(6, 6, 0x000000);
    rt->erase(brush, nullptr);  // at the brush's own place: (0, 0)
    Quad paint(4, 4, 0xFF0000);
    rt->draw(paint, 10, 10);
    Quad eraser(4, 4);
    eraser.setBlendMode(BlendMode::ERASE);
    rt->draw(eraser, 15, 0);
    auto px = rt->readPixels();
    ASSERT_EQ(px.size(), 20u * 20 * 4);
    auto pixel = [&](int x, int y) { return at(px, 20, x, y); };
    EXPECT_EQ(pixel(2, 2).a, 0);
    EXPECT_EQ(pixel(8, 2).a, 255);
    EXPECT_EQ(pixel(16, 2).a, 0);
    EXPECT_EQ(pixel(12, 12).r, 255);
    EXPECT_EQ(pixel(12, 12).g, 0);
    EXPECT_EQ(pixel(18, 18).g, 255);

    // Shown through an image, erased pixels let the stage colour through.
    auto img = stage().addChild(std::make_shared<Image>(rt));
    auto f = frame();
    expectColor(at(f, W, 2, 2), 0, 0, 0);
    expectColor(at(f, W, 8, 2), 255, 255, 255);
}

TEST_F(RenderTest, PixelMaskShowsChildrenOnlyWhereTheMaskIsOpaque) {
    auto masked = stage().addChild(std::make_shared<PixelMaskSprite>());
    masked->addChild(std::make_shared<Quad>(40, 20, 0xFFFFFF));
    // The mask: opaque on its left half only.
    std::vector<std::uint8_t> px(40 * 20 * 4, 0);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) px[(y * 40 + x) * 4 + 3] = 255;
    auto mask = std::make_shared<Image>(Texture::fromPixels(40, 20, px.data()));
    masked->setMask(mask);
    auto f = frame();
    expectColor(at(f, W, 5, 5), 255, 255, 255);
    expectColor(at(f, W, 30, 5), 0, 0, 0);
    masked->setInverted(true);
    f = frame();
    expectColor(at(f, W, 5, 5), 0, 0, 0);
    expectColor(at(f, W, 30, 5), 255, 255, 255);
}

// A mask smaller than the masked pictures, at scales that put its edges between pixels (as an
// avatar's round mask inside its frame), on each renderer there is: nothing of the pictures shows
// past the mask's edges.
TEST(PixelMaskEdges, NothingOfTheChildrenShowsPastTheMasksEdgesOnEveryRenderer) {
    constexpr int W = 64, H = 48;
    // The offscreen video driver, where the machine has it, so that an OpenGL renderer can be made
    // headless (the dummy driver of the test runs has none).
    if (!SDL_WasInit(SDL_INIT_VIDEO)) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen,dummy", SDL_HINT_OVERRIDE);
    for (const std::string driver : {"software", "opengl"}) {
        SCOPED_TRACE(driver);
#if defined(__SANITIZE_ADDRESS__)
        // The leak checker cannot walk the threads a GL driver leaves at exit.
        if (driver == "opengl") continue;
#endif
        WindowOptions o;
        o.width = W;
        o.height = H;
        o.headless = true;
        o.renderDriver = driver;
        std::unique_ptr<Window> window;
        try {
            window = std::make_unique<Window>(o);
        } catch (const std::exception&) {
            continue;  // no such renderer on this machine
        }
        for (const float scale : {1.0f, 0.9735f, 0.6f, 1.37f}) {
            SCOPED_TRACE(scale);
            window->stage().removeChildren(0, -1, true);
            auto holder = window->stage().addChild(std::make_shared<Sprite>());
            holder->setScale(scale);
            holder->setPosition(3.3f, 2.6f);
            auto masked = holder->addChild(std::make_shared<PixelMaskSprite>());
            masked->addChild(std::make_shared<Quad>(30, 30, 0xFFFFFF));
            std::vector<std::uint8_t> px(28 * 28 * 4, 0);
            for (std::size_t i = 3; i < px.size(); i += 4) px[i] = 255;
            auto mask = std::make_shared<Image>(Texture::fromPixels(28, 28, px.data()));
            mask->setSize(29.4f, 29.4f);
            mask->setPosition(0.3f, 0.3f);
            masked->setMask(mask);
            auto f = window->readPixels();
            // The mask is no child of the stage: its place on it, by hand.
            const Rectangle m{3.3f + 0.3f * scale, 2.6f + 0.3f * scale, 29.4f * scale, 29.4f * scale};
            int inside = 0, leaks = 0;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    const bool outside = x + 1 <= m.x || x >= m.right() || y + 1 <= m.y || y >= m.bottom();
                    if (outside && at(f, W, x, y).r > 0) ++leaks;
                    inside += at(f, W, x, y).r > 200;
                }
            EXPECT_EQ(leaks, 0) << "pixels past the mask";
            EXPECT_GT(inside, 0);
        }
    }
}

TEST_F(RenderTest, TiltedSpriteIsDrawnInPerspective) {
    auto tilt = stage().addChild(std::make_shared<Sprite3D>());
    tilt->addChild(std::make_shared<Quad>(40, 40, 0xFFFFFF));
    tilt->setPivot(20, 20);
    tilt->setPosition(32, 24);
    tilt->setFocalLength(60);
    tilt->setRotationX(0.8f);
    Rectangle b = tilt->getBounds(&stage());
    EXPECT_LT(b.height, 40);
    auto f = frame();
    expectColor(at(f, W, 32, 24), 255, 255, 255);
    // The far (top) edge is narrower than the near (bottom) one.
    int topY = static_cast<int>(std::ceil(b.y)) + 1, bottomY = static_cast<int>(b.bottom()) - 2;
    auto rowWidth = [&](int y) {
        int n = 0;
        for (int x = 0; x < W; ++x) n += at(f, W, x, y).r > 128;
        return n;
    };
    EXPECT_LT(rowWidth(topY) + 4, rowWidth(bottomY));
    // Hit testing follows the projection.
    EXPECT_NE(stage().hitTest({32, 24}), &stage());
    EXPECT_EQ(stage().hitTest({32, static_cast<float>(b.y) - 2}), &stage());
}

TEST_F(RenderTest, ShineFilterBrightensABandThatSweepsAcross) {
    auto q = stage().addChild(std::make_shared<Quad>(60, 20, 0x404040));
    auto shine = std::make_shared<ShineFilter>();
    shine->intensity = 1.5f;
    q->setFilter(shine);
    auto brightness = [&](int x) { return at(frame(), W, x, 10).r; };
    EXPECT_NEAR(brightness(30), 0x40, 3);  // position 0: the band waits past the right edge
    ASSERT_TRUE(shine->tweenSet("position", -2.25));
    EXPECT_GT(brightness(30), 0x40 + 40);  // mid-sweep: the middle shines
    EXPECT_NEAR(brightness(2), 0x40, 3);
    shine->tweenSet("position", -4.5);
    EXPECT_NEAR(brightness(30), 0x40, 3);
}

namespace {

// A texture of one colour without an alpha channel (a JPEG-like picture), or with one.
TexturePtr solid(int w, int h, std::uint32_t rgb, bool alphaChannel = false) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(
        0, w, h, alphaChannel ? 32 : 24, alphaChannel ? SDL_PIXELFORMAT_RGBA32 : SDL_PIXELFORMAT_RGB24);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, rgb >> 16, (rgb >> 8) & 255, rgb & 255, 255));
    auto t = Texture::fromSurface(s);
    SDL_FreeSurface(s);
    return t;
}

// Draws what it is told to and tells no one when that changes (like a label drawing its own state).
class SelfDrawn : public DisplayObject {
public:
    std::uint32_t color = 0xFFFFFF;
    Rectangle contentRect() const override { return {0, 0, 10, 10}; }
    void render(Renderer& r, const Matrix& world, float alpha) override {
        r.drawRect(contentRect(), world, alpha, color);
    }
};

}  // namespace

TEST_F(RenderTest, OpaquePicturesAtFullStrengthAreCopiedWithoutBlending) {
    struct Case {
        const char* what;
        bool alphaChannel;
        float alpha;
        std::uint32_t tint;
        float rotation;
        SDL_BlendMode expected;
    } cases[] = {
        {"opaque, full strength", false, 1, 0xFFFFFF, 0, SDL_BLENDMODE_NONE},
        {"opaque, half alpha", false, 0.5f, 0xFFFFFF, 0, SDL_BLENDMODE_BLEND},
        {"opaque, tinted", false, 1, 0x00FF00, 0, SDL_BLENDMODE_BLEND},
        {"opaque, turned", false, 1, 0xFFFFFF, 0.3f, SDL_BLENDMODE_BLEND},
        {"alpha channel", true, 1, 0xFFFFFF, 0, SDL_BLENDMODE_BLEND},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        stage().removeChildren();
        auto under = stage().addChild(std::make_shared<Quad>(W, H, 0x0000FF));
        auto img = stage().addChild(std::make_shared<Image>(solid(16, 16, 0xFF0000, c.alphaChannel)));
        img->setPosition(20, 10);
        img->setAlpha(c.alpha);
        img->setColor(c.tint);
        img->setRotation(c.rotation);
        auto f = frame();
        EXPECT_EQ(img->texture()->root()->blend, c.expected);
        // Either way the picture looks as blending says it should: red times the tint over blue.
        int red = static_cast<int>(std::lround(int(c.tint >> 16) * c.alpha));
        expectColor(at(f, W, 28, 18), red, 0, static_cast<int>(std::lround(255 * (1 - c.alpha))), 3);
    }
}

TEST_F(RenderTest, AnOpaquePictureCoveringTheFrameHidesWhatWasDrawnBeforeIt) {
    struct Case {
        const char* what;
        int side;  // of the picture's texture; it is shown at the frame's size
        std::function<void(Image&, Sprite&)> setUp;
        bool hides;
    } cases[] = {
        {"covering", W, [](Image&, Sprite&) {}, true},
        {"stretched from a smaller picture", 8, [](Image&, Sprite&) {}, true},
        {"one pixel short", W, [](Image& i, Sprite&) { i.setX(1); }, false},
        {"half transparent", W, [](Image& i, Sprite&) { i.setAlpha(0.99f); }, false},
        {"parent half transparent", W, [](Image&, Sprite& p) { p.setAlpha(0.5f); }, false},
        {"tinted", W, [](Image& i, Sprite&) { i.setColor(0xFFFF00); }, false},
        {"added", W, [](Image& i, Sprite&) { i.setBlendMode(BlendMode::ADD); }, false},
        {"parent clipped", W,
         [](Image&, Sprite& p) {
             p.setClipRect(Rectangle{0, 0, W, H});
         },
         false},
        {"turned", W, [](Image& i, Sprite&) { i.setRotation(0.01f); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        stage().removeChildren();
        // Under it, on two levels: a quad on the stage and one in the picture's own container.
        stage().addChild(std::make_shared<Quad>(W, H, 0x0000FF));
        auto layer = stage().addChild(std::make_shared<Sprite>());
        layer->addChild(std::make_shared<Quad>(8, 8, 0x00FF00));
        auto bg = std::make_shared<Image>(solid(c.side, c.side, 0xFF0000));
        bg->setSize(W, H);
        layer->addChild(bg);
        // Over it: drawn as always.
        auto top = stage().addChild(std::make_shared<Quad>(4, 4, 0xFFFFFF));
        top->setPosition(30, 30);
        c.setUp(*bg, *layer);
        auto f = frame();
        EXPECT_EQ(window->renderer().hiddenObjects(), c.hides ? 2 : 0);
        if (c.hides) {
            expectColor(at(f, W, 2, 2), 255, 0, 0);
            expectColor(at(f, W, 40, 40), 255, 0, 0);
        }
        expectColor(at(f, W, 31, 31), 255, 255, 255);
    }
}

TEST_F(RenderTest, ATiltedSpriteRedrawsItsChildrenOnlyWhenSomethingInsideChanged) {
    auto tilt = stage().addChild(std::make_shared<Sprite3D>());
    auto inner = tilt->addChild(std::make_shared<Sprite>());
    auto a = inner->addChild(std::make_shared<Quad>(20, 20, 0xFF0000));
    auto img = inner->addChild(std::make_shared<Image>(solid(10, 10, 0x00FF00)));
    img->setPosition(20, 0);
    tilt->setPivot(15, 10);
    tilt->setPosition(32, 24);
    tilt->setFocalLength(200);
    tilt->setRotationX(0.3f);
    auto& r = window->renderer();
    auto redraws = [&] {
        frame();
        return r.cacheRedraws();
    };
    EXPECT_EQ(redraws(), 1);
    EXPECT_EQ(redraws(), 0);
    // Nothing changed: the finished picture is copied once, no mesh.
    EXPECT_EQ(r.drawCalls(), 1);
    EXPECT_EQ(r.geometryCalls(), 0);

    struct Change {
        const char* what;
        std::function<void()> apply;
    } changes[] = {
        {"child moved", [&] { a->setX(2); }},
        {"grandchild faded", [&] { img->setAlpha(0.5f); }},
        {"texture replaced", [&] { img->setTexture(solid(10, 10, 0x0000FF)); }},
        {"tinted", [&] { img->setColor(0x808080); }},
        {"hidden", [&] { a->setVisible(false); }},
        {"child added", [&] { inner->addChild(std::make_shared<Quad>(5, 5)); }},
        {"child removed", [&] { inner->removeChildAt(inner->numChildren() - 1); }},
        {"reordered", [&] { inner->swapChildrenAt(0, 1); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        c.apply();
        EXPECT_EQ(redraws(), 1);
        EXPECT_EQ(redraws(), 0);
    }
    // Moving or turning the container itself redraws the mesh, not the children.
    tilt->setX(30);
    EXPECT_EQ(redraws(), 0);
    EXPECT_EQ(r.geometryCalls(), 1);
    tilt->setRotationX(0.4f);
    EXPECT_EQ(redraws(), 0);
    EXPECT_EQ(r.geometryCalls(), 1);
    // Setting a property to what it is changes nothing.
    a->setX(a->x());
    img->setAlpha(img->alpha());
    EXPECT_EQ(redraws(), 0);
}

TEST_F(RenderTest, CachedDrawingsShowTheChangeThatRedrewThem) {
    auto tilt = stage().addChild(std::make_shared<Sprite3D>());
    auto q = tilt->addChild(std::make_shared<Quad>(40, 40, 0xFF0000));
    tilt->setPivot(20, 20);
    tilt->setPosition(32, 24);
    tilt->setFocalLength(400);
    tilt->setRotationX(0.1f);
    expectColor(at(frame(), W, 32, 24), 255, 0, 0);
    q->setColor(0x00FF00);
    expectColor(at(frame(), W, 32, 24), 0, 255, 0);

    // Something that does not report its changes is drawn again on every frame.
    auto self = tilt->addChild(std::make_shared<SelfDrawn>());
    self->setPosition(15, 15);
    self->color = 0x0000FF;
    expectColor(at(frame(), W, 32, 24), 0, 0, 255);
    self->color = 0xFFFF00;
    expectColor(at(frame(), W, 32, 24), 255, 255, 0);
    EXPECT_EQ(window->renderer().cacheRedraws(), 1);

    // A mask container redraws when a child changes.
    stage().removeChildren();
    auto masked = stage().addChild(std::make_shared<PixelMaskSprite>());
    auto inside = masked->addChild(std::make_shared<Quad>(40, 20, 0xFFFFFF));
    masked->setMask(std::make_shared<Quad>(40, 20, 0xFFFFFF));
    expectColor(at(frame(), W, 5, 5), 255, 255, 255);
    EXPECT_EQ(window->renderer().cacheRedraws(), 1);
    frame();
    EXPECT_EQ(window->renderer().cacheRedraws(), 0);
    inside->setColor(0xFF0000);
    expectColor(at(frame(), W, 5, 5), 255, 0, 0);
}

TEST_F(RenderTest, AFilteredObjectIsRedrawnOnlyWhenItOrTheFilterChanged) {
    auto box = stage().addChild(std::make_shared<Sprite>());
    auto q = box->addChild(std::make_shared<Quad>(60, 20, 0x404040));
    auto shine = std::make_shared<SimpleShineFilter>();
    shine->intensity = 1;
    box->setFilter(shine);
    auto& r = window->renderer();
    auto at30 = [&] { return at(frame(), W, 30, 10).r; };
    int lit = at30();
    EXPECT_GT(lit, 0x40);
    EXPECT_EQ(r.cacheRedraws(), 1);
    at30();
    EXPECT_EQ(r.cacheRedraws(), 0);
    box->setX(1);  // the object's own place is not in its drawing
    at30();
    EXPECT_EQ(r.cacheRedraws(), 0);
    shine->intensity = 0;
    EXPECT_NEAR(at30(), 0x40, 2);
    EXPECT_EQ(r.cacheRedraws(), 1);
    q->setColor(0x000000);
    EXPECT_NEAR(at30(), 0, 2);
    EXPECT_EQ(r.cacheRedraws(), 1);
}

TEST_F(RenderTest, AnOccluderThatALayoutHidesWhileDrawingLeavesTheRestOfTheFrameDrawn) {
    // A container that lays its children out while it is drawn, and here hides the picture.
    struct HidingLayout : Sprite {
        void render(Renderer& r, const Matrix& world, float alpha) override {
            getChildAt(0)->setVisible(false);
            Sprite::render(r, world, alpha);
        }
    };
    auto layout = stage().addChild(std::make_shared<HidingLayout>());
    auto bg = layout->addChild(std::make_shared<Image>(solid(W, H, 0xFF0000)));
    auto after = stage().addChild(std::make_shared<Quad>(10, 10, 0x00FF00));
    auto f = frame();
    expectColor(at(f, W, 5, 5), 0, 255, 0);
    EXPECT_FALSE(bg->visible());
}

namespace {

// A picture with a different colour in every pixel and a soft, half-transparent edge.
TexturePtr patterned(int w, int h, int seed) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &px[(static_cast<std::size_t>(y) * w + x) * 4];
            p[0] = static_cast<std::uint8_t>(x * 37 + seed);
            p[1] = static_cast<std::uint8_t>(y * 53 + seed * 3);
            p[2] = static_cast<std::uint8_t>((x ^ y) * 29);
            bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
            p[3] = edge ? 96 : 255;
        }
    return Texture::fromPixels(w, h, px.data());
}

// Pixels of two frames w pixels wide whose colours differ by more than 2 levels in a channel.
int differing(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int w, int h) {
    int n = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Px p = at(a, w, x, y), q = at(b, w, x, y);
            n += std::abs(p.r - q.r) > 2 || std::abs(p.g - q.g) > 2 || std::abs(p.b - q.b) > 2;
        }
    return n;
}

}  // namespace

TEST_F(RenderTest, ATiltedSpriteDrawsEachChildApartAsTheWholeContentWouldShow) {
    // Two overlapping pictures (one turned and fading) and a nested container, first each drawn
    // apart, then, with a clip rectangle that cuts nothing, all through one mesh of the whole
    // content: the same picture, but for the resampling along the edges.
    auto tilt = stage().addChild(std::make_shared<Sprite3D>());
    auto a = tilt->addChild(std::make_shared<Image>(solid(24, 30, 0xE04020, true)));
    auto b = tilt->addChild(std::make_shared<Image>(solid(20, 16, 0x2040E0, true)));
    b->setPosition(14, 12);
    b->setPivot(10, 8);
    b->setRotation(0.4f);
    b->setAlpha(0.7f);
    auto box = tilt->addChild(std::make_shared<Sprite>());
    box->addChild(std::make_shared<Quad>(8, 8, 0x00FF00))->setPosition(2, 2);
    box->setPosition(26, 2);
    tilt->setPivot(18, 15);
    tilt->setPosition(32, 24);
    tilt->setFocalLength(120);
    tilt->setRotationX(0.5f);
    tilt->setRotationY(-0.2f);
    auto& r = window->renderer();
    const auto apart = frame();
    EXPECT_EQ(r.geometryCalls(), 3);  // one mesh per child
    tilt->setClipRect(Rectangle{-50, -50, 200, 200});
    const auto whole = frame();
    EXPECT_EQ(r.geometryCalls(), 1);
    // The meshes differ (one grid per child against one over everything) and SDL turns a picture
    // about a centre of whole pixels, so along an edge a pixel may take its neighbour's colour.
    // Inside a child (a pixel whose neighbours all have its colour) both must agree; a child drawn
    // in the wrong place or with the wrong part of its texture would not.
    auto same = [](const Px& p, const Px& q, int tol) {
        return std::abs(p.r - q.r) <= tol && std::abs(p.g - q.g) <= tol && std::abs(p.b - q.b) <= tol;
    };
    int inside = 0, differ = 0;
    for (int y = 1; y < H - 1; ++y)
        for (int x = 1; x < W - 1; ++x) {
            Px c = at(whole, W, x, y);
            if (c.r + c.g + c.b == 0) continue;
            bool interior = true;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) interior = interior && same(at(whole, W, x + dx, y + dy), c, 8);
            if (!interior) continue;
            ++inside;
            differ += !same(at(apart, W, x, y), c, 3);
        }
    EXPECT_GT(inside, 300);
    EXPECT_LE(differ, inside / 100);
}

TEST_F(RenderTest, AChildMovingInATiltedSpriteIsNotDrawnAgain) {
    auto tilt = stage().addChild(std::make_shared<Sprite3D>());
    auto a = tilt->addChild(std::make_shared<Quad>(12, 12, 0xFF0000));
    auto b = tilt->addChild(std::make_shared<Quad>(12, 12, 0x0000FF));
    b->setX(20);
    tilt->setPivot(16, 6);
    tilt->setPosition(32, 24);
    tilt->setFocalLength(150);
    tilt->setRotationX(0.4f);
    auto& r = window->renderer();
    frame();
    EXPECT_EQ(r.cacheRedraws(), 2);
    frame();
    EXPECT_EQ(r.cacheRedraws(), 0);
    EXPECT_EQ(r.geometryCalls(), 0);
    // Moved and turned: its mesh again, not its drawing; the other child is left as it was.
    a->setX(3);
    a->setRotation(0.3f);
    auto f = frame();
    EXPECT_EQ(r.cacheRedraws(), 0);
    EXPECT_EQ(r.geometryCalls(), 1);
    Point c = tilt->localToGlobal({9, 6});
    expectColor(at(f, W, int(c.x), int(c.y)), 255, 0, 0);
    // Its look changed: drawn again.
    a->setColor(0x00FF00);
    f = frame();
    EXPECT_EQ(r.cacheRedraws(), 1);
    expectColor(at(f, W, int(c.x), int(c.y)), 0, 255, 0);
    // A child with a filter puts everything back into one drawing: the container's and the
    // filter's.
    b->setFilter(std::make_shared<SimpleShineFilter>());
    frame();
    EXPECT_EQ(r.cacheRedraws(), 2);
}

TEST_F(RenderTest, AFlattenedSpriteLooksLikeItsChildrenAndIsDrawnAgainOnlyWhenTheyChange) {
    // A card-like sprite: a picture (a smooth gradient with a half-transparent rim) under two
    // small ones.
    std::vector<std::uint8_t> px(24 * 30 * 4);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 24; ++x) {
            std::uint8_t* p = &px[static_cast<std::size_t>(y * 24 + x) * 4];
            p[0] = static_cast<std::uint8_t>(120 + x * 5);
            p[1] = static_cast<std::uint8_t>(100 + y * 4);
            p[2] = 230;
            p[3] = x == 0 || y == 0 || x == 23 || y == 29 ? 128 : 255;
        }
    auto gradient = Texture::fromPixels(24, 30, px.data());
    struct Case {
        const char* what;
        float x, y, scaleX, scaleY, rotation, alpha;
        bool exact;  // drawn at 1:1 on whole pixels: nothing is resampled
    } cases[] = {
        {"upright at 1:1", 20, 9, 1, 1, 0, 1, true},
        {"scaled down", 31.4f, 23.6f, 0.7f, 0.7f, 0, 1, false},
        {"turned", 31.4f, 23.6f, 0.8f, 0.8f, 0.3f, 1, false},
        {"squeezed and fading", 31.4f, 23.6f, 0.35f, 1, -0.1f, 0.6f, false},
    };
    auto same = [](const Px& p, const Px& q, int tol) {
        return std::abs(p.r - q.r) <= tol && std::abs(p.g - q.g) <= tol && std::abs(p.b - q.b) <= tol;
    };
    auto& r = window->renderer();
    SpritePtr card;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        stage().removeChildren();
        stage().addChild(std::make_shared<Quad>(W, H, 0x204060));
        card = stage().addChild(std::make_shared<Sprite>());
        card->addChild(std::make_shared<Image>(gradient));
        card->addChild(std::make_shared<Quad>(6, 6, 0xFF0000))->setPosition(3, 3);
        card->addChild(std::make_shared<Quad>(6, 6, 0x0000FF))->setPosition(15, 21);
        card->setPivot(12, 15);
        card->setPosition(c.x, c.y);
        card->setScaleX(c.scaleX);
        card->setScaleY(c.scaleY);
        card->setRotation(c.rotation);
        card->setAlpha(c.alpha);
        r.setKeepsCopies(false);
        const auto direct = frame();
        card->setFlattened(true);
        const auto flat = frame();
        EXPECT_EQ(r.cacheRedraws(), 1);
        // At 1:1 the same picture, rim included (blended onto the empty picture it would come out
        // dark). Scaled or turned, the pictures are resampled once as one instead of one by one
        // (and SDL cuts a direct copy's size to whole pixels), so along the edges a pixel may take
        // its neighbour's colour; inside (a pixel whose neighbours match it) both must agree.
        int inside = 0, differ = 0;
        for (int y = 1; y < H - 1; ++y)
            for (int x = 1; x < W - 1; ++x) {
                Px d = at(direct, W, x, y);
                bool interior = true;
                for (int dy = -1; dy <= 1 && !c.exact; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) interior = interior && same(at(direct, W, x + dx, y + dy), d, 16);
                if (!interior || same(d, {0x20, 0x40, 0x60, 255}, 2)) continue;
                ++inside;
                differ += !same(at(flat, W, x, y), d, c.exact ? 2 : 12);
            }
        EXPECT_GT(inside, 40);
        EXPECT_LE(differ, c.exact ? 0 : inside / 50);
        r.setKeepsCopies(true);
        frame();
        frame();
        EXPECT_EQ(r.cacheRedraws(), 0);
        EXPECT_EQ(r.drawCalls(), 2);  // the background and the card
    }
    // Squeezing it (a card turning over) or moving it keeps its picture; a change inside does not.
    card->setScaleX(0.1f);
    card->setX(20);
    frame();
    EXPECT_EQ(r.cacheRedraws(), 0);
    std::static_pointer_cast<Quad>(card->getChildAt(1))->setColor(0x00FF00);
    frame();
    EXPECT_EQ(r.cacheRedraws(), 1);
}

TEST_F(RenderTest, AHandOfFlattenedSpritesShownAtOnceSpreadsItsFirstDrawings) {
    std::vector<SpritePtr> cards;
    for (int i = 0; i < 10; ++i) {
        auto card = stage().addChild(std::make_shared<Sprite>());
        card->addChild(std::make_shared<Quad>(6, 8, 0xFFFFFF));
        card->addChild(std::make_shared<Quad>(2, 2, 0xFF0000));
        card->setPosition(6.0f * i, 10);
        card->setRotation(0.1f * i);
        card->setFlattened(true);
        cards.push_back(card);
    }
    auto& r = window->renderer();
    int frames = 0, drawn = 0;
    while (drawn < 10 && frames < 10) {
        frame();
        ++frames;
        drawn += r.cacheRedraws();
        EXPECT_LE(r.cacheRedraws(), Renderer::kFlatDrawingsPerFrame);
    }
    EXPECT_EQ(drawn, 10);
    EXPECT_EQ(frames, 3);
    // The ones that waited were drawn as their children meanwhile: nothing was missing.
    auto f = frame();
    Point p = cards[9]->localToGlobal({3, 4});
    expectColor(at(f, W, int(p.x), int(p.y)), 255, 255, 255);
}

TEST_F(RenderTest, AFlattenedPictureNotDrawnForAWhileLetsGoOfItsPixels) {
    auto& r = window->renderer();
    auto makeCard = [&] {
        auto card = stage().addChild(std::make_shared<Sprite>());
        card->addChild(std::make_shared<Quad>(12, 16, 0xFFFFFF));
        card->addChild(std::make_shared<Quad>(4, 4, 0xFF0000))->setPosition(2, 2);
        card->setPosition(10.3f, 7.6f);
        card->setRotation(0.2f);
        card->setFlattened(true);
        return card;
    };
    auto card = makeCard(), other = makeCard();
    other->setX(40);
    frame();
    EXPECT_EQ(r.flattenedPictures(), 2u);
    // Face down in a pile: not drawn, so its picture goes after a while; the one on show stays.
    card->setVisible(false);
    for (std::uint64_t i = 0; i < Renderer::kFlatKeepFrames; ++i) frame();
    EXPECT_EQ(r.flattenedPictures(), 2u);
    frame();
    frame();
    EXPECT_EQ(r.flattenedPictures(), 1u);
    // Shown again: drawn again, and it looks as it did.
    card->setVisible(true);
    auto f = frame();
    EXPECT_EQ(r.cacheRedraws(), 1);
    EXPECT_EQ(r.flattenedPictures(), 2u);
    Point p = card->localToGlobal({8, 12});
    expectColor(at(f, W, int(p.x), int(p.y)), 255, 255, 255);
    p = card->localToGlobal({4, 4});
    expectColor(at(f, W, int(p.x), int(p.y)), 255, 0, 0);
    // A sprite disposed of lets go of its picture at once.
    other->removeFromParent(true);
    other.reset();
    frame();
    EXPECT_EQ(r.flattenedPictures(), 1u);
}

TEST_F(RenderTest, LargeTranslucentFillsLookLikeSDLsOwnFills) {
    constexpr int w = 600, h = 560;
    window = headlessWindow(w, h);
    auto& r = window->renderer();
    struct Case {
        const char* what;
        float x, y, width, height, alpha;
        std::uint32_t color;
        bool clipped;
        int ours;  // fills blended by the renderer
    } cases[] = {
        {"a window's shade over the whole frame", 0, 0, w, h, 0.8f, 0x000000, false, 1},
        {"off whole pixels", 17.7f, 9.4f, 530.6f, 520.3f, 0.45f, 0x3366CC, false, 1},
        {"inside a clip", 3.5f, 2.5f, 590, 550, 0.6f, 0xFFCC00, true, 1},
        {"partly off the screen", -40.6f, -30.2f, 5000, 600, 0.7f, 0x3366CC, false, 1},
        {"small, an odd width", 40.2f, 30.6f, 91, 80, 0.5f, 0x00FF00, false, 1},
        {"thinner than a pixel: SDL fills one", 40.2f, 30.6f, 0.6f, 80, 0.5f, 0x00FF00, false, 1},
        {"opaque: filled by SDL without blending", 10, 10, 300, 300, 1, 0xFF00FF, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        stage().removeChildren();
        auto under = stage().addChild(std::make_shared<Image>(patterned(w, h, 11)));
        auto holder = stage().addChild(std::make_shared<Sprite>());
        if (c.clipped) holder->setClipRect(Rectangle{50.5f, 40.25f, 400, 300});
        auto fill = holder->addChild(std::make_shared<Quad>(c.width, c.height, c.color));
        fill->setPosition(c.x, c.y);
        fill->setAlpha(c.alpha);
        // A second fill in the same frame.
        auto dim = stage().addChild(std::make_shared<Quad>(200, 150, 0x000000));
        dim->setPosition(380.5f, 400.5f);
        dim->setAlpha(0.3f);
        r.setKeepsCopies(false);
        const auto direct = frame();
        EXPECT_EQ(r.screenFills(), 0);
        r.setKeepsCopies(true);
        const auto ours = frame();
        EXPECT_EQ(r.screenFills(), c.ours + 1);
        // Rounding: SDL's fill rounds the blend its own way.
        EXPECT_EQ(differing(ours, direct, w, h), 0);
        int changed = 0;
        // And the fill shows where it should: blended over the picture, only inside the clip.
        r.setKeepsCopies(true);
        holder->removeFromParent();
        const auto without = frame();
        for (int y = 0; y < h; y += 7)
            for (int x = 0; x < w; x += 7) changed += at(without, w, x, y).r != at(ours, w, x, y).r;
        if (c.width > 7) {
            EXPECT_GT(changed, 100);
        }
    }
}

TEST_F(RenderTest, AStretchedPictureOfOneColourIsFilledAndLooksAsSDLsScaledCopy) {
    constexpr int w = 320, h = 260;
    window = headlessWindow(w, h);
    auto& r = window->renderer();
    struct Case {
        const char* what;
        std::uint32_t argb, tint;
        float alpha;
        bool oneColour;
    } cases[] = {
        {"a window's translucent black middle", 0xC7000000, 0xFFFFFF, 1, true},
        {"tinted and fading", 0xFF3366CC, 0x80FF40, 0.45f, true},
        {"half transparent and fading", 0x80F0A020, 0xFFFFFF, 0.7f, true},
        {"one pixel apart: a picture", 0xC7000000, 0xFFFFFF, 1, false},
    };
    std::size_t looked = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        stage().removeChildren();
        stage().addChild(std::make_shared<Image>(patterned(w, h, 5)));
        std::vector<std::uint8_t> px(40 * 30 * 4);
        for (std::size_t i = 0; i < px.size(); i += 4) {
            px[i] = static_cast<std::uint8_t>(c.argb >> 16);
            px[i + 1] = static_cast<std::uint8_t>(c.argb >> 8);
            px[i + 2] = static_cast<std::uint8_t>(c.argb);
            px[i + 3] = static_cast<std::uint8_t>(c.argb >> 24);
        }
        if (!c.oneColour) px[(15 * 40 + 20) * 4] ^= 0x40;
        auto img = stage().addChild(std::make_shared<Image>(Texture::fromPixels(40, 30, px.data())));
        // Stretched well past the frame's right edge.
        img->setPosition(17.4f, 9.7f);
        img->setScaleX(8.3f);
        img->setScaleY(6.1f);
        img->setColor(c.tint);
        img->setAlpha(c.alpha);
        r.setKeepsCopies(false);
        const auto direct = frame();
        r.setKeepsCopies(true);
        const auto ours = frame();
        EXPECT_EQ(r.screenFills(), c.oneColour ? 1 : 0);
        EXPECT_EQ(r.uniformPictures(), ++looked);
        EXPECT_EQ(differing(ours, direct, w, h), 0);
    }
}

TEST_F(RenderTest, AFadingChildOfATiltedZoneIsBlendedAsSDLWouldBlendIt) {
    constexpr int w = 200, h = 160;
    window = headlessWindow(w, h);
    auto& r = window->renderer();
    stage().addChild(std::make_shared<Image>(patterned(w, h, 2)));
    auto tilt = stage().addChild(std::make_shared<Sprite3D>());
    auto card = tilt->addChild(std::make_shared<Image>(patterned(90, 120, 4)));
    card->setAlpha(0.45f);
    auto other = tilt->addChild(std::make_shared<Image>(patterned(40, 40, 6)));
    other->setPosition(70, 20);
    other->setAlpha(0.8f);
    tilt->setPivot(60, 60);
    tilt->setPosition(100, 80);
    tilt->setFocalLength(300);
    tilt->setRotationX(0.45f);
    r.setKeepsCopies(false);
    const auto direct = frame();
    r.setKeepsCopies(true);
    const auto ours = frame();
    // Each child's piece lies at 1:1 on the screen with the child's alpha.
    EXPECT_EQ(r.screenCopies(), 2);
    EXPECT_EQ(differing(ours, direct, w, h), 0);
}

TEST_F(RenderTest, APileOfTheSameScaledPictureIsKeptAsACopyInItsFirstFrame) {
    constexpr int w = 200, h = 160;
    window = headlessWindow(w, h);
    auto& r = window->renderer();
    struct Case {
        int times;
        std::size_t kept;  // copies kept after the first frame
    } cases[] = {{2, 0}, {3, 1}, {6, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.times);
        stage().removeChildren();
        stage().addChild(std::make_shared<Image>(patterned(w, h, 1)));
        auto back = patterned(60, 80, 8);
        for (int i = 0; i < c.times; ++i) {
            auto card = stage().addChild(std::make_shared<Image>(back));
            card->setPosition(10.0f + 20 * i, 12.0f + 3 * i);
            card->setScale(0.83f);
        }
        r.setKeepsCopies(false);
        const auto direct = frame();
        r.setKeepsCopies(true);
        const auto ours = frame();
        EXPECT_EQ(r.keptCopies(), c.kept);
        EXPECT_EQ(differing(ours, direct, w, h), 0);
    }
}

TEST_F(RenderTest, ALargeKeptCopyFadingInLooksLikeTheDirectCopyAtEveryStep) {
    constexpr int w = 320, h = 280;
    window = headlessWindow(w, h);
    auto& r = window->renderer();
    stage().addChild(std::make_shared<Image>(patterned(w, h, 3)));
    // A window's background: scaled from a smaller picture with a soft edge, fading in.
    auto img = stage().addChild(std::make_shared<Image>(patterned(180, 150, 9)));
    img->setPosition(20.4f, 15.7f);
    img->setScale(1.4f);
    const float steps[] = {0.05f, 0.3f, 0.3f, 0.62f, 0.97f, 1.0f};
    r.setKeepsCopies(false);
    std::vector<std::vector<std::uint8_t>> direct;
    for (float alpha : steps) {
        img->setAlpha(alpha);
        direct.push_back(frame());
    }
    r.setKeepsCopies(true);
    img->setAlpha(1);
    frame();
    frame();  // seen twice: its copy is kept
    ASSERT_GE(r.keptCopies(), 1u);
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(steps[i]);
        img->setAlpha(steps[i]);
        const auto faded = frame();
        EXPECT_EQ(r.screenCopies(), 1);
        EXPECT_EQ(differing(faded, direct[i], w, h), 0);
    }
}

TEST_F(RenderTest, KeptCopiesOfScaledAndTurnedPicturesLookLikeDirectCopies) {
    struct Case {
        const char* what;
        float scaleX, scaleY, rotation, alpha;
        std::uint32_t tint;
        bool smoothing;
        bool kept;  // a copy the software blitter cannot do at 1:1
    } cases[] = {
        {"scaled down", 0.63f, 0.63f, 0, 1, 0xFFFFFF, true, true},
        {"scaled up, nearest", 1.7f, 1.3f, 0, 1, 0xFFFFFF, false, true},
        {"turned a little", 1, 1, 0.12f, 1, 0xFFFFFF, true, true},
        {"turned and scaled", 0.8f, 0.8f, -0.35f, 1, 0xFFFFFF, true, true},
        {"half a turn", 0.9f, 0.9f, std::numbers::pi_v<float>, 1, 0xFFFFFF, true, true},
        {"mirrored", 1, -1, 0, 1, 0xFFFFFF, true, true},
        {"fading, turned", 0.8f, 0.8f, 0.2f, 0.45f, 0xFFFFFF, true, true},
        {"tinted and scaled", 0.7f, 0.7f, 0, 1, 0xCCCCCC, true, true},
        {"1:1 upright", 1, 1, 0, 1, 0xFFFFFF, true, false},
    };
    auto tex = patterned(24, 30, 7);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        stage().removeChildren();
        window->renderer().setKeepsCopies(true);
        stage().addChild(std::make_shared<Quad>(W, H, 0x204060));
        auto img = stage().addChild(std::make_shared<Image>(tex));
        img->setPivot(12, 15);
        img->setPosition(31.4f, 23.6f);
        img->setScaleX(c.scaleX);
        img->setScaleY(c.scaleY);
        img->setRotation(c.rotation);
        img->setColor(c.tint);
        img->setAlpha(c.alpha);
        img->setSmoothing(c.smoothing);
        window->renderer().setKeepsCopies(false);
        const auto direct = frame();
        window->renderer().setKeepsCopies(true);
        frame();  // first seen: drawn directly
        frame();  // seen again: the copy is made
        EXPECT_EQ(window->renderer().copiesMade(), c.kept ? 1 : 0);
        const auto kept = frame();
        EXPECT_EQ(window->renderer().copiesMade(), 0);
        EXPECT_EQ(window->renderer().keptCopies(), c.kept ? 1u : 0u);
        int differ = 0;
        // The software blitter's 1:1 blend rounds half-transparent pixels a level or two apart
        // from its scaling one; anything more is a copy in the wrong place or drawn wrongly.
        for (std::size_t i = 0; i < direct.size(); ++i) differ += std::abs(int(direct[i]) - int(kept[i])) > 2;
        EXPECT_EQ(differ, 0);
    }
}

TEST_F(RenderTest, AKeptCopyFollowsItsPictureAndIsNotKeptForChangingOnes) {
    auto drawnAt = [&](const TexturePtr& t) {
        stage().removeChildren();
        auto img = stage().addChild(std::make_shared<Image>(t));
        img->setScale(2);
        for (int i = 0; i < 3; ++i) frame();
        return at(frame(), W, 5, 5);
    };
    // Another picture drawn the same way (even one that reuses the freed texture's memory) shows
    // its own pixels.
    auto red = solid(8, 8, 0xFF0000, true);
    expectColor(drawnAt(red), 255, 0, 0);
    red->dispose();
    red.reset();
    expectColor(drawnAt(solid(8, 8, 0x00FF00, true)), 0, 255, 0);

    // A render texture changes its pixels: it is drawn directly every time.
    auto rt = RenderTexture::create(8, 8);
    rt->clear(0xFF0000, 1);
    stage().removeChildren();
    auto img = stage().addChild(std::make_shared<Image>(rt));
    img->setScale(2);
    for (int i = 0; i < 3; ++i) frame();
    rt->clear(0x0000FF, 1);
    expectColor(at(frame(), W, 5, 5), 0, 0, 255);

    // A copy whose size changes from frame to frame is not kept: no copies are made for it.
    stage().removeChildren();
    auto moving = stage().addChild(std::make_shared<Image>(solid(8, 8, 0xFFFFFF, true)));
    int made = 0;
    for (int i = 0; i < 10; ++i) {
        moving->setScale(1.5f + 0.25f * i);
        frame();
        made += window->renderer().copiesMade();
    }
    EXPECT_EQ(made, 0);
}
