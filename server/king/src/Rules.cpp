/*
 * Decides which cards a hand may play, which card holds a trick and what a trick scores.
 * legalPlays is the one place where legality is worked out, and isLegalPlay just looks a card up
 * in its result. Nothing is stored here: the caller passes the hand, the trick so far and a
 * PlayContext that says whether hearts or trumps have been played.
 */
#include "server/king/Rules.h"

#include <algorithm>

namespace server::king {

namespace {

bool holdsSuit(const Hand& hand, Suit s) {
    return std::any_of(hand.begin(), hand.end(), [s](const Card& c) { return c.suit == s; });
}

// True for an empty hand as well, which legalPlays has already returned on.
bool holdsOnly(const Hand& hand, Suit s) {
    return std::all_of(hand.begin(), hand.end(), [s](const Card& c) { return c.suit == s; });
}

template <class Pred>
std::vector<Card> filter(const Hand& hand, Pred pred) {
    std::vector<Card> out;
    for (const Card& c : hand)
        if (pred(c)) out.push_back(c);
    return out;
}

constexpr Card kKingOfHearts{Suit::Heart, VK};

}  // namespace

bool heartLeadAllowed(const PlayContext& ctx) {
    if (ctx.contract != Contract::NoHearts && ctx.contract != Contract::NoKing) return true;
    return ctx.heartPlayed;
}

// A hand with cards always gets at least one legal play, because each filter runs only after a
// check that some card will pass it. That is also why a hand of nothing but trumps, or nothing but
// hearts, may lead them early.
std::vector<Card> legalPlays(const Hand& hand, const std::vector<TrickCard>& trick, const PlayContext& ctx) {
    if (hand.empty()) return {};
    if (trick.empty()) {
        if (ctx.contract == Contract::Trump && !ctx.trumpPlayed && !holdsOnly(hand, ctx.trump))
            return filter(hand, [&](const Card& c) { return c.suit != ctx.trump; });
        if (!heartLeadAllowed(ctx) && !holdsOnly(hand, Suit::Heart))
            return filter(hand, [](const Card& c) { return c.suit != Suit::Heart; });
        return hand;
    }
    const Suit led = trick.front().card.suit;
    if (holdsSuit(hand, led)) return filter(hand, [led](const Card& c) { return c.suit == led; });
    if (ctx.contract == Contract::Trump && holdsSuit(hand, ctx.trump))
        return filter(hand, [&](const Card& c) { return c.suit == ctx.trump; });
    if (ctx.contract == Contract::NoKing && std::find(hand.begin(), hand.end(), kKingOfHearts) != hand.end())
        return {kKingOfHearts};
    // A void hand must give away what the contract punishes, so nobody hoards penalty cards for a
    // later trick; in no king of hearts any heart stands in for the missing king.
    const auto costs = [&ctx](const Card& c) {
        return ctx.contract == Contract::NoKing ? c.suit == Suit::Heart : cardPenalty(ctx.contract, c) > 0;
    };
    if (ctx.contract != Contract::NoTricks && ctx.contract != Contract::NoLastTwo &&
        std::any_of(hand.begin(), hand.end(), costs))
        return filter(hand, costs);
    return hand;
}

bool isLegalPlay(const Hand& hand, const std::vector<TrickCard>& trick, const PlayContext& ctx,
                 const Card& card) {
    const auto legal = legalPlays(hand, trick, ctx);
    return std::find(legal.begin(), legal.end(), card) != legal.end();
}

// A card is compared only with the best so far, so a discard can never win. With hearts as trump,
// a spade ten, heart two and spade ace give index 1: the ace does not match the two's suit.
std::optional<std::size_t> winningIndex(const std::vector<TrickCard>& trick, const PlayContext& ctx) {
    if (trick.empty()) return std::nullopt;
    std::size_t best = 0;
    for (std::size_t i = 1; i < trick.size(); ++i) {
        const Card& c = trick[i].card;
        const Card& w = trick[best].card;
        const bool trumps = ctx.contract == Contract::Trump;
        if (trumps && c.suit == ctx.trump && w.suit != ctx.trump)
            best = i;
        else if (c.suit == w.suit && c.value > w.value)
            best = i;
    }
    return best;
}

int trickScore(Contract contract, const std::vector<TrickCard>& trick, int trickNumber) {
    switch (contract) {
        case Contract::Trump:
            return 50;
        case Contract::NoTricks:
            return -50;
        case Contract::NoLastTwo:
            // trickNumber counts from 0, so in a hand of 13 cards tricks 11 and 12 cost 180 each.
            return trickNumber >= kCardsPerHand - 2 ? -180 : 0;
        default: {
            int sum = 0;
            for (const TrickCard& t : trick) sum += cardPenalty(contract, t.card);
            return -sum;
        }
    }
}

}  // namespace server::king
