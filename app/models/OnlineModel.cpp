/*
 * Turns the login reply's bounds into a plausible player count per tier and keeps those counts
 * drifting. setData sizes three parallel arrays, indexed by tier, checks each entry's bounds,
 * draws a starting count between them and subscribes to the tick. onTick then moves chosen tiers
 * by one player at a time and relies on the bounds being ordered.
 */
#include "models/OnlineModel.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "events/TimeEvent.h"
#include "net/ServerObject.h"
#include "runtime/Log.h"

namespace {
// Chances per tick: half the seconds pass without change, and in the others each tier is chosen
// with 0.2, so a given tier is picked in about one second of ten.
constexpr double kQuietSecond = 0.5;
constexpr double kTierChosen = 0.2;
constexpr double kGoesUp = 0.5;
// More tiers than any table of the app has; a longer array is not ours.
constexpr std::size_t kMaxTiers = 256;
// More players than a tier card has room for; the walk's arithmetic stays far from overflow.
constexpr std::int32_t kMaxOnline = 1'000'000;

OnlineModel::RandomFn defaultRandom() {
    // The engine is held by shared pointer, so copies of the returned function continue one
    // sequence instead of repeating it.
    auto engine = std::make_shared<std::mt19937_64>(std::random_device{}());
    return [engine] { return std::uniform_real_distribution<double>(0.0, 1.0)(*engine); };
}
}  // namespace

OnlineModel::OnlineModel() : random_(defaultRandom()) {}

OnlineModel::~OnlineModel() {
    if (dispatcher) dispatcher->offAll(this);
}

void OnlineModel::setData(const net::ServerObject& loginReply) {
    const net::ServerArray* entries = loginReply.tryGetArray("online");
    // Without the array the earlier counts and bounds stay as they are.
    if (!entries) {
        runtime::trace("online counts: the login reply has none");
        return;
    }
    std::size_t n = entries->size();
    if (n > kMaxTiers) {
        runtime::trace("online counts: " + std::to_string(n) + " tiers; only the first " +
                       std::to_string(kMaxTiers) + " are taken");
        n = kMaxTiers;
    }
    // A tier that gets no valid entry keeps bounds 0 and 0, so the walk leaves it at 0.
    min_.assign(n, 0);
    max_.assign(n, 0);
    onlinePlayers.assign(n, 0);
    std::vector<bool> seen(n, false);
    for (const net::ServerObject& o : entries->objects()) {
        const auto room = o.tryGetInt("roomId");
        // The id is used as an index, so with three entries only 0, 1 and 2 pass; of two entries
        // for one tier the first valid id wins.
        if (!room || *room < 0 || static_cast<std::size_t>(*room) >= n ||
            seen[static_cast<std::size_t>(*room)]) {
            runtime::trace("online counts: an entry for tier " + (room ? std::to_string(*room) : "?") +
                           " ignored");
            continue;
        }
        const auto tier = static_cast<std::size_t>(*room);
        seen[tier] = true;
        std::int32_t lo = o.tryGetInt("min").value_or(0);
        // A missing upper bound equals the lower one, which pins the count.
        std::int32_t hi = o.tryGetInt("max").value_or(lo);
        if (lo < 0 || lo > kMaxOnline || hi < 0 || hi > kMaxOnline) {
            runtime::trace("online counts: tier " + std::to_string(tier) + " has bounds out of range");
            lo = std::clamp(lo, 0, kMaxOnline);
            hi = std::clamp(hi, 0, kMaxOnline);
        }
        if (hi < lo) {
            runtime::trace("online counts: tier " + std::to_string(tier) + " has its bounds crossed");
            std::swap(lo, hi);
        }
        min_[tier] = lo;
        max_[tier] = hi;
        const double span = static_cast<double>(hi) - static_cast<double>(lo);
        // Rounds to the nearest whole step: bounds 10 and 20 with a draw of 0.5 give 10 +
        // floor(5.5) = 15. As the draw stays below 1, the result cannot pass the upper bound.
        onlinePlayers[tier] = lo + static_cast<std::int32_t>(std::floor(random_() * span + 0.5));
    }
    // Subscribing again changes nothing: the walk stays one.
    if (dispatcher) dispatcher->on(TimeEvent::TICK, this, &OnlineModel::onTick);
}

void OnlineModel::onTick() {
    if (random_() < kQuietSecond) return;
    bool chosen = false;
    for (std::size_t tier = 0; tier < onlinePlayers.size(); ++tier) {
        if (random_() >= kTierChosen) continue;
        chosen = true;
        std::int32_t& n = onlinePlayers[tier];
        // At the upper bound an upward draw falls through to the step down; at the lower bound a
        // downward draw leaves the count alone.
        if (random_() < kGoesUp && n < max_[tier]) {
            ++n;
        } else if (n > min_[tier]) {
            --n;
        }
    }
    // One notice covers all tiers handled in this second.
    if (chosen) modelUpdated();
}
