// Every contract's bot plays whole seeded deals for all four seats: it always finds a card the
// server allows, and the model follows all 52 cards into the won-tricks piles.
#include <gtest/gtest.h>

#include "KingFixture.h"
#include "LocalGame.h"

using namespace kingtest;

namespace {

class LocalGameTest : public KingFixture, public ::testing::WithParamInterface<std::int32_t> {};

TEST_P(LocalGameTest, BotPlaysWholeDealsWithAllowedCardsOnly) {
    for (unsigned seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(seed);
        model = makeModel();
        LocalGame game(*model, seed, GetParam());
        while (game.played() < 52) ASSERT_TRUE(game.step()) << "card " << game.played();
        std::size_t won = 0;
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(seat(i).hand->cards.empty());
            won += seat(i).trick->cards.size();
            for (const auto& c : seat(i).trick->cards) EXPECT_EQ(c->owner, &seat(i));
        }
        EXPECT_EQ(won, 52u);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryContract, LocalGameTest, ::testing::Range(0, 7));

}  // namespace
