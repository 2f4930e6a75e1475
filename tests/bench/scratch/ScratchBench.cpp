// One report of a finger scratching a card of the scratch card, on the software and the offscreen
// OpenGL renderer: the brush painted into the card's mask render texture, then the frame drawn
// and presented with nine masked cards on the screen (the scratched one redrawn through its
// mask). Also the same frame with no finger moving, so the stroke's own cost is the difference.
// A frame at 60 Hz has 16.7 ms.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "display/Image.h"
#include "display/PixelMaskSprite.h"
#include "display/RenderTexture.h"
#include "display/Window.h"

using namespace display;

namespace {

constexpr int kW = 1280, kH = 720, kCard = 240;

struct Card {
    std::shared_ptr<PixelMaskSprite> face;
    std::shared_ptr<RenderTexture> mask;
};

struct Scene {
    std::unique_ptr<Window> window;
    std::vector<Card> cards;
    std::shared_ptr<Image> brush;
    int step = 0;
};

std::map<std::string, std::unique_ptr<Scene>> g_scenes;

std::shared_ptr<Texture> solid(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b, bool round) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &px[static_cast<std::size_t>((y * w + x) * 4)];
            const int dx = x - w / 2, dy = y - h / 2;
            p[0] = r;
            p[1] = static_cast<std::uint8_t>(g ^ (x & 31));
            p[2] = b;
            p[3] = !round || dx * dx + dy * dy < (w / 2) * (w / 2) ? 255 : 0;
        }
    return Texture::fromPixels(w, h, px.data());
}

Scene* makeScene(const std::string& driver) {
    auto s = std::make_unique<Scene>();
    WindowOptions o;
    o.width = kW;
    o.height = kH;
    o.headless = true;
    o.renderDriver = driver;
    o.vsync = false;
    try {
        s->window = std::make_unique<Window>(o);
    } catch (const std::exception& e) {
        std::printf("skipping the %s renderer: %s\n", driver.c_str(), e.what());
        return nullptr;
    }
    if (s->window->rendererName() != driver) {
        std::printf("skipping the %s renderer: SDL gave \"%s\"\n", driver.c_str(),
                    s->window->rendererName().c_str());
        return nullptr;
    }
    s->window->renderer().makeCurrent();
    Stage& stage = s->window->stage();
    auto bg = stage.addChild(std::make_shared<Image>(solid(kW, kH, 20, 60, 140, false)));
    (void)bg;
    auto cover = solid(kCard, kCard, 190, 190, 190, false);
    auto front = solid(kCard, kCard, 250, 240, 200, false);
    auto symbol = solid(kCard, kCard, 230, 60, 40, true);
    for (int i = 0; i < 9; ++i) {
        auto card = stage.addChild(std::make_shared<Sprite>());
        card->setPosition(360.0f + static_cast<float>(i % 3) * 200, 160.0f + static_cast<float>(i / 3) * 180);
        card->setScale(0.7f);
        card->addChild(std::make_shared<Image>(cover));
        Card c;
        c.face = card->addChild(std::make_shared<PixelMaskSprite>());
        c.face->addChild(std::make_shared<Image>(front));
        auto sym = c.face->addChild(std::make_shared<Image>(symbol));
        sym->setAlpha(0.6f);
        c.mask = RenderTexture::create(kCard, kCard);
        c.mask->clear(0, 0);
        c.face->setMask(std::make_shared<Image>(c.mask));
        s->cards.push_back(c);
    }
    s->brush = std::make_shared<Image>(solid(kCard / 2, kCard / 2, 255, 255, 255, true));
    s->window->render();
    Scene* raw = s.get();
    g_scenes[driver] = std::move(s);
    return raw;
}

// One finger report on the middle card: the brush painted where the finger is, then a frame.
void BM_Stroke(benchmark::State& state, std::string driver) {
    Scene* s = g_scenes[driver].get();
    Card& card = s->cards[4];
    card.face->setAnimated(true);
    for (auto _ : state) {
        const float x = static_cast<float>(s->step % 200), y = static_cast<float>((s->step * 7) % 200);
        ++s->step;
        card.mask->draw(*s->brush, x - kCard / 4.0f, y - kCard / 4.0f);
        card.face->invalidate();
        s->window->render();
    }
    card.face->setAnimated(false);
}

void BM_StillFrame(benchmark::State& state, std::string driver) {
    Scene* s = g_scenes[driver].get();
    for (auto _ : state) s->window->render();
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    benchmark::Initialize(&argc, argv);
    for (const char* d : {"software", "opengl"}) {
        if (!makeScene(d)) continue;
        benchmark::RegisterBenchmark((std::string("stroke/") + d).c_str(), BM_Stroke, std::string(d))
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("still/") + d).c_str(), BM_StillFrame, std::string(d))
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_scenes.clear();
    return 0;
}
