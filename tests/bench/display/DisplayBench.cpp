// One frame of 2,000 rotated sprites from one atlas page, drawn through the display tree and issued
// straight to SDL, on the software renderer and on the offscreen OpenGL renderer. Prints the tree's
// cost relative to the direct calls; --check-ratio makes a ratio above 1.25 fail the run. Also
// times a still and a moving card-table frame (full-screen opaque pictures, a tilted trick zone).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "display/Image.h"
#include "display/Sprite3D.h"
#include "display/TextureAtlas.h"
#include "display/Window.h"

using namespace display;

namespace {

// The sprite count does double duty: it sizes the scene and is the number of items timeFrames
// reports per frame.
constexpr int kSprites = 2000;
constexpr int kW = 1280, kH = 720;

// src, dst and angles run parallel to images: index i describes the same sprite in all four. The
// window is declared first, so it is destroyed last, after the atlas and images that were made on
// its renderer.
struct Scene {
    std::unique_ptr<Window> window;
    std::shared_ptr<TextureAtlas> atlas;
    std::vector<std::shared_ptr<Image>> images;
    // The same draws as plain SDL arguments.
    std::vector<SDL_Rect> src;
    std::vector<SDL_FRect> dst;
    std::vector<double> angles;
};

std::map<std::string, std::unique_ptr<Scene>> g_scenes;
// Mean frame time under keys such as "tree/software". Google Benchmark may call a benchmark
// function several times while it settles the iteration count; each call overwrites the entry, so
// the last run's value remains for main.
std::map<std::string, double> g_nsPerFrame;

// A headless window of the benchmark's size on one renderer.
WindowOptions windowOn(const std::string& driver) {
    WindowOptions o;
    o.width = kW;
    o.height = kH;
    o.headless = true;
    o.renderDriver = driver;
    // With vsync on, a frame would include waiting for the display, which would hide the cost
    // being compared.
    o.vsync = false;
    return o;
}

// Builds the sprite scene for one driver and files it in g_scenes, where the benchmarks find it by
// name. Returns null and stores nothing when the window can't be made or runs on another renderer,
// so main registers nothing for that driver.
Scene* makeScene(const std::string& driver) {
    auto s = std::make_unique<Scene>();
    try {
        s->window = std::make_unique<Window>(windowOn(driver));
    } catch (const std::exception& e) {
        std::printf("skipping the %s renderer: %s\n", driver.c_str(), e.what());
        return nullptr;
    }
    // A window on a different renderer would file its timings under the wrong driver name, so the
    // name has to match exactly.
    if (s->window->rendererName() != driver) {
        std::printf("skipping the %s renderer: SDL gave \"%s\"\n", driver.c_str(),
                    s->window->rendererName().c_str());
        return nullptr;
    }
    // Texture::fromPixels takes no renderer argument, so this window's renderer has to be current
    // before the page is made.
    s->window->renderer().makeCurrent();
    // A 256 x 256 page of 16 coloured 64 x 64 regions with transparent corners.
    std::vector<std::uint8_t> px(256 * 256 * 4);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            std::uint8_t* p = &px[(y * 256 + x) * 4];
            // Cells count row by row from 0 to 15: pixel (70, 130) is in cell 2 * 4 + 1 = 9, which
            // gives red 144 and green 111.
            int cell = (y / 64) * 4 + x / 64;
            // Offsets from the cell's centre, -32 to 31. A corner gives 1024 + 1024 = 2048, not
            // below 1024, so it is transparent; the centre gives 0 and is opaque.
            int lx = x % 64 - 32, ly = y % 64 - 32;
            p[0] = static_cast<std::uint8_t>(cell * 16);
            p[1] = static_cast<std::uint8_t>(255 - cell * 16);
            p[2] = static_cast<std::uint8_t>((x ^ y) & 255);
            p[3] = lx * lx + ly * ly < 32 * 32 ? 255 : 0;
        }
    auto page = Texture::fromPixels(256, 256, px.data());
    std::vector<AtlasRegion> regions;
    // Same row-by-row order as the cells above: r6 starts at (128, 64).
    for (int i = 0; i < 16; ++i)
        regions.push_back(
            {"r" + std::to_string(i), {float(i % 4 * 64), float(i / 4 * 64), 64, 64}, std::nullopt, false});
    s->atlas = std::make_shared<TextureAtlas>(page, regions);
    Stage& stage = s->window->stage();
    auto layer = stage.addChild(std::make_shared<Sprite>());
    for (int i = 0; i < kSprites; ++i) {
        auto tex = s->atlas->getTexture("r" + std::to_string(i % 16));
        auto img = std::make_shared<Image>(tex);
        // The pivot is the middle of the 64 x 64 region, so the sprite turns about its centre, as
        // SDL_RenderCopyExF does when given a null centre.
        img->setPivot(32, 32);
        // The multipliers spread the sprites over the window in a repeatable way: sprite 100 lands
        // at (3700 % 1280, 5300 % 720) = (1140, 260).
        img->setPosition(float((i * 37) % kW), float((i * 53) % kH));
        img->setRotation(float(i) * 0.01f);
        img->setScale(0.75f);
        layer->addChild(img);
        s->images.push_back(img);
        const SDL_FRect& r = tex->sourceRect();
        s->src.push_back({int(r.x), int(r.y), int(r.w), int(r.h)});
        float w = 64 * 0.75f;
        // SDL wants the top left corner, the tree holds the centre. At 48 pixels wide, sprite 100
        // goes from (1140, 260) to (1116, 236).
        s->dst.push_back({img->x() - w / 2, img->y() - w / 2, w, w});
        // The tree keeps radians and SDL takes degrees: sprite 100 has 1 radian, about 57.3
        // degrees.
        s->angles.push_back(img->rotation() * 180.0 / 3.14159265358979);
    }
    Scene* raw = s.get();
    g_scenes[driver] = std::move(s);
    return raw;
}

Scene* scene(const std::string& driver) {
    auto it = g_scenes.find(driver);
    return it == g_scenes.end() ? nullptr : it->second.get();
}

// Runs the benchmark loop and also times it as a whole with its own clock, because main needs the
// mean after the runs to form the ratio. Work done outside `frame` is not counted.
template <class F>
void timeFrames(benchmark::State& state, const std::string& key, F frame) {
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) frame();
    auto t1 = std::chrono::steady_clock::now();
    if (state.iterations() > 0)
        g_nsPerFrame[key] =
            std::chrono::duration<double, std::nano>(t1 - t0).count() / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * kSprites);
}

void BM_Tree(benchmark::State& state, std::string driver) {
    Scene* s = scene(driver);
    if (!s) {
        state.SkipWithError("renderer unavailable");
        return;
    }
    // Setting up the other scenes and tables made their renderers current, so this one has to be
    // chosen again before drawing.
    s->window->renderer().makeCurrent();
    timeFrames(state, "tree/" + driver, [&] { s->window->render(); });
}

// Issues the same sprites in the same order as BM_Tree, on the same window and atlas texture, with
// one clear and one present per frame, so that the difference between the two is the tree's own
// work.
void BM_Direct(benchmark::State& state, std::string driver) {
    Scene* s = scene(driver);
    if (!s) {
        state.SkipWithError("renderer unavailable");
        return;
    }
    SDL_Renderer* r = s->window->sdlRenderer();
    SDL_Texture* tex = s->atlas->texture()->sdl();
    timeFrames(state, "direct/" + driver, [&] {
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        for (int i = 0; i < kSprites; ++i)
            SDL_RenderCopyExF(r, tex, &s->src[i], &s->dst[i], s->angles[i], nullptr, SDL_FLIP_NONE);
        SDL_RenderPresent(r);
    });
}

// A card table where nothing moves, and the same table while one card of the trick slides: two
// full-screen 1920 x 1080 pictures without alpha (the background and the table over it) shown at
// the window's size, and a tilted trick zone of four cards from the atlas.
struct Table {
    // Declared before the card so that it outlives the card's reference on destruction.
    std::unique_ptr<Window> window;
    std::shared_ptr<Image> card;
};
std::map<std::string, std::unique_ptr<Table>> g_tables;

TexturePtr opaquePicture(std::uint8_t tone) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 1920, 1080, 24, SDL_PIXELFORMAT_RGB24);
    for (int y = 0; y < s->h; ++y) {
        // Rows are stepped by pitch, since SDL may pad them beyond the 1920 * 3 bytes of pixels.
        auto* row = static_cast<std::uint8_t*>(s->pixels) + y * s->pitch;
        for (int x = 0; x < s->w * 3; ++x) row[x] = static_cast<std::uint8_t>(tone + (x ^ y) % 32);
    }
    auto t = Texture::fromSurface(s);
    SDL_FreeSurface(s);
    return t;
}

// Needs makeScene to have succeeded for the same driver, because the cards are cut from that
// scene's atlas; otherwise it returns null. The finished table is owned by g_tables.
Table* makeTable(const std::string& driver) {
    Scene* atlasScene = scene(driver);
    if (!atlasScene) return nullptr;
    auto t = std::make_unique<Table>();
    t->window = std::make_unique<Window>(windowOn(driver));
    t->window->renderer().makeCurrent();
    Stage& stage = t->window->stage();
    // Children added later are drawn over earlier ones, so tone 40 is the background and tone 90
    // the table.
    for (std::uint8_t tone : {40, 90}) {
        auto img = stage.addChild(std::make_shared<Image>(opaquePicture(tone)));
        img->setSize(kW, kH);
    }
    // The atlas page again, on this window's renderer.
    std::vector<std::uint8_t> px = atlasScene->atlas->texture()->readPixels();
    auto page = Texture::fromPixels(256, 256, px.data());
    auto zone = stage.addChild(std::make_shared<Sprite3D>());
    zone->setPivot(200, 120);
    zone->setPosition(kW / 2.0f, kH / 2.0f);
    zone->setRotationX(0.5f);
    for (int i = 0; i < 4; ++i) {
        auto card =
            zone->addChild(std::make_shared<Image>(Texture::fromTexture(page, {float(i * 64), 0, 64, 64})));
        card->setSize(120, 170);
        // Cards start at x = 40, 130, 220 and 310; at 120 wide, neighbours overlap by 30.
        card->setPosition(40.0f + i * 90, 30.0f + (i % 2) * 40);
        if (i == 0) t->card = card;
    }
    // The first frames make the caches (and, on OpenGL, the shaders): not what is measured.
    t->window->render();
    t->window->render();
    Table* raw = t.get();
    g_tables[driver] = std::move(t);
    return raw;
}

void BM_Table(benchmark::State& state, std::string driver, bool moving) {
    auto it = g_tables.find(driver);
    if (it == g_tables.end()) {
        state.SkipWithError("renderer unavailable");
        return;
    }
    Table& t = *it->second;
    t.window->renderer().makeCurrent();
    int frame = 0;
    timeFrames(state, (moving ? "table-moving/" : "table-still/") + driver, [&] {
        // x alternates between 41 and 40, so each frame differs from the one before while the card
        // stays in place over a long run.
        if (moving) t.card->setX(40.0f + float(++frame % 2));
        t.window->render();
        // GPU drivers queue frames that nothing waits for; reading a pixel makes each one count.
        Uint32 px = 0;
        SDL_Rect one{0, 0, 1, 1};
        SDL_RenderReadPixels(t.window->sdlRenderer(), &one, SDL_PIXELFORMAT_ARGB8888, &px, 4);
    });
    state.counters["draw_calls"] = t.window->renderer().drawCalls();
}

}  // namespace

int main(int argc, char** argv) {
    bool check = false;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        // The program's own flag is kept out of the arguments handed to Google Benchmark.
        if (std::strcmp(argv[i], "--check-ratio") == 0)
            check = true;
        else
            args.push_back(argv[i]);
    }
    // Has to be set before the first window is created. A driver already chosen in the environment
    // is kept.
    if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    std::vector<std::string> drivers;
    for (const char* d : {"software", "opengl"})
        if (makeScene(d)) drivers.push_back(d);
    for (const auto& d : drivers) {
        benchmark::RegisterBenchmark(("direct/" + d).c_str(), BM_Direct, d)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("tree/" + d).c_str(), BM_Tree, d)->Unit(benchmark::kMillisecond);
        if (!makeTable(d)) continue;
        benchmark::RegisterBenchmark(("table-still/" + d).c_str(), BM_Table, d, false)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("table-moving/" + d).c_str(), BM_Table, d, true)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bool over = false;
    for (const auto& d : drivers) {
        // A benchmark that was filtered out has no entry, and operator[] then yields 0, so the
        // check below skips that driver.
        double direct = g_nsPerFrame["direct/" + d], tree = g_nsPerFrame["tree/" + d];
        if (direct <= 0 || tree <= 0) continue;
        // For example, 2.6 ms against 2.0 ms gives 1.3, which is above the limit. The ratio is
        // printed either way; only --check-ratio turns it into exit code 1.
        double ratio = tree / direct;
        std::printf("tree / direct on %s: %.3f (%.3f ms vs %.3f ms per frame)%s\n", d.c_str(), ratio,
                    tree / 1e6, direct / 1e6, ratio > 1.25 ? "  ABOVE 1.25" : "");
        over |= ratio > 1.25;
    }
    // Windows and textures are released here, while main is still running, rather than during
    // static destruction.
    g_tables.clear();
    g_scenes.clear();
    return check && over ? 1 : 0;
}
