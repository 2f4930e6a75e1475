#include "server/king/ServerBot.h"

#include <algorithm>
#include <array>

namespace server::king {

namespace {

std::array<int, 4> suitLengths(const Hand& hand) {
    std::array<int, 4> len{};
    for (const Card& c : hand) ++len[static_cast<int>(c.suit)];
    return len;
}

bool holds(const Hand& hand, Suit s, int value) {
    return std::any_of(hand.begin(), hand.end(),
                       [&](const Card& c) { return c.suit == s && c.value == value; });
}

// Tricks a hand is likely to take in a suit: honours count by how well the suit guards them.
double suitTricks(const Hand& hand, Suit s, int len) {
    double t = 0;
    if (holds(hand, s, VA)) t += 1.0;
    if (holds(hand, s, VK)) t += len >= 2 ? 0.8 : 0.3;
    if (holds(hand, s, VQ)) t += len >= 3 ? 0.5 : 0.1;
    if (holds(hand, s, VJ)) t += len >= 4 ? 0.3 : 0.0;
    return t;
}

// How likely a card is to be caught: higher cards in shorter suits are caught more often.
double exposure(const Card& c, int len) {
    const double height = static_cast<double>(c.value) / 12.0;
    const double guard = len <= 1 ? 1.0 : len == 2 ? 0.8 : len == 3 ? 0.6 : 0.4;
    return height * guard;
}

// Average points an ordinary seat scores in each contract: a rating is relative to it, so
// trump and the negative contracts compare on one scale.
constexpr std::array<double, kContracts> kAverage = {162.5, -162.5, -97.5, -120.0, -100.0, -80.0, -90.0};

// The card that currently wins the trick.
const Card* currentWinner(const KingMatch& m) {
    const auto w = winningIndex(m.trick(), m.context());
    return w ? &m.trick()[*w].card : nullptr;
}

// Whether `c` would win over the current winner.
bool beats(const KingMatch& m, const Card& c, const Card& w) {
    const PlayContext& ctx = m.context();
    if (ctx.contract == Contract::Trump && c.suit == ctx.trump && w.suit != ctx.trump) return true;
    return c.suit == w.suit && c.value > w.value;
}

// The highest card of its suit that nobody has played yet, so it wins a trick led in that suit.
bool isMaster(const KingMatch& m, const Hand& hand, const Card& c) {
    for (int v = c.value + 1; v <= VA; ++v) {
        const Card higher{c.suit, static_cast<std::uint8_t>(v)};
        if (!m.cardPlayed(higher) && std::find(hand.begin(), hand.end(), higher) == hand.end()) return false;
    }
    return true;
}

template <class Key>
Card pickMax(const std::vector<Card>& cards, Key key) {
    return *std::max_element(cards.begin(), cards.end(),
                             [&](const Card& a, const Card& b) { return key(a) < key(b); });
}

Card lowest(const std::vector<Card>& cards) {
    return pickMax(cards, [](const Card& c) { return -static_cast<int>(c.value); });
}

Card highest(const std::vector<Card>& cards) {
    return pickMax(cards, [](const Card& c) { return static_cast<int>(c.value); });
}

Card trumpCard(const KingMatch& m, int seat, const std::vector<Card>& legal) {
    const Hand& hand = m.hand(seat);
    const auto& trick = m.trick();
    const Suit trump = m.trump();
    if (trick.empty()) {
        std::vector<Card> masters;
        for (const Card& c : legal)
            if (isMaster(m, hand, c)) masters.push_back(c);
        if (!masters.empty())  // cash winners, side suits first so the trumps stay to ruff
            return pickMax(masters, [&](const Card& c) { return (c.suit != trump ? 100 : 0) + c.value; });
        const auto len = suitLengths(hand);
        return pickMax(legal, [&](const Card& c) { return len[static_cast<int>(c.suit)] * 100 - c.value; });
    }
    const Card& w = *currentWinner(m);
    const bool last = trick.size() == kSeats - 1;
    std::vector<Card> winning;
    for (const Card& c : legal)
        if (beats(m, c, w)) winning.push_back(c);
    if (!winning.empty()) {
        if (last) return lowest(winning);
        std::vector<Card> safe;
        for (const Card& c : winning)
            if (isMaster(m, hand, c) || c.suit == trump) safe.push_back(c);
        if (!safe.empty()) return lowest(safe);
    }
    // Losing anyway: throw the cheapest card, keeping trumps.
    return pickMax(legal, [&](const Card& c) { return (c.suit == trump ? -100 : 0) - c.value; });
}

Card negativeCard(const KingMatch& m, const std::vector<Card>& legal) {
    const Contract contract = m.contract();
    const auto& trick = m.trick();
    auto pen = [&](const Card& c) { return cardPenalty(contract, c); };
    // Only the last two tricks cost: until then high cards go, so the hand ends with low ones.
    if (contract == Contract::NoLastTwo && m.trickNumber() < kCardsPerHand - 3) return highest(legal);
    if (trick.empty()) {
        // Lead low and keep penalty cards back; where single cards cost, lead from a short suit so
        // the hand runs void in it early and can throw its penalty cards on others' tricks.
        const auto len = suitLengths(m.hand(m.activeSeat()));
        const int shortWeight = penaltyCardCount(contract) > 0 ? 1 : 0;
        return pickMax(legal, [&](const Card& c) {
            return -(pen(c) > 0 ? 1000 : 0) - c.value - shortWeight * len[static_cast<int>(c.suit)];
        });
    }
    const Card& w = *currentWinner(m);
    const Suit led = trick.front().card.suit;
    const bool following = legal.front().suit == led;
    if (!following) {
        // Void: rid the hand of what costs most, then of its highest card.
        return pickMax(legal, [&](const Card& c) { return pen(c) * 100 + c.value; });
    }
    std::vector<Card> under;
    for (const Card& c : legal)
        if (c.value < w.value) under.push_back(c);
    if (!under.empty()) return pickMax(under, [&](const Card& c) { return pen(c) * 100 + c.value; });
    int trickPenalty = 0;
    for (const TrickCard& t : trick) trickPenalty += pen(t.card);
    const bool trickCosts = contract == Contract::NoTricks ||
                            (contract == Contract::NoLastTwo && m.trickNumber() >= kCardsPerHand - 2);
    const bool last = trick.size() == kSeats - 1;
    if (last && trickPenalty == 0 && !trickCosts) {
        // The trick is ours and free: take it with the highest card that adds no penalty.
        return pickMax(legal, [&](const Card& c) { return (pen(c) > 0 ? -1000 : 0) + c.value; });
    }
    if (last) return highest(legal);
    return pickMax(legal, [&](const Card& c) { return -(pen(c) > 0 ? 1000 : 0) - c.value; });
}

}  // namespace

double ServerBot::rateContract(const Hand& hand, Contract c, Suit* bestTrump) {
    const auto len = suitLengths(hand);
    switch (c) {
        case Contract::Trump: {
            Suit best = Suit::Club;
            double bestValue = -1;
            for (Suit s : kSuits) {
                double hcp = 0;
                for (const Card& card : hand)
                    if (card.suit == s && card.value >= VJ) hcp += card.value - V10;
                const double v = len[static_cast<int>(s)] * 3 + hcp;
                if (v > bestValue) bestValue = v, best = s;
            }
            if (bestTrump) *bestTrump = best;
            double tricks = 0;
            for (Suit s : kSuits) tricks += suitTricks(hand, s, len[static_cast<int>(s)]);
            tricks += std::max(0, len[static_cast<int>(best)] - 3);
            return 50.0 * tricks - kAverage[0];
        }
        case Contract::NoTricks:
        case Contract::NoLastTwo: {
            double risk = 0;
            for (const Card& card : hand) risk += exposure(card, len[static_cast<int>(card.suit)]);
            const double perTrick = c == Contract::NoTricks ? 50.0 : 180.0 * 2.0 / kCardsPerHand;
            return -(risk * perTrick * 0.9) - kAverage[static_cast<int>(c)];
        }
        default: {
            double cost = 0;
            for (const Card& card : hand) {
                const int p = cardPenalty(c, card);
                const int l = len[static_cast<int>(card.suit)];
                if (p > 0) cost += p * (0.25 + exposure(card, l));
                // High cards in a penalty suit catch the penalty cards of others.
                if (c == Contract::NoHearts && card.suit == Suit::Heart) cost += 30 * exposure(card, l);
            }
            return -cost - kAverage[static_cast<int>(c)];
        }
    }
}

ContractChoice ServerBot::chooseContract(const KingMatch& match, int seat) {
    const auto allowed = match.allowedContracts(seat);
    if (allowed.empty()) return {};
    const Hand& hand = match.hand(seat);
    ContractChoice best = allowed.front();
    double bestRating = -1e18;
    for (const ContractChoice& choice : allowed) {
        if (choice.contract == Contract::Trump && choice.trump != Suit::Club) continue;  // rated once
        Suit trump = Suit::Club;
        const double r = rateContract(hand, choice.contract, &trump);
        if (r > bestRating) {
            bestRating = r;
            best = {choice.contract, choice.contract == Contract::Trump ? trump : Suit::Club};
        }
    }
    return best;
}

Card ServerBot::chooseCard(const KingMatch& match, int seat) {
    const auto legal = match.allowedCards(seat);
    if (legal.empty()) return {};
    if (legal.size() == 1) return legal.front();
    return match.contract() == Contract::Trump ? trumpCard(match, seat, legal) : negativeCard(match, legal);
}

}  // namespace server::king
