/*
 * Checks how server settings are built from defaults and from JSON text. Values in the text
 * replace the defaults one key at a time, and a value of the wrong type, length or range leaves
 * only its own default in place. Text that cannot be used at all gives the full defaults, while a
 * file that cannot be opened throws.
 */
#include <gtest/gtest.h>

#include "server/Settings.h"

namespace {

using server::Settings;

// Every prize is four times its entry fee, as in 25 and 100. The count is asserted first because
// the loop dereferences tier(i), which is null outside 0 to 11.
TEST(SettingsTest, DefaultTiersAreTheAppsTables) {
    Settings s = Settings::defaults();
    const int fees[] = {25, 50, 75, 100, 250, 500, 1000, 2500, 5000, 10000, 25000, 50000};
    const int prizes[] = {100, 200, 300, 400, 1000, 2000, 4000, 10000, 20000, 40000, 100000, 200000};
    ASSERT_EQ(s.tierCount(), 12);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(s.tier(i)->entryFee, fees[i]);
        EXPECT_EQ(s.tier(i)->prize, prizes[i]);
    }
    EXPECT_EQ(s.tier(12), nullptr);
    EXPECT_EQ(s.tier(-1), nullptr);
    EXPECT_EQ(s.port, 9933);
    EXPECT_EQ(s.httpPort, 8080);
    EXPECT_EQ(s.listenAddress, "127.0.0.1");
    EXPECT_EQ(s.zone, "King");
}

// The bad values here are a number for the zone name, a negative price, three slot prizes and an
// identity with an empty token. Each is dropped without disturbing the good values around it.
TEST(SettingsTest, FileValuesOverrideAndBadValuesFallBack) {
    Settings s = Settings::fromJsonText(R"({
        "port": 7000, "giftAmount": 42, "zone": 5, "miniGamePrice": -3, "httpEnabled": false,
        "tiers": [{"entryFee": 10, "prize": 40}],
        "slot": {"prizes": [1, 2, 3]},
        "wheel": {"sectors": [9,9,9,9,9,9,9,9,9,9,9,9,9,9,9,9,9,9,9,9,9,9,9,9]},
        "testIdentities": [{"token": "t1", "id": "42", "name": "Tester"}, {"token": ""}]
    })");
    Settings d = Settings::defaults();
    EXPECT_EQ(s.port, 7000);
    EXPECT_EQ(s.giftAmount, 42);
    EXPECT_FALSE(s.httpEnabled);
    EXPECT_EQ(s.zone, d.zone);
    EXPECT_EQ(s.miniGamePrice, d.miniGamePrice);
    ASSERT_EQ(s.tierCount(), 1);
    EXPECT_EQ(s.tier(0)->prize, 40);
    EXPECT_EQ(s.slot.prizes, d.slot.prizes);      // wrong length
    EXPECT_EQ(s.wheel.sectors, d.wheel.sectors);  // symbols without rewards
    ASSERT_EQ(s.testIdentities.size(), 1u);
    EXPECT_EQ(s.testIdentities[0].name, "Tester");
    EXPECT_EQ(s.tournament.tier, 0);  // the default tier 4 no longer exists
}

// A pair is kept only if it is two different ids given as text. The single id, the equal ids, the
// numbers and the bare string are skipped, and the good pair after them is still read.
TEST(SettingsTest, TestFriendshipsArePairsOfDifferentIds) {
    Settings s = Settings::fromJsonText(R"({"testFriendships": [["1", "2"], ["3"], ["4", "4"], [5, 6], "x",
        ["7", "8"]]})");
    EXPECT_EQ(s.testFriendships, (std::vector<std::pair<std::string, std::string>>{{"1", "2"}, {"7", "8"}}));
    EXPECT_FALSE(Settings::defaults().testFriendships.empty());
}

TEST(SettingsTest, UnreadableTextGivesTheDefaults) {
    EXPECT_EQ(Settings::fromJsonText("{not json").port, 9933);
    EXPECT_EQ(Settings::fromJsonText("[1, 2]").tierCount(), 12);
    EXPECT_THROW(Settings::fromFile("/nonexistent/settings.json"), std::runtime_error);
}

}  // namespace

namespace {

// The zero, the negative, the text and the two sizes that are too small are refused, while half a
// second is a valid timeout. The limit before login is valid in itself but is lowered from 4096 to
// the 2048 of maxFrameBytes.
TEST(SettingsTest, LimitsOutOfRangeKeepTheirDefaults) {
    const Settings d = Settings::defaults();
    Settings s = Settings::fromJsonText(R"({"maxConnections": 0, "maxConnectionsPerAddress": 3,
        "maxFrameBytes": 2048, "preLoginMaxFrameBytes": 4096, "frameTimeoutSeconds": -1,
        "loginTimeoutSeconds": 0.5, "maxPendingBytes": 100, "chatPerSecond": "fast",
        "httpMaxConnections": 2, "errorReportsMaxBytes": 10})");
    EXPECT_EQ(s.maxConnections, d.maxConnections);
    EXPECT_EQ(s.maxConnectionsPerAddress, 3);
    EXPECT_EQ(s.preLoginMaxFrameBytes, 2048u) << "never above the frame limit";
    EXPECT_EQ(s.frameTimeoutSeconds, d.frameTimeoutSeconds);
    EXPECT_EQ(s.loginTimeoutSeconds, 0.5);
    EXPECT_EQ(s.maxPendingBytes, d.maxPendingBytes);
    EXPECT_EQ(s.chatPerSecond, d.chatPerSecond);
    EXPECT_EQ(s.httpMaxConnections, 2);
    EXPECT_EQ(s.errorReportsMaxBytes, d.errorReportsMaxBytes);
}

}  // namespace
