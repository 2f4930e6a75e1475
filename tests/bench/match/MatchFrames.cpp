// A match played headless through the real UI against the real king-server: the player of the
// table end-to-end test touches its cards and contract buttons, the frames run at 60 Hz of app time
// (60 a second at --time-scale 1), each drawn and presented on the chosen renderer. Every frame's
// time (its steps from input to present, without the wait for its slot) is logged; at the end it
// prints the median, p99 and worst frame and the resident memory at the first game's start and
// after the last one.
//
//   match_frames [--size WxH] [--renderer software|opengl] [--time-scale S] [--games N] [--log FILE]
//
// --time-scale runs the server's rooms and the frame rate S times as fast (0.5: 120 frames a
// second); --games stops after N games (a match is 20); --log writes "frame,ms,game,rss_mb" rows.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "TablePlayer.h"

namespace {

double residentMb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

int usage() {
    std::fprintf(stderr,
                 "usage: match_frames [--size WxH] [--renderer software|opengl] [--time-scale S] [--games N] "
                 "[--log FILE]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    tabletest::TableOptions options;
    options.timeScale = 1;
    options.fixedFrames = true;
    options.shots = false;
    options.window = e2e::headlessWindow();
    options.window.renderDriver = "software";
    int games = 20;
    std::string logPath;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!v) return usage();
        ++i;
        if (a == "--size") {
            if (std::sscanf(v, "%dx%d", &options.window.width, &options.window.height) != 2 ||
                options.window.width < 64 || options.window.height < 64)
                return usage();
        } else if (a == "--renderer") {
            options.window.renderDriver = v;
        } else if (a == "--time-scale") {
            options.timeScale = std::atof(v);
            if (!(options.timeScale >= 0.01 && options.timeScale <= 10)) return usage();
        } else if (a == "--games") {
            games = std::atoi(v);
            if (games < 1 || games > 20) return usage();
        } else if (a == "--log") {
            logPath = v;
        } else {
            return usage();
        }
    }
    if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (!std::getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);

    tabletest::Table t("frames", 1, options);
    std::printf("renderer %s, %dx%d, time scale %g\n", t.app().window.rendererName().c_str(),
                options.window.width, options.window.height, options.timeScale);

    struct Frame {
        double ms;
        int game;
        double rssMb;
    };
    std::vector<Frame> frames;
    frames.reserve(200000);
    int game = 0;  // 1 from the first deal on
    std::chrono::steady_clock::time_point begin;
    auto start = t.app().loop.add(runtime::FramePhase::PollInput,
                                  [&](double) { begin = std::chrono::steady_clock::now(); });
    auto end = t.app().loop.add(runtime::FramePhase::Render, [&](double) {
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
        if (game > 0) frames.push_back({ms, game, residentMb()});
    });

    auto finished = [&] {
        const auto m = t.model();
        std::size_t n = 0;
        if (m && m->scores)
            for (const auto& c : *m->scores) n += c.size();
        return static_cast<int>(n);
    };
    t.start();
    t.join(0);
    if (::testing::Test::HasFatalFailure() || !t.model()) {
        std::fprintf(stderr, "match_frames: no table\n%s", t.serverLog().c_str());
        return 1;
    }
    double firstGameMb = 0;
    const bool done = t.playUntil(
        [&] {
            const int f = finished();
            if (game == 0 && t.model()->isState(C_King::SELECT_CONTRACT)) {
                game = 1;
                firstGameMb = residentMb();
            }
            if (game > 0) game = f + 1;
            return f >= games || (t.shownWindow<ScoreWin>() && t.model()->isState(C_King::MATCH_COMPLETE));
        },
        4 * 3600);
    const double lastMb = residentMb();
    start.reset();
    end.reset();
    if (!done || frames.empty()) {
        std::fprintf(stderr, "match_frames: the games did not end (%d finished)\n", finished());
        return 1;
    }
    if (!logPath.empty()) {
        std::ofstream log(logPath);
        log << "frame,ms,game,rss_mb\n";
        for (std::size_t i = 0; i < frames.size(); ++i)
            log << i << ',' << frames[i].ms << ',' << frames[i].game << ',' << frames[i].rssMb << '\n';
    }
    std::vector<double> ms;
    ms.reserve(frames.size());
    for (const auto& f : frames) ms.push_back(f.ms);
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) {
        return ms[std::min(ms.size() - 1, static_cast<std::size_t>(q * ms.size()))];
    };
    const int over =
        static_cast<int>(std::count_if(ms.begin(), ms.end(), [](double v) { return v > 1000.0 / 60; }));
    std::printf("%d games, %zu frames: median %.2f ms, p99 %.2f ms, worst %.2f ms; %d frames above 16.7 ms\n",
                finished(), ms.size(), at(0.5), at(0.99), ms.back(), over);
    std::printf("resident memory: %.1f MB at the first game, %.1f MB after the last (%+.1f %%)\n",
                firstGameMb, lastMb, firstGameMb > 0 ? 100.0 * (lastMb - firstGameMb) / firstGameMb : 0.0);
    std::printf("own cards played by touch %d, contracts chosen %d\n", t.cardsPlayed, t.contractsChosen);
    return 0;
}
