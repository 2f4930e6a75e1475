/*
 * Checks the King rules as plain functions, without a match or a clock. Tables of named cases give
 * cards as short text, which helpers turn into hands and tricks before the rule is called with a
 * contract and what has been played so far. The tables cover which cards may be played, who takes
 * a trick and what it costs. A last test adds up the costs over a whole match to show that the
 * contracts balance.
 */
#include <gtest/gtest.h>

#include "TestCards.h"
#include "server/king/Rules.h"

namespace server::king {
namespace {

using test::cards;
using test::names;
using test::trickOf;

// One position as seen by the player to move. Cards are written rank first, then suit, separated
// by spaces. An empty trick means the player leads, so the lead limits apply instead of the duty
// to follow suit.
struct LegalCase {
    const char* name;
    Contract contract;
    Suit trump;
    bool trumpPlayed;
    bool heartPlayed;
    const char* hand;
    const char* trick;
    const char* expected;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of the type. Failures
// then show the case name instead of raw bytes.
void PrintTo(const LegalCase& c, std::ostream* os) {
    *os << c.name;
}

class LegalPlays : public ::testing::TestWithParam<LegalCase> {};

TEST_P(LegalPlays, AllowsExactlyTheExpectedCards) {
    const LegalCase& c = GetParam();
    // Filled by position, and the last two are both bool, so swapping them would compile and
    // quietly test another situation.
    const PlayContext ctx{c.contract, c.trump, c.trumpPlayed, c.heartPlayed};
    EXPECT_EQ(names(legalPlays(cards(c.hand), trickOf(c.trick), ctx)), names(cards(c.expected)));
}

// Following suit comes before everything else. A void player must ruff in a trump game, or discard
// a card the contract punishes if holding one; under NoKing that is the king of hearts first, then
// any heart. NoTricks and NoLastTwo leave the discard free, as does holding no such card. On the
// lead, trumps in a trump game and hearts under NoHearts or NoKing wait until one has been played,
// unless the hand has nothing else. Under the negative contracts the trump suit is a mere filler.
INSTANTIATE_TEST_SUITE_P(
    Rules, LegalPlays,
    ::testing::Values(
        LegalCase{"FollowSuit", Contract::NoTricks, Suit::Club, false, false, "AS 3S KH 2C", "5S", "AS 3S"},
        LegalCase{"VoidMayDiscardAnything", Contract::NoTricks, Suit::Club, false, false, "KH 2C", "5S",
                  "KH 2C"},
        LegalCase{"TrumpMustRuffWhenVoid", Contract::Trump, Suit::Heart, false, false, "3H 9H AC", "5S",
                  "3H 9H"},
        LegalCase{"TrumpFollowBeforeRuff", Contract::Trump, Suit::Heart, false, false, "3H 2S AC", "5S",
                  "2S"},
        LegalCase{"TrumpVoidWithoutTrumpsDiscards", Contract::Trump, Suit::Heart, false, false, "AC 2D", "5S",
                  "AC 2D"},
        LegalCase{"TrumpNotLedBeforeOnePlayed", Contract::Trump, Suit::Spade, false, false, "AS 3S 4C", "",
                  "4C"},
        LegalCase{"TrumpLedOncePlayed", Contract::Trump, Suit::Spade, true, false, "AS 3S 4C", "",
                  "AS 3S 4C"},
        LegalCase{"TrumpLedWhenOnlyTrumps", Contract::Trump, Suit::Spade, false, false, "AS 3S", "", "AS 3S"},
        LegalCase{"HeartsNotLedBeforeOnePlayed", Contract::NoHearts, Suit::Club, false, false, "2H 4C", "",
                  "4C"},
        LegalCase{"HeartsLedOncePlayed", Contract::NoHearts, Suit::Club, false, true, "2H 4C", "", "2H 4C"},
        LegalCase{"HeartsLedWhenOnlyHearts", Contract::NoHearts, Suit::Club, false, false, "2H 9H", "",
                  "2H 9H"},
        LegalCase{"NoKingHeartLeadRestricted", Contract::NoKing, Suit::Club, false, false, "2H 4C", "", "4C"},
        LegalCase{"NoQueensLeadsAnything", Contract::NoQueens, Suit::Club, false, false, "2H 4C", "",
                  "2H 4C"},
        LegalCase{"NoKingMustDropKingWhenVoid", Contract::NoKing, Suit::Club, false, false, "KH 2H AD", "5S",
                  "KH"},
        LegalCase{"NoKingFollowsSuitWithKing", Contract::NoKing, Suit::Club, false, true, "KH 2H AS", "5S",
                  "AS"},
        LegalCase{"NoKingKingFollowsHearts", Contract::NoKing, Suit::Club, false, true, "KH 2H AS", "5H",
                  "KH 2H"},
        LegalCase{"NoHeartsVoidMustDiscardAHeart", Contract::NoHearts, Suit::Club, false, true, "2H KH AC 3D",
                  "5S", "2H KH"},
        LegalCase{"NoHeartsVoidWithoutHeartsDiscardsAnything", Contract::NoHearts, Suit::Club, false, false,
                  "AC 3D", "5S", "AC 3D"},
        LegalCase{"NoHeartsFollowingKeepsItsHearts", Contract::NoHearts, Suit::Club, false, true, "2H 4S AC",
                  "5S", "4S"},
        LegalCase{"NoBoysVoidMustDiscardAJackOrKing", Contract::NoBoys, Suit::Club, false, false,
                  "JC QC KD 2H", "5S", "JC KD"},
        LegalCase{"NoBoysVoidWithoutBoysDiscardsAnything", Contract::NoBoys, Suit::Club, false, false,
                  "QC AD 2H", "5S", "QC AD 2H"},
        LegalCase{"NoQueensVoidMustDiscardAQueen", Contract::NoQueens, Suit::Club, false, false,
                  "QH JC QD 2C", "5S", "QH QD"},
        LegalCase{"NoKingVoidWithoutKingMustDiscardAHeart", Contract::NoKing, Suit::Club, false, true,
                  "2H 9H AD", "5S", "2H 9H"},
        LegalCase{"NoKingVoidWithoutHeartsDiscardsAnything", Contract::NoKing, Suit::Club, false, false,
                  "AD 2C", "5S", "AD 2C"},
        LegalCase{"NoTricksVoidKeepsAFreeDiscard", Contract::NoTricks, Suit::Club, false, false, "QH JC",
                  "5S", "QH JC"},
        LegalCase{"NoLastTwoVoidKeepsAFreeDiscard", Contract::NoLastTwo, Suit::Club, false, false, "KH QD",
                  "5S", "KH QD"},
        LegalCase{"TrumpVoidRuffsNotDiscards", Contract::Trump, Suit::Diamond, false, false, "QH 3D", "5S",
                  "3D"},
        LegalCase{"EmptyHand", Contract::NoTricks, Suit::Club, false, false, "", "5S", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The winner is a position in the trick, counted from 0 for the card led, not a seat at the table.
struct WinnerCase {
    const char* name;
    Contract contract;
    Suit trump;
    const char* trick;
    int winner;
};

void PrintTo(const WinnerCase& c, std::ostream* os) {
    *os << c.name;
}

class TrickWinner : public ::testing::TestWithParam<WinnerCase> {};

TEST_P(TrickWinner, HighestOfLedSuitOrHighestTrump) {
    const WinnerCase& c = GetParam();
    // Both played flags stay false throughout, since these cases turn on the contract, the trump
    // suit and the cards alone.
    const PlayContext ctx{c.contract, c.trump, false, false};
    // Wrapping the expected index lets a missing winner fail the comparison, with no need to open
    // an empty optional.
    EXPECT_EQ(winningIndex(trickOf(c.trick), ctx), std::optional<std::size_t>(c.winner));
}

// The trick 5C 3H AC 9H appears twice. With hearts as trumps the 9H wins at index 3, above the
// lower trump; under NoKing the same suit setting is ignored and the AC wins at index 2, as the
// highest club.
INSTANTIATE_TEST_SUITE_P(
    Rules, TrickWinner,
    ::testing::Values(WinnerCase{"LedSuitHighest", Contract::NoTricks, Suit::Club, "5C KH 9C 2C", 2},
                      WinnerCase{"DiscardNeverWins", Contract::NoHearts, Suit::Club, "5C AH AD 4C", 0},
                      WinnerCase{"TenBelowJack", Contract::NoBoys, Suit::Club, "10S JS 9S 2S", 1},
                      WinnerCase{"LowTrumpBeatsAce", Contract::Trump, Suit::Heart, "5C 3H AC 2C", 1},
                      WinnerCase{"HigherTrumpWins", Contract::Trump, Suit::Heart, "5C 3H AC 9H", 3},
                      WinnerCase{"TrumpSuitOnlyInTrumpGames", Contract::NoKing, Suit::Heart, "5C 3H AC 9H",
                                 2},
                      WinnerCase{"TrumpLed", Contract::Trump, Suit::Spade, "2S AC 3S KS", 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TrickWinner, EmptyTrickHasNone) {
    // No card means no index at all; returning 0 would name a card that is not there.
    EXPECT_FALSE(winningIndex({}, PlayContext{}).has_value());
}

// The trick number counts from 0, so 11 is the twelfth trick and 12 the last. The score is signed:
// trump games earn, negative contracts cost.
struct ScoreCase {
    const char* name;
    Contract contract;
    const char* trick;
    int trickNumber;
    int score;
};

void PrintTo(const ScoreCase& c, std::ostream* os) {
    *os << c.name;
}

class TrickScore : public ::testing::TestWithParam<ScoreCase> {};

TEST_P(TrickScore, CostsWhatTheContractSays) {
    const ScoreCase& c = GetParam();
    EXPECT_EQ(trickScore(c.contract, trickOf(c.trick), c.trickNumber), c.score);
}

// Costs add up per card where the contract names cards: 2H 3C KH 5H holds three hearts, 3 x -30 =
// -90, and JC KC QC 5D holds a jack and a king, 2 x -60 = -120. Where tricks count, the cards do
// not matter, and NoLastTwo looks at the trick number: index 10 is free, while 11 and 12 cost 180
// each.
INSTANTIATE_TEST_SUITE_P(
    Rules, TrickScore,
    ::testing::Values(ScoreCase{"TrumpPlus50", Contract::Trump, "2C 3C 4C 5C", 0, 50},
                      ScoreCase{"NoTricksMinus50", Contract::NoTricks, "2C 3C 4C 5C", 4, -50},
                      ScoreCase{"HeartsMinus30Each", Contract::NoHearts, "2H 3C KH 5H", 0, -90},
                      ScoreCase{"BoysJacksAndKings", Contract::NoBoys, "JC KC QC 5D", 0, -120},
                      ScoreCase{"QueensMinus100", Contract::NoQueens, "QC QH 2D 5D", 0, -200},
                      ScoreCase{"KingOfHearts", Contract::NoKing, "2H KH AH KS", 0, -320},
                      ScoreCase{"KingOfSpadesIsFree", Contract::NoKing, "2S KS AS QH", 0, 0},
                      ScoreCase{"LastTwoEarlyTrickFree", Contract::NoLastTwo, "2C 3C 4C 5C", 10, 0},
                      ScoreCase{"LastTwoTwelfth", Contract::NoLastTwo, "2C 3C 4C 5C", 11, -180},
                      ScoreCase{"LastTwoThirteenth", Contract::NoLastTwo, "2C 3C 4C 5C", 12, -180}),
    [](const auto& info) { return std::string(info.param.name); });

// One game of each negative contract costs 650 + 390 + 480 + 400 + 320 + 360 = 2600 in all. Two
// rounds make 5200, which equals eight trump games of 13 x 50 = 650. Changing any single price or
// game count breaks this balance, and with it the zero sum of a match.
TEST(ContractTotals, NegativesOfAMatchCancelTheTrumpGames) {
    // Whole deck per contract: what a game of it costs in all.
    int negative = 0;
    for (Contract c : kNegativeContracts) {
        int game = 0;
        // NoTricks and NoLastTwo charge by the trick, so their totals are written out: 13 x 50,
        // and 2 x 180. The other contracts are summed card by card over the deck.
        if (c == Contract::NoTricks)
            game = -50 * kCardsPerHand;
        else if (c == Contract::NoLastTwo)
            game = -360;
        else
            for (int i = 0; i < kDeckSize; ++i) game -= cardPenalty(c, Card::fromIndex(i));
        // The table of game counts is indexed by the contract's numeric value, so the enum and the
        // table must keep the same order.
        negative += game * kGamesOfContract[static_cast<int>(c)];
    }
    // Index 0 is taken to be the trump contract here, so that contract has to stay first in the
    // enum.
    EXPECT_EQ(negative + 50 * kCardsPerHand * kGamesOfContract[0], 0);
    // Four jacks and four kings. The count is in cards, not points, and a game under this contract
    // may end once all eight are taken.
    EXPECT_EQ(penaltyCardCount(Contract::NoBoys), 8);
}

}  // namespace
}  // namespace server::king
