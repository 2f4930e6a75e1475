// Bot decisions per second on mid-game positions: a seeded deal is played by the bot itself for
// every seat, snapshot by snapshot as the server would show it, up to the position measured.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>

#include "KingTable.h"
#include "LocalGame.h"
#include "king/ai/KingBot.h"
#include "king/constants/C_CardVal.h"
#include "king/constants/C_King.h"
#include "king/models/KingModel.h"
#include "models/AppModel.h"
#include "models/ShortPlayer.h"
#include "net/Types.h"
#include "tween/Manager.h"

using namespace kingtest;

namespace {

struct Position {
    std::shared_ptr<AppModel> app;
    std::shared_ptr<KingModel> model;
    std::unique_ptr<LocalGame> game;
};

// A seeded deal played by the bot for every seat up to `cards` cards.
Position makePosition(unsigned seed, std::int32_t contract, int cards) {
    Position p;
    p.app = std::make_shared<AppModel>("King", "");
    p.app->localPlayer = std::make_shared<ShortPlayer>();
    p.app->localPlayer->user = net::ServerUser{kLocalUser, "player0", -1, {}};
    p.model = std::make_shared<KingModel>();
    p.model->appModel = p.app;
    std::mt19937 rng(seed);
    p.model->setRandom([rng]() mutable { return std::uniform_real_distribution<double>(0, 1)(rng); });
    p.game = std::make_unique<LocalGame>(*p.model, seed, contract);
    while (p.game->played() < cards && p.game->step()) {
    }
    return p;
}

void BM_PlayCard(benchmark::State& state) {
    const auto contract = static_cast<std::int32_t>(state.range(0));
    std::vector<Position> positions;
    for (unsigned seed = 1; seed <= 16; ++seed)
        positions.push_back(makePosition(seed, contract, 8 + static_cast<int>(seed % 24)));
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(positions[i].model->kingBot->getPlayCard());
        i = (i + 1) % positions.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlayCard)->DenseRange(0, 6)->ArgName("contract");

void BM_SelectContract(benchmark::State& state) {
    std::vector<Position> positions;
    for (unsigned seed = 1; seed <= 16; ++seed) {
        Position p = makePosition(seed, 1, 0);
        p.game->table.state = "SELECT_CONTRACT";
        p.model->updateFrom(p.game->table.snapshot());
        positions.push_back(std::move(p));
    }
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(positions[i].model->kingBot->selectContract());
        i = (i + 1) % positions.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SelectContract);

// Applying one snapshot: the detached copy, the difference and the events.
void BM_UpdateFrom(benchmark::State& state) {
    Position p = makePosition(3, 2, 18);
    const net::ServerObject snapshot = p.game->table.snapshot();
    for (auto _ : state) p.model->updateFrom(snapshot);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UpdateFrom);

}  // namespace

BENCHMARK_MAIN();
