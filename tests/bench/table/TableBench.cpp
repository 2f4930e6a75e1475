// Frame time at the card table's busiest moments, on the software renderer at 1280 x 720: the
// deal (52 cards leave the deck, 13 fan out in the own hand) and a trick's flight with all 52
// cards on the table. Each iteration is one frame: the tweens move by 1/60 s and the stage is
// drawn; the update that starts the moment is counted in its first frame. "max_ms" is the
// slowest frame seen; the budget of 60 frames a second is 16 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "Fixtures.h"
#include "KingTable.h"
#include "NavKit.h"
#include "display/Renderer.h"
#include "display/Stage.h"
#include "king/models/KingModel.h"
#include "models/AppModel.h"
#include "models/ShortPlayer.h"
#include "net/ServerEvents.h"

namespace {

constexpr double kFrame = 1.0 / 60;

struct Kit {
    navtest::NavApp app;
    kingtest::Table table;
    std::vector<std::int32_t> ids;

    Kit() {
        app.connected();
        app.assetsLoaded();
        app.login(apptest::fullLoginReply());
        app.model->ENTRY_FEES.assign(12, 10);
        app.model->PRIZES.assign(12, 40);
        auto room = std::make_shared<net::GameRoom>();
        room->id = 17;
        net::RoomJoinEvent joined(room);
        app.server->dispatchEvent(joined);
        app.advance(0.5);
        const auto& user = *app.model->localPlayer->user;
        table.seats[0].userId = user.id;
        table.seats[0].username = user.name;
        table.state = "WAITING_FOR_PLAYERS";
        for (const char* s : {"C", "D", "H", "S"})
            for (const char* v : {"2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K", "A"})
                ids.push_back(table.add(std::string(v) + s, table.deckId));
        reply("INIT_GAME");
        app.advance(1);
    }
    void reply(const std::string& command) {
        net::ExtensionResponseEvent e(command, table.snapshot(), 17);
        app.server->dispatchEvent(e);
    }
    void frame() {
        app.tweens.advance(kFrame);
        display::Renderer::current()->renderStage(*app.root->stage());
    }
    void collect() {
        for (auto id : ids) table.move(id, table.deckId);
        table.state = "GAME_COMPLETE";
        reply("MODEL_UPDATED");
        app.advance(2);
    }
    void deal() {
        for (std::size_t i = 0; i < ids.size(); ++i) table.move(ids[i], table.seats[i % 4].handId);
        table.state = "SELECT_CONTRACT";
        reply("MODEL_UPDATED");
    }
    // The first card of each hand into the trick, then the trick to seat 1's pile.
    void playTrick() {
        for (int s = 0; s < 4; ++s) table.move(table.inZone(table.seats[s].handId).front(), table.playId);
        table.state = "GAME_RUNNING";
        reply("MODEL_UPDATED");
    }
    void sweep() {
        for (auto id : table.inZone(table.playId)) table.move(id, table.seats[1].trickId);
        reply("MODEL_UPDATED");
    }
};

Kit& kit() {
    static Kit* k = new Kit;
    return *k;
}

// One moment per `frames` frames; `prepare` runs untimed before it, `at(k, frame)` in each frame.
template <class Prepare, class At>
void framesOf(benchmark::State& st, int frames, Prepare prepare, At at) {
    Kit& k = kit();
    double worst = 0;
    int frame = 0;
    for (auto _ : st) {
        if (frame == 0) {
            st.PauseTiming();
            k.collect();
            prepare(k);
            st.ResumeTiming();
        }
        const auto t0 = std::chrono::steady_clock::now();
        at(k, frame);
        k.frame();
        worst = std::max(
            worst, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        frame = (frame + 1) % frames;
    }
    st.counters["max_ms"] = worst;
    st.counters["budget_ms"] = 16;
}

void BM_DealFrame(benchmark::State& st) {
    framesOf(
        st, 90, [](Kit&) {},
        [](Kit& k, int frame) {
            if (frame == 0) k.deal();
        });
}
BENCHMARK(BM_DealFrame)->Unit(benchmark::kMillisecond);

// The trick lies 1.2 s, then sweeps: 1.1 s wait, 0.4 s turn, 0.5 s flight.
void BM_TrickFlightFrame(benchmark::State& st) {
    framesOf(
        st, 200,
        [](Kit& k) {
            k.deal();
            for (int i = 0; i < 90; ++i) k.app.tweens.advance(kFrame);
        },
        [](Kit& k, int frame) {
            if (frame == 0) k.playTrick();
            if (frame == 72) k.sweep();
        });
}
BENCHMARK(BM_TrickFlightFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
