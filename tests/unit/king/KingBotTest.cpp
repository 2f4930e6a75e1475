// The bot driver: the trick analysis, the per-game reset of the inference, the contract choice
// and the card choice with its fallbacks.
#include <gtest/gtest.h>

#include "BotFixture.h"
#include "king/constants/C_CardSuit.h"

using namespace kingtest;

namespace {

class KingBotTest : public BotFixture {};

// Shows an unset list as "(all)", which keeps a seat about which nothing has been inferred apart
// from one whose list names all four suits.
std::vector<std::string> suitsOf(const KingPlayerModel& seat) {
    return seat.suitsOwned ? *seat.suitsOwned : std::vector<std::string>{"(all)"};
}

// Seat numbers in the rows are turned into model pointers, so the checks cover both which players
// are listed and their order around the table.
TEST_F(KingBotTest, WinningCardAndSeatsAroundMe) {
    struct Row {
        const char* name;
        Deal deal;
        const char* winning;
        std::vector<int> before;
        std::vector<int> after;
        // Depends on the contract and not only on the cards: the KH in the first row counts 0
        // under contract 1, while the QH counts 30 under contract 2.
        std::int32_t penalty;
    };
    // In the first row clubs are led, so the KH cannot win and the 9C beats the 5C. In the second,
    // hearts are trump and the 3H beats even the AC.
    const std::vector<Row> rows = {
        {"negative: a discard never wins",
         D(1, {"2C 3D", "4D", "4S", "5S"}, {{1, "5C"}, {2, "KH"}, {3, "9C"}}),
         "9C",
         {1, 2, 3},
         {},
         0},
        {"trump: the trump wins",
         D(0, {"2C 3D", "4D", "4S", "5S"}, {{1, "5C"}, {2, "3H"}, {3, "AC"}}, {}, false, "HEART"),
         "3H",
         {1, 2, 3},
         {},
         0},
        {"second to play", D(2, {"2C 3D", "4D", "4S", "5S"}, {{3, "QH"}}), "QH", {3}, {1, 2}, 30},
        {"empty trick", D(1, {"2C 3D", "4D", "4S", "5S"}), "-", {}, {1, 2, 3}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        deal(row.deal);
        BotAlgorithm& alg = algorithm();
        alg.commonAnalysis();
        EXPECT_EQ(alg.me(), &seat(0));
        EXPECT_EQ(nameOf(alg.winningCard()), row.winning);
        std::vector<KingPlayerModel*> before, after;
        for (int i : row.before) before.push_back(&seat(i));
        for (int i : row.after) after.push_back(&seat(i));
        EXPECT_EQ(alg.playersBeforeMe(), before);
        EXPECT_EQ(alg.playersAfterMe(), after);
        EXPECT_EQ(alg.trickPenalty(), row.penalty);
    }
}

TEST_F(KingBotTest, DiscardsMarkVoidsAndPenaltyFreeHandsOnce) {
    // No hearts: seat 2 discards the penalty KH, seat 3 the penalty-free 4S.
    deal(D(2, {"2C 3D", "4D", "7S", "5S"}, {{1, "5C"}, {2, "KH"}, {3, "4S"}}));
    BotAlgorithm& alg = algorithm();
    alg.commonAnalysis();
    // The state checked below must be the same after one analysis or two; the penalty, for one,
    // stays at 30 and is not added up again.
    alg.commonAnalysis();  // the same trick analysed again changes nothing more
    EXPECT_EQ(suitsOf(seat(2)), (std::vector<std::string>{"DIAMOND", "HEART", "SPADE"}));
    EXPECT_EQ(suitsOf(seat(3)), (std::vector<std::string>{"DIAMOND", "HEART", "SPADE"}));
    // Seat 1 led the club, and a lead says nothing about voids, so its list is still unset.
    EXPECT_EQ(suitsOf(seat(1)), (std::vector<std::string>{"(all)"}));
    EXPECT_TRUE(seat(2).hasPenaltyCards) << "threw a penalty card: may hold more";
    EXPECT_FALSE(seat(3).hasPenaltyCards) << "could discard and threw no penalty card";
    EXPECT_EQ(alg.trickPenalty(), 30);
}

TEST_F(KingBotTest, TrickCardsWithoutOwnerAreSkipped) {
    table.setContract(1);
    table.hand(0, "2C 3D");
    table.hand(1, "4D");
    // Put straight on the table without passing through a hand, so the model has no player to
    // credit with the card.
    table.add("5C", table.playId);  // a first snapshot taken in the middle of the trick
    table.add("KH", table.playId);
    table.seats[0].isActive = true;
    init();
    BotAlgorithm& alg = algorithm();
    alg.commonAnalysis();
    EXPECT_EQ(nameOf(alg.winningCard()), "5C");
    EXPECT_TRUE(alg.playersBeforeMe().empty());
    // With no owner known for either card, the other three seats all count as still to play.
    EXPECT_EQ(alg.playersAfterMe().size(), 3u);
    // The KH did not follow clubs, but without an owner the void cannot be pinned on a seat.
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(seat(i).suitsOwned.has_value());
}

TEST_F(KingBotTest, EmptyTrickKeepsTheLastLedSuit) {
    deal(D(2, {"2C 3D", "4D 6C", "7S 8C", "5S 9C"}, {{1, "5C"}}));
    BotAlgorithm& alg = algorithm();
    alg.commonAnalysis();
    // Moves the only card of the trick to seat 1's pile, which leaves the play area empty for the
    // second analysis.
    table.move(table.idOf("5C"), table.seats[1].trickId);
    update();
    alg.commonAnalysis();
    EXPECT_EQ(alg.winningCard(), nullptr);
    EXPECT_EQ(alg.trickSuit(), "CLUB");
    EXPECT_EQ(nameOf(alg.trickLeadingCard()), "5C");
    // Each of the four hands still holds two cards.
    EXPECT_EQ(alg.tricksRemaining(), 2u);
}

TEST_F(KingBotTest, InferenceStartsAfreshAtEachContractChoice) {
    deal(D(1, {"2C", "3C", "4C", "5C"}));
    // Gives the seat a full list of suits first, so the removal below leaves three and the later
    // return to four can be seen.
    seat(1).resetInference();
    seat(1).removeOwnedSuit("CLUB");
    seat(1).hasPenaltyCards = false;
    table.state = "SELECT_CONTRACT";
    update();
    EXPECT_EQ(seat(1).suitsOwned->size(), 4u);
    EXPECT_TRUE(seat(1).hasPenaltyCards);
    // Only the first update of the choice resets.
    seat(1).removeOwnedSuit("CLUB");
    // The state has not changed since the last update, so the three suits must survive it.
    update();
    EXPECT_EQ(seat(1).suitsOwned->size(), 3u);
    // Leaving the choice and coming back starts a new game's choice, and the reset happens again.
    table.state = "GAME_RUNNING";
    update();
    table.state = "SELECT_CONTRACT";
    update();
    EXPECT_EQ(seat(1).suitsOwned->size(), 4u);
}

TEST_F(KingBotTest, ActingSeatIsTheFirstActiveBotElseTheLocalSeat) {
    deal(D(1, {"2C", "3C", "4C", "5C"}));
    // Seat 0 is active but no bot, so this is the fallback to the local player.
    EXPECT_EQ(model->kingBot->getActiveBot(), &seat(0));
    table.seats[0].isActive = false;
    table.seats[1].isBot = true;  // a bot that is not on turn does not count
    table.seats[3].isBot = true;
    table.seats[3].isActive = true;
    update();
    EXPECT_EQ(model->kingBot->getActiveBot(), &seat(3));
    // me() is checked after a fresh analysis, now that the acting seat has changed.
    algorithm().commonAnalysis();
    EXPECT_EQ(algorithm().me(), &seat(3));
}

TEST_F(KingBotTest, ContractChoice) {
    struct Row {
        const char* name;
        // Unset when the server sends no list, which is not the same as an empty list.
        std::optional<std::vector<std::int32_t>> open;
        std::int32_t trumpLeft, negativeLeft;
        bool chosen;
        std::int32_t contract;
    };
    // No card below 5, ten spades to the ace: trump 10 x 23 - 10 x 5 = 180; no tricks and no
    // hearts -350 + 50.5.
    const std::vector<Row> rows = {
        {"equal negative scores: the first visited", std::vector<std::int32_t>{2, 1}, 0, 3, true, 1},
        {"trump when it rates higher", std::vector<std::int32_t>{1, 2}, 2, 3, true, 0},
        // No boys: two void suits (20), hearts A K Q (-4), long spades (0): 160 + 50 beats trump's 180.
        {"no boys over trump", std::vector<std::int32_t>{1, 2, 3}, 2, 3, true, 3},
        {"no negative games left", std::vector<std::int32_t>{1, 2}, 1, 0, true, 0},
        {"a missing list leaves only trump", std::nullopt, 1, 3, true, 0},
        {"nothing eligible: no choice, the last one kept", std::vector<std::int32_t>{1, 2}, 0, 0, false, 4},
        {"nothing eligible without a list", std::nullopt, 0, 3, false, 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        r = 0.5;
        table = Table();
        table.hand(0, "AS KS QS JS 10S 9S 8S 7S 6S 5S AH KH QH");
        table.seats[0].isActive = true;
        table.seats[0].trumpGamesRemaining = row.trumpLeft;
        table.seats[0].negativeGamesRemaining = row.negativeLeft;
        table.state = "SELECT_CONTRACT";
        table.negativeContracts = row.open;
        model = makeModel();  // a first snapshot without the list keeps an earlier one
        init();
        // A value that no row expects as a choice. Where nothing is eligible, selectContract
        // returns false and must leave it as it is.
        model->kingBot->contractToSelect = 4;
        EXPECT_EQ(model->kingBot->selectContract(), row.chosen);
        EXPECT_EQ(model->kingBot->contractToSelect, row.contract);
    }
}

// The moves are read straight after init() without advancing the clock, so the choice has to be on
// the bus by the time the snapshot has been read.
TEST_F(KingBotTest, BotMovesRaiseTheChoiceOnTheBus) {
    struct Row {
        const char* name;
        const char* state;
        std::int32_t trumpLeft, negativeLeft;
        bool anyAllowed;
        std::vector<std::string> expected;
    };
    const std::vector<Row> rows = {
        {"trump names its suit", "SELECT_CONTRACT", 1, 0, true, {"TRUMP_SELECTED SPADE"}},
        {"negative sends the id", "SELECT_CONTRACT", 0, 3, true, {"CONTRACT_SELECTED 1"}},
        {"nothing eligible: no move", "SELECT_CONTRACT", 0, 0, true, {}},
        {"a card", "GAME_RUNNING", 1, 3, true, {"PLAY_CARD_REQ 2C"}},
        {"no allowed card: no move", "GAME_RUNNING", 1, 3, false, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The record belongs to the fixture and would otherwise carry the previous row's move
        // over.
        moves.clear();
        r = 0.0;
        table = Table();
        table.hand(0, "AS KS QS JS 10S 2C");
        table.hand(1, "3C 3D");
        table.hand(2, "4C 4D");
        table.hand(3, "5C 5D");
        for (auto& c : table.cards) c.canBePlayed = row.anyAllowed;
        table.negativeContracts = std::vector<std::int32_t>{1};
        table.seats[0].isActive = true;
        table.seats[0].trumpGamesRemaining = row.trumpLeft;
        table.seats[0].negativeGamesRemaining = row.negativeLeft;
        table.state = row.state;
        // Must be in the table before init() reads it, because the expired turn is what makes the
        // bot act.
        table.timeout = 0;
        init();  // the expired turn is played for the local player
        // Compares the whole record, so a second move fails as well as a missing one.
        EXPECT_EQ(moves, row.expected);
    }
}

TEST_F(KingBotTest, ACardTheServerForbidsIsReplacedByARandomAllowedOne) {
    // No tricks, lead: the rule picks the relatively lowest 2C, which the server does not allow.
    deal(D(1, {"2C 9D JD KD", "3C", "4C", "5C"}));
    ASSERT_EQ(nameOf(model->kingBot->getRuleCard()), "2C");
    table.card(table.idOf("2C")).canBePlayed = false;
    // Blocking the 9D too leaves exactly JD and KD. Of these two, a random value of 0.0 falls on
    // the first and 0.7 on the second.
    table.card(table.idOf("9D")).canBePlayed = false;
    update();
    r = 0.0;
    EXPECT_EQ(nameOf(model->kingBot->getPlayCard()), "JD");
    r = 0.7;
    EXPECT_EQ(nameOf(model->kingBot->getPlayCard()), "KD");
}

TEST_F(KingBotTest, NoRuleCardFallsBackToARandomAllowedOne) {
    deal(D(3, {"JC KD", "2H 3H", "4H 5H", "6H 7H"}));
    // Makes sure that the card below comes from the fallback and not from a rule.
    ASSERT_EQ(model->kingBot->getRuleCard(), nullptr);
    r = 0.6;
    EXPECT_EQ(nameOf(model->kingBot->getPlayCard()), "KD");
}

}  // namespace
