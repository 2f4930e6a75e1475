// The contract algorithms' ratings and card rules on worked positions, one row per case.
#include <gtest/gtest.h>

#include <functional>

#include "BotFixture.h"
#include "king/ai/TrumpBotAlgorithm.h"

using namespace kingtest;

namespace {

// One hand for seat 0, rated under one contract; the other three hands stay empty.
struct RatingRow {
    const char* name;
    std::int32_t contract;
    const char* hand;
    double expected;  // with r = 0.25 and 5 games still to declare (2 trump, 3 negative)
    // Stays null for rows that do not check a trump suit.
    const char* trump = nullptr;
};

class BotRatings : public BotFixture, public ::testing::WithParamInterface<RatingRow> {};

TEST_P(BotRatings, Score) {
    const RatingRow& row = GetParam();
    // Set before the rating runs, because the random value is part of a negative contract's score:
    // it is the .25 at the end of those expected values. The trump rows come out whole.
    r = 0.25;
    Deal d;
    d.contract = row.contract;
    d.hands[0] = row.hand;
    deal(d);
    // Fetched by the row's contract and called directly, so the score is checked without the
    // comparison between contracts that selectContract makes.
    BotAlgorithm& alg = model->kingBot->algorithm(row.contract);
    alg.commonAnalysis();
    EXPECT_DOUBLE_EQ(alg.evaluateContract(), row.expected);
    // Rating the trump contract also leaves the suit it found in trumpToSelect. The comparison is
    // against an optional, so a suit that was never set fails as well.
    if (row.trump) {
        EXPECT_EQ(model->kingBot->trumpToSelect, std::optional<std::string>(row.trump));
    }
}

// Differences between rows show the weights. Four cards below 5 lift no tricks from -299.75 to
// 100.25. The jack-high clubs count -4 for no boys and 2 for no queens, and those 6 points times
// 10 are the gap between 140.25 and 200.25. A bare king of hearts costs 100 against the row
// without it, 50.25 to -49.75, while a king with three more hearts gains 10. In the trump tie,
// four low cards count 1, so 10 - 50 gives -40.
INSTANTIATE_TEST_SUITE_P(
    Worked, BotRatings,
    ::testing::Values(
        // A K 5 3 of spades: 4 + 3 + 1 = 8; six low diamonds 5; 80 - 10 x 5.
        RatingRow{"trump names the best suit", 0, "AS KS 5S 3S 2D 3D 4D 5D 6D 7D 2C 3C 4C", 30, "SPADE"},
        RatingRow{"trump tie names the earlier suit", 0, "2C 3C 4C 5C 2D 3D 4D 5D 6H 7H 8H 9H 10S", -40,
                  "CLUB"},
        RatingRow{"no tricks counts cards below 5", 1, "2C 3D 4H 2S 9C 10C JC QC KC AC 9D 10D JD", 100.25},
        RatingRow{"no tricks without low cards", 1, "5C 6C 7C 8C 9C 10C JC QC KC AC 9D 10D JD", -299.75},
        RatingRow{"no hearts rates as no tricks", 2, "2C 3D 4H 2S 9C 10C JC QC KC AC 9D 10D JD", 100.25},
        RatingRow{"no last two rates as no tricks", 6, "2C 3D 4H 2S 9C 10C JC QC KC AC 9D 10D JD", 100.25},
        // Clubs 9 5 2 (low, 3: 2), no diamonds (10), hearts K 4 (high, 2: -6), eight spades to the A (0).
        RatingRow{"no boys", 3, "9C 5C 2C KH 4H AS 2S 3S 4S 5S 6S 7S 8S", 110.25},
        // Clubs J 5 2 are high for no boys (-4) but low for no queens (2).
        RatingRow{"no boys, jack-high suit", 3, "JC 5C 2C 4H 3H AS KS QS 2S 3S 4S 5S 6S", 140.25},
        RatingRow{"no queens, jack-high suit is low", 4, "JC 5C 2C 4H 3H AS KS QS 2S 3S 4S 5S 6S", 200.25},
        RatingRow{"no king, king with four hearts", 5, "KH 2H 3H 4H 2C 3C 4C 5C 6C 7C 8C 9C 10C", 60.25},
        RatingRow{"no king, bare king", 5, "KH 2S 3S 4S 2C 3C 4C 5C 6C 7C 8C 9C 10C", -49.75},
        RatingRow{"no king without the king", 5, "AH 2H 3H 4S 2C 3C 4C 5C 6C 7C 8C 9C 10C", 50.25}),
    [](const auto& info) {
        std::string n = info.param.name;
        // GoogleTest accepts only letters, digits and underscores in a parameter name, and the
        // names must be unique. Two rows whose names differ only in punctuation would therefore
        // clash. The cast matters because isalnum is undefined for negative char values.
        for (char& c : n)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    });

// One position and the card the rule should pick from it.
struct PlayRow {
    const char* name;
    Deal deal;
    const char* expected;  // "-" when the rule gives no card
    // Runs on the model after the deal, for beliefs about other seats that the cards on the table
    // cannot express.
    std::function<void(KingModel&)> tweak = nullptr;
};

// GoogleTest finds this overload through argument-dependent lookup and prints the row's name on
// failure instead of the bytes of the struct.
void PrintTo(const PlayRow& row, std::ostream* os) {
    *os << row.name;
}
void PrintTo(const RatingRow& row, std::ostream* os) {
    *os << row.name;
}

class BotPlays : public BotFixture, public ::testing::WithParamInterface<PlayRow> {};

// Asks getRuleCard and not getPlayCard, because the latter falls back to a random allowed card and
// would hide the positions where the rule has no answer.
TEST_P(BotPlays, RuleCard) {
    const PlayRow& row = GetParam();
    deal(row.deal);
    // Has to come between the deal and the question, so that the rule sees the edited beliefs.
    if (row.tweak) row.tweak(*model);
    EXPECT_EQ(nameOf(model->kingBot->getRuleCard()), row.expected);
}

// Changes only what the bot believes about these seats; the cards in their hands stay where they
// are.
void voidIn(KingModel& m, std::initializer_list<int> seats, const char* suit) {
    for (int s : seats) m.players[static_cast<std::size_t>(s)]->removeOwnedSuit(suit);
}

// Thirteen-card-ish hands for the early leads of no boys: my clubs 9 4 (6 out), spades 8 6 2 (4 out).
constexpr const char* kBoysOut1 = "2C 3C 4H 5H 6H 4D 5D 6D 3S";
// Clubs are two of mine for six out (2/6), spades three for four (3/4), so the early lead takes
// the 9C. With the JC in place of the 9C, clubs drop out and the 8S is led.
constexpr const char* kBoysOut2 = "5C 6C 7H 8H 9H 7D 8D 9D 4S";
// The out counts cover dealt cards only: the AC, for one, is in nobody's hand and is not among the
// six clubs. Adding or moving a card in these three strings shifts the ratios that the rows rely
// on.
constexpr const char* kBoysOut3 = "7C 8C 10H JH 10D KD 5S 7S";

// An empty trick means that seat 0 leads. A trick holding only seat 3's card makes seat 0 second
// with two seats to come, and cards from seats 1, 2 and 3 make it last. Many rows come in pairs
// that differ in one condition. With 9 6 3 under a winning 8, for instance, the 6 is the highest
// card that still loses. With spades 2 and 9, eight spades out lead the 9 and five out lead the 2.
INSTANTIATE_TEST_SUITE_P(
    Worked, BotPlays,
    ::testing::Values(
        // Trump (spades unless said otherwise).
        PlayRow{"trump: side suit nobody else holds is led from the top",
                D(0, {"KC 5C 9D 2S", "3D 4D", "5D 6H", "7D 8H"}), "KC"},
        PlayRow{"trump: certain trick by count", D(0, {"AD KD 3D 2C", "9C QD", "5D 3H", "4H 5H"}), "AD"},
        PlayRow{"trump: draws with four trumps, four out in two seats",
                D(0, {"AS KS 9S 8S 2C 3C", "QS JS 4C 5C", "10S 7S 6C 7C", "8C 9C 10C JC"}), "AS",
                [](KingModel& m) { voidIn(m, {3}, "SPADE"); }},
        PlayRow{"trump: no draw with three trumps",
                D(0, {"AS KS 9S 2C 3C 4C", "QS JS 5C 6C", "10S 7S 7C 8C", "9C 10C JC QC"}), "-",
                [](KingModel& m) { voidIn(m, {3}, "SPADE"); }},
        PlayRow{"trump: no draw when every other seat is believed void",
                D(0, {"AS KS 9S 8S 2C 3C", "QS JS 4C 5C", "10S 7S 6C 7C", "8C 9C 10C JC"}), "-",
                [](KingModel& m) {
                    // The deal is the same as in the row that draws with the AS, where only seat 3
                    // is marked. Seats 1 and 2 still hold Q J and 10 7 of spades here, so the
                    // missing draw comes from the marks and not from the real hands.
                    voidIn(m, {1, 2, 3}, "SPADE");
                }},
        PlayRow{"trump: long suit, top card ranked 2", D(0, {"KC 9C 7C 5C 3C", "AC QC", "10C 8C", "6C 4C"}),
                "9C"},
        PlayRow{"trump: no long suit with top card ranked 4, safe card instead",
                D(0, {"10C 9C 7C 5C 3C", "AC KC", "QC 8C", "6C 4C"}), "3C"},
        PlayRow{"trump: lead value K Q 7 with the A out", D(0, {"KS QS 7S", "AS 2C", "3C 4C", "5C 6C"}),
                "KS"},
        PlayRow{"trump: lead value K 9 5 against A Q 8 6", D(0, {"KS 9S 5S", "AS QS", "8S 6S", "2C 3C"}),
                "9S"},
        PlayRow{"trump: void leaves the card to the driver", D(0, {"2D 3D", "6C", "7C", "8C"}, {{1, "5C"}}),
                "-"},
        PlayRow{"trump: last seat takes with the smallest winner",
                D(0, {"KC 10C 2C", "", "", ""}, {{1, "5C"}, {2, "9C"}, {3, "7C"}}), "10C"},
        PlayRow{"trump: last seat that cannot win plays its smallest",
                D(0, {"8C 2C", "", "", ""}, {{1, "5C"}, {2, "9C"}, {3, "7C"}}), "2C"},
        PlayRow{"trump: top card of the suit wins at once", D(0, {"AC 9C 3C", "KC", "2C", "4D"}, {{3, "5C"}}),
                "AC"},
        PlayRow{"trump: otherwise the smallest winner", D(0, {"KC 9C 3C", "AC", "2C", "4D"}, {{3, "5C"}}),
                "9C"},
        PlayRow{"trump: a trump in the trick is beaten by any higher value",
                D(0, {"KC 4C", "", "", ""}, {{1, "5C"}, {2, "3S"}, {3, "2C"}}), "4C"},

        // No tricks.
        PlayRow{"no tricks: lead the relatively lowest card", D(1, {"5C 9D", "2C 3C", "10D JD", "QD"}), "9D"},
        PlayRow{"no tricks: void throws the relatively highest card",
                D(1, {"9C 2D", "10C", "6H", "7H"}, {{1, "5H"}}), "2D"},
        PlayRow{"no tricks: 9 6 3 against a winning 8", D(1, {"9C 6C 3C", "2D", "3D", "4D"}, {{3, "8C"}}),
                "6C"},
        PlayRow{"no tricks: last seat over the winner sheds the highest",
                D(1, {"9C 7C", "", "", ""}, {{1, "5C"}, {2, "2C"}, {3, "3C"}}), "9C"},
        PlayRow{"no tricks: over the winner with seats to come plays the lowest",
                D(1, {"9C 7C", "2D", "3D", "4D"}, {{3, "5C"}}), "7C"},

        // No last two.
        PlayRow{"no last two: one club against three out", D(6, {"5C 2D 3D 4D", "6C 7C", "8C 5D", "6D 7D"}),
                "5C"},
        PlayRow{"no last two: two clubs against five out, next suit",
                D(6, {"5C 4C 2D", "6C 7C 3D", "8C 9C", "10C 4D 5D"}), "2D"},
        PlayRow{"no last two: the leader of a three-card trick sheds its highest",
                D(6, {"AC 5C 2D", "3C 4D 6H", "7C 5D 7H", "8H 9H 10H"}), "AC"},
        PlayRow{"no last two: a follower then sees two tricks and ducks",
                D(6, {"AC 5C 2D", "3C 4D 6H", "7C 5D 7H", "8H 9H"}, {{3, "6C"}}), "5C"},

        // No hearts.
        PlayRow{"no hearts: only hearts, lowest led though hearts may not be led",
                D(2, {"9H 4H", "2C 3C", "4C 5C", "6C 7C"}), "4H"},
        PlayRow{"no hearts: my 2 is among the three lowest hearts left",
                D(2, {"2H 9H KH 5C", "3H 5H 6C", "6H 8H", "JH AH"}, {}, {"", "", "", ""}, true), "2H"},
        PlayRow{"no hearts: my lowest heart stands fourth, side suit instead",
                D(2, {"6H 9H 5C 7C", "3H", "4H", "5H 8C"}, {}, {"", "", "", ""}, true), "5C"},
        PlayRow{"no hearts: shortest side suit", D(2, {"2C 3C 4D 5S 6S 7S", "9C", "9D", "9S"}), "4D"},
        PlayRow{"no hearts: equal side suits, the earlier", D(2, {"2C 3C 5S 6S", "9C", "9D", "9S"}), "2C"},
        PlayRow{"no hearts: two spades with eight out, the higher",
                D(2, {"2S 9S", "3S 4S 5S", "6S 7S 8S", "10S JS"}), "9S"},
        PlayRow{"no hearts: two spades with five out, the lower", D(2, {"2S 9S", "3S 4S", "5S 6S", "7S"}),
                "2S"},
        PlayRow{"no hearts: void throws the highest heart", D(2, {"3H QH 2D", "6C", "7C", "8C"}, {{1, "5C"}}),
                "QH"},
        PlayRow{"no hearts: last seat with no penalty plays high",
                D(2, {"KC 9C 3C", "", "", ""}, {{1, "5C"}, {2, "8C"}, {3, "2C"}}), "KC"},
        PlayRow{"no hearts: a heart in the trick, duck under the winner",
                D(2, {"KC 9C 3C", "", "", ""}, {{1, "10C"}, {2, "4H"}, {3, "2C"}}), "9C"},

        // No boys.
        PlayRow{"no boys: force card from the later suit",
                D(3, {"2C 5C 3D 6D 9S", "9C 10S", "8D JS", "QS KS"}), "3D"},
        PlayRow{"no boys: early lead from the suit with the fewest of mine per card out",
                D(3, {"9C 4C 8S 6S 2S AH KH QD JD 2H 3H 2D 3D", kBoysOut1, kBoysOut2, kBoysOut3}), "9C"},
        PlayRow{"no boys: a suit holding a jack is never chosen",
                D(3, {"JC 4C 8S 6S 2S AH KH QD JD 2H 3H 2D 3D", kBoysOut1, kBoysOut2, kBoysOut3}), "8S"},
        PlayRow{"no boys: late lead with only jacks and kings", D(3, {"JC KD", "2H 3H", "4H 5H", "6H 7H"}),
                "-"},

        // No queens.
        PlayRow{"no queens: a suit with my king qualifies once its queen is taken",
                D(4,
                  {"KD 3D AC KC QH AS KS 2C 2H", "4D 5D 3C 4C 5C 3H 4H 5H 2S", "6D 7D 6C 7C 8C 6H 7H 8H 3S",
                   "8D 9D 9C 10C JC 9H 10H JH 4S"},
                  {}, {"", "QD", "", ""}),
                "KD"},
        PlayRow{"no queens: with the queen still out nothing qualifies",
                D(4, {"KD 3D AC KC QH AS KS 2C 2H", "4D 5D 3C 4C 5C 3H 4H 5H 2S",
                      "6D 7D 6C 7C 8C 6H 7H 8H 3S", "8D 9D 9C 10C JC 9H 10H JH QD"}),
                "2C"},
        PlayRow{"no queens: late lead skips the queen", D(4, {"QC 5D", "KC 2D", "AC 3D", "4D 6H"}), "5D"},
        PlayRow{"no queens: a queen in the trick, duck under the winner",
                D(4, {"KC 9C 3C", "", "", ""}, {{1, "10C"}, {2, "QH"}}), "9C"},

        // No king of hearts.
        PlayRow{"no king: holding the king, no heart is led",
                D(5, {"KH 3H 5C 6C", "2H 7C", "4H 8C", "9C 10C"}, {}, {"", "", "", ""}, true), "-"},
        PlayRow{"no king: top heart the ace, no heart is led",
                D(5, {"AH 3H 5C 6C", "2H 7C", "KH 8C", "9C 10C"}, {}, {"", "", "", ""}, true), "-"},
        PlayRow{"no king: otherwise my highest heart",
                D(5, {"QH 3H 5C 6C", "2H 7C", "KH 8C", "9C 10C"}, {}, {"", "", "", ""}, true), "QH"},
        PlayRow{"no king: only hearts, the highest that is no penalty", D(5, {"KH 9H 3H", "2H", "4H", "5C"}),
                "9H"},

        // The follow rule shared by no boys, no queens and no king.
        PlayRow{"no boys: last seat plays its highest penalty-free card",
                D(3, {"KC 10C 3C", "", "", ""}, {{1, "5C"}, {2, "8C"}, {3, "2C"}}), "10C"},
        PlayRow{"no boys: few cards out beyond the seats to come, duck",
                D(3, {"AC 5C", "9C", "2C", ""}, {{3, "8C"}}), "5C"},
        PlayRow{"no boys: enough out, the safe card under the boys",
                D(3, {"AC 10C 9C", "JC 2C 3C", "KC 5C 6C", ""}, {{3, "4C"}}), "10C"}),
    [](const auto& info) {
        // The same naming limits hold as for the ratings: unique, and no spaces or punctuation.
        std::string n = info.param.name;
        for (char& c : n)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    });

class TrumpRules : public BotFixture {};

// Calls the two helpers behind the trump leads directly, on clubs only. The rank is a place
// counted from 1 at the top: with K Q 7 against the ace, my best club stands second. Holding no
// club also gives rank 1, so that rank alone does not prove that the top card is mine; the lead
// value "-" tells the two cases apart.
TEST_F(TrumpRules, LeadValueAndRank) {
    struct Row {
        // Serves as the trace text, since all rows fail at the same source lines.
        const char* name;
        std::array<const char*, 4> hands;
        const char* expected;
        std::size_t rank;
    };
    for (const Row& row : std::vector<Row>{
             {"top card mine", {"AC 3C", "KC", "", ""}, "AC", 1},
             {"touching pair", {"KC QC 7C", "AC", "", ""}, "KC", 2},
             {"no pair, highest below 10", {"KC 9C 5C", "AC QC", "8C 6C", ""}, "9C", 2},
             {"no pair, two cards: the lowest", {"KC 9C", "AC QC", "", ""}, "9C", 2},
             {"none mine", {"", "AC", "", ""}, "-", 1},
         }) {
        SCOPED_TRACE(row.name);
        Deal d = D(0, row.hands);
        // Starts from a new table, so no card of the previous row remains.
        deal(d);
        // The cast relies on contract 0 being served by the trump algorithm. A different class
        // behind that number would make it undefined behaviour, not a failed test.
        auto& alg = static_cast<TrumpBotAlgorithm&>(model->kingBot->algorithm(0));
        alg.commonAnalysis();
        CardList all = model->getUnplayedCards("CLUB", true, nullptr);
        // Both lists are sorted from high to low before they are passed on, and the helper takes
        // the whole suit first and my own cards second. Swapping the two would still compile.
        sortCards(all, CardModel::highToLowCmpFn);
        CardList mine = KingModel::getPlayerHandCards(seat(0), "CLUB");
        sortCards(mine, CardModel::highToLowCmpFn);
        // For K 9 5 against A Q 8 6 there is no touching pair, so the highest card below 10 is
        // led, the 9. K Q 7 has a pair and leads its king.
        EXPECT_EQ(nameOf(alg.selectLeadValue(all, mine)), row.expected);
        EXPECT_EQ(alg.getRankOfTopCard(all), row.rank);
    }
}

}  // namespace
