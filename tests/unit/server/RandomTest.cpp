#include <gtest/gtest.h>

#include <array>
#include <set>
#include <vector>

#include "server/Random.h"

namespace {

using server::Random;

std::vector<std::uint64_t> draws(Random& r, int n) {
    std::vector<std::uint64_t> out;
    for (int i = 0; i < n; ++i) out.push_back(r.next());
    return out;
}

TEST(RandomTest, ASeedRepeatsItsDraws_TheSystemSourceNeverDoes) {
    Random a(9), b(9), c(10);
    EXPECT_TRUE(a.seeded());
    EXPECT_EQ(draws(a, 200), draws(b, 200));
    EXPECT_NE(draws(a, 200), draws(c, 200));

    // Far past one buffer of the system source: every 64-bit draw is new, in one source and across
    // two of them.
    Random x, y;
    EXPECT_FALSE(x.seeded());
    std::set<std::uint64_t> seen;
    for (std::uint64_t v : draws(x, 1000)) seen.insert(v);
    for (std::uint64_t v : draws(y, 1000)) seen.insert(v);
    EXPECT_EQ(seen.size(), 2000u);
}

TEST(RandomTest, DrawsFromTheSystemSourceAreUniform) {
    Random r;
    std::array<int, 10> counts{};
    constexpr int kDraws = 20000;
    for (int i = 0; i < kDraws; ++i) ++counts[static_cast<std::size_t>(r.uniform(0, 9))];
    // 2000 expected per value; 250 is about six standard deviations, never reached by a fair source.
    for (int n : counts) EXPECT_NEAR(n, kDraws / 10, 250);
    double sum = 0;
    for (int i = 0; i < kDraws; ++i) {
        const double u = r.unit();
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
        sum += u;
    }
    EXPECT_NEAR(sum / kDraws, 0.5, 0.02);
}

}  // namespace
