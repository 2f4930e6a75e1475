/*
 * Checks the fixed lookups of the King rules: games per contract, ordinals and points of card
 * values, and suit ordinals. These need no model. The comparison test builds one from a table and
 * checks how its cards rank against each other.
 */
#include <gtest/gtest.h>

#include "KingFixture.h"
#include "king/constants/C_CardSuit.h"
#include "king/constants/C_CardVal.h"
#include "king/constants/C_King.h"

using namespace kingtest;

TEST(KingVocabulary, GamesPerContractGoByPositionNotById) {
    EXPECT_EQ(C_King::gamesOfContract(C_King::TRUMP), 8);
    for (std::int32_t c : C_King::NEGATIVE_CONTRACTS) EXPECT_EQ(C_King::gamesOfContract(c), 2);
    // The 8 trump games leave 12 of the 20 for the negative contracts, at two each.
    std::int32_t total = 0;
    for (std::int32_t g : C_King::GAMES_PER_CONTRACT) total += g;
    EXPECT_EQ(total, 20);
}

TEST(KingVocabulary, ValueOrdinals) {
    struct Row {
        const char* value;
        std::int32_t ordinal;
        std::int32_t hcp;
    };
    // Ordinals rise from 0 for the two. A value outside the list, or one without its underscore
    // such as "10", gives -1 and no points.
    for (const Row& row : std::vector<Row>{{"_2", 0, 0},
                                           {"_9", 7, 0},
                                           {"_10", 8, 0},
                                           {"_J", 9, 1},
                                           {"_Q", 10, 2},
                                           {"_K", 11, 3},
                                           {"_A", 12, 4},
                                           {"_1", -1, 0},
                                           {"10", -1, 0}}) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(C_CardVal::ordinal(row.value), row.ordinal);
        EXPECT_EQ(C_CardVal::hcp(row.value), row.hcp);
    }
    EXPECT_EQ(C_CardSuit::ordinal("SPADE"), 3);
    // The lookup is case-sensitive.
    EXPECT_EQ(C_CardSuit::ordinal("spade"), -1);
}

class CardCompare : public KingFixture {};

TEST_F(CardCompare, ByValueAloneAndUnknownValuesAreSmallest) {
    table.hand(0, "AC KH KS 10D 9D");
    table.add("2C", table.seats[1].handId);
    // From here idOf("2C") no longer finds this card, so it is fetched by id below; it must stay
    // last in the list until then.
    table.card(table.cards.back().id).value = "_X";
    init();
    EXPECT_TRUE(cardOf("KH")->isSmallerThan(*cardOf("AC"))) << "suits take no part";
    EXPECT_FALSE(cardOf("KH")->isSmallerThan(*cardOf("KS")));
    EXPECT_FALSE(cardOf("KS")->isSmallerThan(*cardOf("KH")));
    EXPECT_TRUE(cardOf("9D")->isSmallerThan(*cardOf("10D")));
    auto* unknown = dynamic_cast<CardModel*>(model->objectById(table.cards.back().id));
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->valueOrdinal, -1);
    // The ordinal -1 lies below that of any known value, even the 0 of "_2".
    EXPECT_TRUE(unknown->isSmallerThan(*cardOf("9D")));
    EXPECT_TRUE(unknown->isSmallerThanValue("_2"));
    EXPECT_EQ(cardOf("KH")->hcpValue(), 3);
}
