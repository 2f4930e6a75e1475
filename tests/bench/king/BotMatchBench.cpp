// The server's bot against the app's bot over whole matches in the server's rules engine: two
// seats each, swapped every match so neither bot keeps the better seats. The app's seats see
// only their own snapshots, as on a table. Counters: average match score per seat of each bot,
// each bot's share of the matches won, and by contract id (c0..c6) the server bot's score less the
// app bot's per seat and match. The server plays its bot seats with its own bot, so it must not
// come out below the app's.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <random>

#include "king/ai/KingBot.h"
#include "king/constants/C_King.h"
#include "king/models/KingModel.h"
#include "models/AppModel.h"
#include "models/ShortPlayer.h"
#include "net/Types.h"
#include "server/king/KingMatch.h"
#include "server/king/ServerBot.h"
#include "server/king/Snapshot.h"

namespace {

using namespace server::king;

struct AppSeat {
    std::shared_ptr<AppModel> app;
    std::shared_ptr<KingModel> model;
    bool initialised = false;
};

struct Tally {
    double serverScore = 0, appScore = 0;
    std::array<std::array<double, 2>, kContracts> byContract{};
    int serverWins = 0, appWins = 0, matches = 0, refused = 0;
};

// One match; `appSeats` has the seats the app's bot plays.
void playMatch(std::uint64_t seed, const std::array<bool, kSeats>& appSeats, Tally& tally) {
    KingMatch match(seed);
    std::array<SeatView, kSeats> views;
    std::array<AppSeat, kSeats> apps;
    std::mt19937 rng(static_cast<unsigned>(seed));
    for (int s = 0; s < kSeats; ++s) {
        views[s].userId = 1000 + s;
        views[s].username = "seat" + std::to_string(s);
        views[s].isBot = !appSeats[s];
        if (!appSeats[s]) continue;
        match.setControl(s, Control::Human);
        AppSeat& a = apps[s];
        a.app = std::make_shared<AppModel>("King", "");
        a.app->localPlayer = std::make_shared<ShortPlayer>();
        a.app->localPlayer->user = net::ServerUser{1000 + s, views[s].username, -1, {}};
        a.model = std::make_shared<KingModel>();
        a.model->appModel = a.app;
        a.model->setRandom([&rng] { return std::uniform_real_distribution<double>(0, 1)(rng); });
    }
    auto publish = [&] {
        for (int s = 0; s < kSeats; ++s) {
            if (!appSeats[s]) continue;
            RecipientFlags flags;
            flags.seat = s;
            flags.playAllowed = match.activeSeat() == s;
            flags.timeout = match.secondsLeft(s);
            const net::ServerObject snapshot = buildSnapshot(match, views, flags);
            if (!apps[s].initialised) {
                apps[s].model->fromServerObject(snapshot);
                apps[s].initialised = true;
            } else {
                apps[s].model->updateFrom(snapshot);
            }
        }
    };
    match.setListener([&](const Change&) { publish(); });
    publish();
    match.start();
    for (int guard = 0; guard < 100000 && match.phase() != Phase::MatchComplete; ++guard) {
        const int active = match.activeSeat();
        if (active >= 0 && appSeats[active] &&
            (match.phase() == Phase::SelectContract || match.phase() == Phase::Playing)) {
            KingBot& bot = *apps[active].model->kingBot;
            MoveResult result = MoveResult::Illegal;
            if (match.phase() == Phase::SelectContract) {
                if (bot.selectContract()) {
                    const auto contract = contractFromId(bot.contractToSelect);
                    const auto trump = suitFromName(bot.trumpToSelect.value_or("CLUB"));
                    if (contract)
                        result = match.selectContract(
                            active, *contract, *contract == Contract::Trump && trump ? *trump : Suit::Club);
                }
            } else if (CardModel* card = bot.getPlayCard()) {
                if (const auto c = ids::cardFromId(match, card->objId)) result = match.playCard(active, *c);
            }
            if (result != MoveResult::Ok) {
                ++tally.refused;
                match.moveForActiveSeat();
            }
            continue;
        }
        if (!match.nextDue()) break;
        match.advance(*match.nextDue() - match.now() + 1e-6);
    }
    if (match.phase() != Phase::MatchComplete) return;
    ++tally.matches;
    for (int s = 0; s < kSeats; ++s)
        (appSeats[s] ? tally.appScore : tally.serverScore) += match.totalScore(s);
    for (int c = 0; c < kContracts; ++c)
        for (const ScoreRow& row : match.scores()[c])
            for (int s = 0; s < kSeats; ++s) tally.byContract[c][appSeats[s] ? 1 : 0] += row.scores[s];
    (appSeats[match.winner()] ? tally.appWins : tally.serverWins) += 1;
}

void BM_ServerBotAgainstAppBot(benchmark::State& state) {
    Tally tally;
    std::uint64_t seed = 1;
    for (auto _ : state) {
        const bool odd = seed % 2 == 1;
        playMatch(seed, {odd, !odd, odd, !odd}, tally);
        ++seed;
    }
    const double seatMatches = 2.0 * std::max(tally.matches, 1);
    state.counters["matches"] = tally.matches;
    state.counters["serverBotScore"] = tally.serverScore / seatMatches;
    state.counters["appBotScore"] = tally.appScore / seatMatches;
    state.counters["serverBotWins"] = static_cast<double>(tally.serverWins) / std::max(tally.matches, 1);
    state.counters["appBotWins"] = static_cast<double>(tally.appWins) / std::max(tally.matches, 1);
    state.counters["refusedAppMoves"] = tally.refused;
    state.SetItemsProcessed(tally.matches);
    // What the server's bot gains (+) or loses (-) per seat and match against the app's, by contract.
    for (int c = 0; c < kContracts; ++c)
        state.counters["c" + std::to_string(c)] =
            (tally.byContract[c][0] - tally.byContract[c][1]) / seatMatches;
}
// Enough matches that the score difference stands out of the deals' luck.
BENCHMARK(BM_ServerBotAgainstAppBot)->Iterations(400)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
