// Cost of the tween clock: a frame with thousands of running tweens (which must not allocate),
// creating and finishing tweens, and starts that overwrite running tweens of one target.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "tween/Manager.h"

namespace {

std::size_t g_allocations = 0;

struct Sprite : tween::Target {
    double x = 0, y = 0, alpha = 1, scale = 1;
    double* slot(std::string_view p) {
        if (p == "x") return &x;
        if (p == "y") return &y;
        if (p == "alpha") return &alpha;
        if (p == "scale") return &scale;
        return nullptr;
    }
    bool tweenGet(std::string_view p, double& out) const override {
        const double* s = const_cast<Sprite*>(this)->slot(p);
        if (s) out = *s;
        return s != nullptr;
    }
    bool tweenSet(std::string_view p, double v) override {
        double* s = slot(p);
        if (s) *s = v;
        return s != nullptr;
    }
};

void BM_FrameWithRunningTweens(benchmark::State& state) {
    tween::ScopedManager clock;
    const auto n = static_cast<std::size_t>(state.range(0));
    std::vector<std::shared_ptr<Sprite>> sprites;
    for (std::size_t i = 0; i < n; ++i) {
        sprites.push_back(std::make_shared<Sprite>());
        tween::to(sprites.back(), 0.5 + 0.001 * static_cast<double>(i), {{"x", 100}, {"y", 50}, {"alpha", 0}},
                  {.ease = tween::ease::cubicInOut, .repeat = -1, .yoyo = true});
    }
    clock.advance(1.0 / 60);  // starts them all: the start allocates nothing later frames need
    const std::size_t before = g_allocations;
    for (auto _ : state) clock.advance(1.0 / 60);
    state.counters["allocs/frame"] =
        benchmark::Counter(static_cast<double>(g_allocations - before), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FrameWithRunningTweens)->Arg(1000)->Arg(5000);

void BM_CreateRunAndFinish(benchmark::State& state) {
    tween::ScopedManager clock;
    auto sprite = std::make_shared<Sprite>();
    const auto n = state.range(0);
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) tween::to(sprite, 0.1, {{"scale", 2}}, {.overwrite = false});
        clock.advance(0.05);
        clock.advance(0.05);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_CreateRunAndFinish)->Arg(1000);

void BM_DelayedCalls(benchmark::State& state) {
    tween::ScopedManager clock;
    int owner = 0;
    int fired = 0;
    const auto n = state.range(0);
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) tween::delayedCall(0.1, [&] { ++fired; }, {&owner, "tick"});
        tween::killDelayedCallsTo({&owner, "tick"});
        clock.advance(0.2);
    }
    benchmark::DoNotOptimize(fired);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DelayedCalls)->Arg(1000);

void BM_OverwritingStarts(benchmark::State& state) {
    tween::ScopedManager clock;
    auto sprite = std::make_shared<Sprite>();
    const auto n = state.range(0);
    for (auto _ : state) {
        // Each new tween takes x over from the one before it: a hand of cards laid out again and again.
        for (int i = 0; i < n; ++i) {
            tween::to(sprite, 1.0, {{"x", static_cast<double>(i)}, {"y", 1}});
            clock.advance(1.0 / 60);
        }
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_OverwritingStarts)->Arg(200);

}  // namespace

// Counts heap allocations so the frame benchmark can show that a steady frame makes none.
void* operator new(std::size_t size) {
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// The replacement new above takes its memory from malloc, so free is the matching release.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop

BENCHMARK_MAIN();
