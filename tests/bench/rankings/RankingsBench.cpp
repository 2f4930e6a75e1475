// "LOAD_RANKS" over 100,000 accounts in an in-memory store: the first page, a page far down, the
// last page and the own row, for the three rankings. The store keeps what it read until an
// account is written, so each of these reads follows a write (not timed), as a read after a
// match would; BM_KeptPage is a read the store answers from memory.
#include <benchmark/benchmark.h>

#include <memory>

#include "net/ServerObject.h"
#include "server/Rankings.h"
#include "server/Storage.h"

namespace {

constexpr int kAccounts = 100'000;

// Filled on the first call and shared by all benchmarks. loadRanks() calls it before its timed
// loop, so the filling is not measured.
server::Storage& store() {
    static std::unique_ptr<server::Storage> s = [] {
        auto st = std::make_unique<server::Storage>(":memory:");
        // One transaction around all the inserts avoids a commit per account.
        st->transaction([&] {
            for (int i = 0; i < kAccounts; ++i) {
                // The multiplier scatters the money values so they do not follow creation order.
                // The largest product, 99,999 * 7919, still fits in 32 bits.
                server::Account a = st->createAccount("", true, (i * 7919) % 1'000'000, 0);
                a.level = 1 + (i * 31) % 60;
                a.experience = (i * 17) % 5000;
                st->updateAccount(a);
            }
        });
        // Ids 1, 4, 7 up to 100,000 get one victory each, 33,334 accounts, so this ranking is full
        // of ties.
        for (int i = 1; i <= kAccounts; i += 3) st->addVictory(i);
        return st;
    }();
    return *s;
}

const char* kTypes[] = {"money", "victories", "level"};

void loadRanks(benchmark::State& state, bool isPlayer, int from, bool kept = false) {
    server::Storage& s = store();
    net::ServerObject p;
    p.putInt("from", from).putInt("to", from + 9).putUtfString("rankType", kTypes[state.range(0)]);
    p.putBool("isPlayer", isPlayer);
    for (auto _ : state) {
        if (!kept) {
            state.PauseTiming();
            s.addVictory(kAccounts);
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(server::loadRanks(s, kAccounts / 2, p));
    }
}

void BM_FirstPage(benchmark::State& state) {
    loadRanks(state, false, 0);
}
void BM_PageHalfWayDown(benchmark::State& state) {
    loadRanks(state, false, kAccounts / 2);
}
void BM_LastPage(benchmark::State& state) {
    loadRanks(state, false, kAccounts - 10);
}
void BM_OwnRow(benchmark::State& state) {
    loadRanks(state, true, 0);
}
void BM_KeptPage(benchmark::State& state) {
    loadRanks(state, false, kAccounts / 2, true);
}

BENCHMARK(BM_FirstPage)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageHalfWayDown)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LastPage)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OwnRow)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeptPage)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
