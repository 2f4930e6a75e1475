/*
 * Checks ServerBot in two ways: that its contract ratings order some clear-cut hands sensibly, and
 * that its choices are legal throughout complete matches. The second check hooks into KingMatch's
 * change listener, asking the bot for a move at every change and comparing it with the moves the
 * match allows.
 */
#include <gtest/gtest.h>

#include "TestCards.h"
#include "server/king/ServerBot.h"

namespace server::king {
namespace {

using test::cards;

TEST(ServerBotRating, PrefersTrumpWithAStrongLongSuit_AndAvoidsQueensWhenHoldingThemBare) {
    const Hand strong = cards("AS KS QS JS 10S 9S AH KH AD 2C 3C 4D 5D");
    // Starts as a suit other than the expected one, so the Spade check proves that rateContract
    // wrote its choice through the pointer.
    Suit trump = Suit::Club;
    const double trumpRating = ServerBot::rateContract(strong, Contract::Trump, &trump);
    EXPECT_EQ(trump, Suit::Spade);
    EXPECT_GT(trumpRating, ServerBot::rateContract(strong, Contract::NoTricks));

    // All four queens, each with only low cards of its suit beside it.
    const Hand bareQueens = cards("QS QH QD QC 2S 3S 4H 5H 6D 7D 8C 9C 2C");
    EXPECT_LT(ServerBot::rateContract(bareQueens, Contract::NoQueens),
              ServerBot::rateContract(bareQueens, Contract::NoTricks));

    const Hand lowHand = cards("2S 3S 4S 2H 3H 4H 2D 3D 4D 2C 3C 4C 5C");
    EXPECT_GT(ServerBot::rateContract(lowHand, Contract::NoTricks),
              ServerBot::rateContract(lowHand, Contract::Trump));
}

// Over many deals and every seat's turn: the bot's card is always one the rules allow.
TEST(ServerBotPlay, AlwaysProposesAnAllowedCard) {
    for (std::uint64_t seed = 100; seed < 110; ++seed) {
        KingMatch m(seed);
        int proposals = 0;
        m.setListener([&](const Change&) {
            if (m.phase() == Phase::Playing) {
                const auto allowed = m.allowedCards(m.activeSeat());
                const Card c = ServerBot::chooseCard(m, m.activeSeat());
                EXPECT_NE(std::find(allowed.begin(), allowed.end(), c), allowed.end());
                ++proposals;
            } else if (m.phase() == Phase::SelectContract) {
                const auto allowed = m.allowedContracts(m.activeSeat());
                const ContractChoice c = ServerBot::chooseContract(m, m.activeSeat());
                // The trump suit is compared only for the Trump contract; for the others it plays
                // no part in the match between choices.
                EXPECT_TRUE(std::any_of(allowed.begin(), allowed.end(), [&](const ContractChoice& a) {
                    return a.contract == c.contract && (c.contract != Contract::Trump || a.trump == c.trump);
                }));
            }
        });
        m.start();
        // Each step advances just past the next due moment, with a microsecond to spare. The guard
        // ends the loop if a match never completes.
        for (int guard = 0; guard < 20000 && m.phase() != Phase::MatchComplete; ++guard)
            m.advance(*m.nextDue() - m.now() + 1e-6);
        // Guards against a listener that hardly ran, which would let the checks above pass with
        // little tested.
        EXPECT_GT(proposals, 500);
    }
}

}  // namespace
}  // namespace server::king
