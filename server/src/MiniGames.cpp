/*
 * Draws the outcomes of three chance games: a scratch card, a slot machine and a wheel. The result
 * is decided first, from the configured chances and weights, and the symbols to show are then
 * built to match it, so a losing picture must never look like a win. drawMiniGame selects the
 * game; each draw returns a complete outcome, and the only state carried between draws is that of
 * the random generator passed in.
 */
#include "server/MiniGames.h"

#include <algorithm>
#include <array>

namespace server {

namespace {
constexpr int kScratchSymbols = 8;
constexpr int kScratchCards = 9;
constexpr int kSlotSymbols = 10;
constexpr int kReels = 3;

// Fills `cells` free places (marked -1) with symbols other than `exclude`, none more than twice,
// so that no further three of a kind appears.
void fillWithoutTriples(std::vector<int>& cards, int exclude, Random& rng) {
    // Symbols already on the card are counted first, so they use up their own share of two. A
    // value of 8 or more in cards would index past this array.
    std::array<int, kScratchSymbols> used{};
    for (int c : cards) {
        if (c >= 0) ++used[static_cast<std::size_t>(c)];
    }
    for (int& c : cards) {
        if (c >= 0) continue;
        std::vector<int> allowed;
        for (int sym = 0; sym < kScratchSymbols; ++sym) {
            // The list cannot run empty for the nine places: with a winner, 7 symbols twice each
            // give 14 for the 6 free places, and without one 8 symbols give 16 for 9.
            if (sym != exclude && used[static_cast<std::size_t>(sym)] < 2) allowed.push_back(sym);
        }
        c = allowed[static_cast<std::size_t>(rng.uniform(0, static_cast<int>(allowed.size()) - 1))];
        ++used[static_cast<std::size_t>(c)];
    }
}
}  // namespace

MiniGameOutcome drawScratch(const ScratchSettings& s, Random& rng) {
    MiniGameOutcome out;
    out.game = MiniGame::Scratch;
    out.scratchPrizes = s.prizes;
    // Padded with 0 or cut to one prize per symbol, so a winner below kScratchSymbols can index it
    // whatever the configured length.
    out.scratchPrizes.resize(kScratchSymbols, 0);
    std::vector<int> cards(kScratchCards, -1);
    // -1 stands for a loss from here on. A weight list longer than the symbols may pick an index
    // beyond them, and the next line turns that into a loss too.
    int winner = rng.chance(s.winChance) ? rng.weighted(s.weights) : -1;
    if (winner >= kScratchSymbols) winner = -1;
    if (winner >= 0) {
        std::vector<int> places(kScratchCards);
        for (int i = 0; i < kScratchCards; ++i) places[static_cast<std::size_t>(i)] = i;
        for (int k = 0; k < 3; ++k) {
            // A partial shuffle picks three distinct places. If k is 0 and j is 4, place 4 moves
            // to the front and gets the winner; later rounds start at k = 1 and cannot pick it
            // again.
            int j = rng.uniform(k, kScratchCards - 1);
            std::swap(places[static_cast<std::size_t>(k)], places[static_cast<std::size_t>(j)]);
            cards[static_cast<std::size_t>(places[static_cast<std::size_t>(k)])] = winner;
        }
        out.reward = out.scratchPrizes[static_cast<std::size_t>(winner)];
    }
    // Passing the winner as excluded keeps a fourth copy off the card, so the index list below has
    // exactly three entries. On a loss -1 excludes nothing.
    fillWithoutTriples(cards, winner, rng);
    for (int i = 0; i < kScratchCards; ++i) {
        if (winner >= 0 && cards[static_cast<std::size_t>(i)] == winner)
            out.scratchWinSymIndexes.push_back(i);
    }
    out.scratchSymbols = std::move(cards);
    return out;
}

MiniGameOutcome drawSlot(const SlotSettings& s, Random& rng) {
    MiniGameOutcome out;
    out.game = MiniGame::Slot;
    out.slotPrizes = s.prizes;
    out.slotPrizes.resize(kSlotSymbols, 0);
    int winner = rng.chance(s.winChance) ? rng.weighted(s.weights) : -1;
    if (winner >= kSlotSymbols) winner = -1;
    if (winner >= 0) {
        out.slotSymbols.assign(kReels, winner);
        out.reward = out.slotPrizes[static_cast<std::size_t>(winner)];
        return out;
    }
    for (int i = 0; i < kReels; ++i) out.slotSymbols.push_back(rng.uniform(0, kSlotSymbols - 1));
    if (out.slotSymbols[0] == out.slotSymbols[1] && out.slotSymbols[1] == out.slotSymbols[2]) {
        // A loss that happened to roll three alike gets its last reel moved. The shift of 1 to 9
        // modulo 10 cannot land on the same symbol: 7, 7, 7 with a shift of 5 becomes 7, 7, 2.
        out.slotSymbols[2] = (out.slotSymbols[2] + rng.uniform(1, kSlotSymbols - 1)) % kSlotSymbols;
    }
    return out;
}

MiniGameOutcome drawWheel(const WheelSettings& s, Random& rng) {
    MiniGameOutcome out;
    out.game = MiniGame::Wheel;
    out.wheelSectors = s.sectors;
    out.sectorRewards = s.rewards;
    // Each sector's chance is its symbol's weight shared among that symbol's sectors.
    std::vector<int> symbolSectors(s.rewards.size(), 0);
    for (int sym : s.sectors) {
        if (sym >= 0 && static_cast<std::size_t>(sym) < symbolSectors.size())
            ++symbolSectors[static_cast<std::size_t>(sym)];
    }
    int symbol = rng.weighted(s.weights);
    // A symbol that was drawn but appears on no sector could not be shown, so the first sector's
    // symbol replaces it. With no sectors at all, -1 leaves the candidates empty and the outcome
    // keeps its default sector and reward.
    if (symbol < 0 || static_cast<std::size_t>(symbol) >= symbolSectors.size() ||
        symbolSectors[static_cast<std::size_t>(symbol)] == 0) {
        symbol = s.sectors.empty() ? -1 : s.sectors[0];
    }
    std::vector<int> candidates;
    for (std::size_t i = 0; i < s.sectors.size(); ++i) {
        if (s.sectors[i] == symbol) candidates.push_back(static_cast<int>(i));
    }
    if (!candidates.empty()) {
        // An even pick among the matching sectors: a symbol with 30 of 100 in weight and three
        // sectors gives each of them 10 in 100.
        out.finalSector =
            candidates[static_cast<std::size_t>(rng.uniform(0, static_cast<int>(candidates.size()) - 1))];
        out.reward = s.rewards[static_cast<std::size_t>(symbol)];
    }
    return out;
}

MiniGameOutcome drawMiniGame(MiniGame game, const Settings& s, Random& rng) {
    switch (game) {
        case MiniGame::Scratch:
            return drawScratch(s.scratch, rng);
        case MiniGame::Slot:
            return drawSlot(s.slot, rng);
        case MiniGame::Wheel:
            return drawWheel(s.wheel, rng);
    }
    // Reached only by a value outside the three cases, which is played as a scratch card.
    return drawScratch(s.scratch, rng);
}

}  // namespace server
