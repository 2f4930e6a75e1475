// A list scrolled for 600 frames, drawn each frame: the cost per frame must not depend on how many
// rows the list holds, since only the rows in view have renderers. The program compares 100 rows
// with 1,000 rows in one run; with --check-ratio it fails when the larger list costs more than 1.2
// times as much (CI's quick pass runs it without, as the shared machine's figures are noisy).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <vector>

#include "display/Quad.h"
#include "display/Window.h"
#include "ui/FontRegistry.h"
#include "ui/Label.h"
#include "ui/List.h"

namespace {

constexpr int kFrames = 600;
constexpr float kRowHeight = 40, kStep = 6;

display::Window& window() {
    static std::unique_ptr<display::Window> w = [] {
        ui::FontRegistry::instance().loadMapping(KING_FONT_LIST);
        display::WindowOptions o;
        o.headless = true;
        o.width = 480;
        o.height = 480;
        o.renderDriver = "software";
        o.vsync = false;
        return std::make_unique<display::Window>(o);
    }();
    return *w;
}

class Row : public ui::ListItemRenderer {
protected:
    void initialize() override {
        addChild(std::make_shared<display::Quad>(300, kRowHeight - 2, 0x2A4B7C));
        ui::TextFormat f;
        f.size = 18;
        f.align = ui::Align::Left;
        label_ = std::make_shared<ui::Label>("", f, 280, kRowHeight - 2);
        label_->setX(10);
        addChild(label_);
    }
    void commitData() override {
        if (const int* v = dataAs<int>()) label_->setText("Oyuncu " + std::to_string(*v));
    }

private:
    ui::LabelPtr label_;
};

void BM_ListScroll(benchmark::State& state) {
    display::Window& win = window();
    const int rows = static_cast<int>(state.range(0));
    std::vector<int> items(rows);
    for (int i = 0; i < rows; ++i) items[i] = i;
    auto list = std::make_shared<ui::List>();
    list->setSize(300, 400);
    list->setItemRendererFactory([] { return std::make_shared<Row>(); });
    list->setDataProvider(ui::ListCollection::of(items));
    win.stage().addChild(list);
    list->validate();
    for (auto _ : state) {
        for (int f = 0; f < kFrames; ++f) {
            list->setVerticalScrollPosition(static_cast<float>(f) * kStep);
            win.renderer().renderStage(win.stage());
        }
        list->setVerticalScrollPosition(0);
    }
    state.counters["renderers"] = list->rendererCount();
    state.counters["us_per_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kFrames,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    list->removeFromParent(true);
}
BENCHMARK(BM_ListScroll)->Arg(100)->Arg(1000)->Repetitions(5)->Unit(benchmark::kMillisecond);

// Keeps the fastest repetition of each row count, which is the least disturbed by other work.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.iterations == 0) continue;
            double perIteration = r.real_accumulated_time / static_cast<double>(r.iterations);
            auto& best = best_[r.run_name.args];
            best = best == 0 ? perIteration : std::min(best, perIteration);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double best(const std::string& arg) const {
        auto it = best_.find(arg);
        return it == best_.end() ? 0 : it->second;
    }

private:
    std::map<std::string, double> best_;
};

}  // namespace

int main(int argc, char** argv) {
    bool check = false;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--check-ratio") == 0)
            check = true;
        else
            args.push_back(argv[i]);
    }
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    double small = reporter.best("100"), large = reporter.best("1000");
    if (small <= 0 || large <= 0) return 0;  // filtered out
    double ratio = large / small;
    std::printf("per-frame cost, 1,000 rows / 100 rows: %.3f (limit 1.2)\n", ratio);
    return !check || ratio <= 1.2 ? 0 : 1;
}
