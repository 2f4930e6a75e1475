/*
 * Checks the plain helpers with no fixture: money and name shortening, clock text, the game name
 * constants and the linked list. The text checks run tables of input and expected output, so a new
 * edge case is one more row. The list checks follow ownership step by step, using the handles that
 * addLast returns to look at nodes after they have left their list.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "constants/C_Game.h"
#include "util/LinkedList.h"
#include "util/StringUtil.h"
#include "util/TimeUtil.h"

namespace {

struct MoneyCase {
    std::int32_t in;
    const char* shortened;
    const char* commas;
};

// Shortening starts at 1000 and rounds halves up, so 1499 gives 1K and 1500 gives 2K. The unit is
// chosen before rounding, which is why 999999 becomes 1000K and not 1.00M. Negative amounts are
// not shortened, only grouped. The smallest int32 is included because its absolute value does not
// fit in an int32.
TEST(StringUtilMoney, ShortAndGroupedAmounts) {
    const MoneyCase cases[] = {
        {0, "0", "0"},
        {999, "999", "999"},
        {1000, "1K", "1,000"},
        {1499, "1K", "1,499"},
        {1500, "2K", "1,500"},
        {999999, "1000K", "999,999"},
        {1000000, "1.00M", "1,000,000"},
        {1234567, "1.23M", "1,234,567"},
        {2345678, "2.35M", "2,345,678"},
        // Halves of a hundredth go up, computed without binary rounding errors.
        {2345000, "2.35M", "2,345,000"},
        {2147483647, "2147.48M", "2,147,483,647"},
        // The sign goes before the grouped absolute value, never before a comma.
        {-5, "-5", "-5"},
        {-123456, "-123456", "-123,456"},
        {-123456789, "-123456789", "-123,456,789"},
        {-1000, "-1000", "-1,000"},
        {std::numeric_limits<std::int32_t>::min(), "-2147483648", "-2,147,483,648"},
    };
    for (const auto& c : cases) {
        // Adds the amount to the message of either failure, since both expectations are shared by
        // every row.
        SCOPED_TRACE(c.in);
        EXPECT_EQ(StringUtil::shortenMoney(c.in), c.shortened);
        EXPECT_EQ(StringUtil::addNumberCommas(c.in), c.commas);
    }
}

TEST(StringUtilNames, KeepsAllButTheLastWordAndItsInitial) {
    const std::pair<const char*, const char*> cases[] = {
        {"Mehmet", "Mehmet"},      {"Al Bo", "Al B."}, {"Ali Veli Can", "Ali Veli C."}, {"", ""},
        {"Ayşe Şahin", "Ayşe Ş."},  // the initial is a whole UTF-8 character
        {"Ali ", "Ali ."},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(StringUtil::shortenFbName(in), out) << in;
}

// 3725 is 1 * 3600 + 2 * 60 + 5, hence 01:02:05. Hours are not wrapped at a day and may grow past
// two digits; negative times are shown as zero.
TEST(TimeUtilClock, HoursMinutesSeconds) {
    const std::pair<std::int32_t, const char*> cases[] = {
        {0, "00:00:00"},    {59, "00:00:59"},    {60, "00:01:00"},
        {3725, "01:02:05"}, {86399, "23:59:59"}, {360000, "100:00:00"},
        {-1, "00:00:00"},   {-3725, "00:00:00"}, {std::numeric_limits<std::int32_t>::max(), "596523:14:07"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(TimeUtil::secsToHMS(in), out) << in;
}

TEST(GameNames, ZoneNames) {
    EXPECT_STREQ(C_Game::KING, "King");
    EXPECT_STREQ(C_Game::BACKGAMMON, "Backgammon");
    EXPECT_STREQ(C_Game::BATAK, "Batak");
    EXPECT_STREQ(C_Game::OKEY, "Okey");
}

// Walks forward from the head, so the result shows the order of the links and not just the count.
std::vector<int> values(const LinkedList<int>& list) {
    std::vector<int> out;
    for (auto* n = list.head(); n; n = n->next()) out.push_back(n->data);
    return out;
}

TEST(LinkedListNodes, RemovesOnlyItsOwnNodes) {
    LinkedList<int> list, other;
    auto a = list.addLast(1);
    auto b = list.addLast(2);
    auto c = list.addLast(3);
    auto foreign = other.addLast(9);

    // A node of another list must be refused with both lists unchanged; unlinking it here would
    // spoil the count of one and the links of the other.
    EXPECT_FALSE(list.remove(foreign));
    EXPECT_EQ(foreign->owner(), &other);
    EXPECT_EQ(list.length(), 3);

    EXPECT_TRUE(list.remove(b));
    EXPECT_EQ(values(list), (std::vector<int>{1, 3}));
    // A removed node forgets its owner and both neighbours, which is how the second remove below
    // can tell that it no longer belongs here.
    EXPECT_EQ(b->owner(), nullptr);
    EXPECT_EQ(b->next(), nullptr);
    EXPECT_EQ(b->prev(), nullptr);
    EXPECT_FALSE(list.remove(b));  // already out
    EXPECT_EQ(list.length(), 2);

    EXPECT_TRUE(list.remove(c));
    EXPECT_EQ(list.tail(), a.get());
    EXPECT_TRUE(list.remove(a));
    EXPECT_EQ(list.head(), nullptr);
    EXPECT_EQ(list.tail(), nullptr);
    EXPECT_EQ(list.length(), 0);

    // A list that was emptied must take nodes again, with the single node as both head and tail.
    auto d = list.addLast(4);
    EXPECT_EQ(list.head(), d.get());
    EXPECT_EQ(list.tail(), d.get());
}

TEST(LinkedListNodes, LongListIsFreedWithoutDeepRecursion) {
    auto list = std::make_unique<LinkedList<int>>();
    for (int i = 0; i < 200000; ++i) list->addLast(i);
    EXPECT_EQ(list->length(), 200000);
    // The reset is the real check: if each node freed the next one from its own destructor, 200000
    // nested calls could exhaust the stack and crash the program instead of failing an
    // expectation.
    list.reset();
}

}  // namespace
