/*
 * Checks that watching adverts pays a fixed reward up to a daily cap, that the count is kept in
 * storage, and that an unknown account is refused. Each test makes its own storage and asks the
 * fixture for an Adverts object on it, with time set through `now`.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "server/Adverts.h"

namespace {

using namespace server;

struct AdvertsTest : ::testing::Test {
    AdvertsTest() : settings(Settings::defaults()) {
        settings.adReward = 120;
        settings.adDailyCap = 2;
    }
    Settings settings;
    std::int64_t now = 1'700'000'000;
    Adverts adverts(Storage& storage) {
        return Adverts(settings, storage, [this] { return now; });
    }
};

TEST_F(AdvertsTest, PaysTheSettingUpToTheDailyCapThenNothingUntilTheNextUtcDay) {
    Storage storage(":memory:");
    const Account acc = storage.createAccount("dev", true, 1000, now);
    auto ads = adverts(storage);
    struct Step {
        std::int64_t advance;
        int added;
        int money;
    };
    // The start time is 22:13:20 UTC, so the first three steps fall on one day and the third meets
    // the cap of 2. Adding 86400 seconds lands on the next day, where two more are paid.
    const Step steps[] = {{0, 120, 1120},     {60, 120, 1240}, {60, 0, 1240},
                          {86400, 120, 1360}, {0, 120, 1480},  {0, 0, 1480}};
    for (const auto& s : steps) {
        now += s.advance;
        AdRewardOutcome r = ads.reward(acc.id);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.moneyAdded, s.added) << "at " << now;
        EXPECT_EQ(storage.accountById(acc.id)->money, s.money) << "at " << now;
    }
}

TEST_F(AdvertsTest, TheCountSurvivesARestartOfTheServer) {
    const auto file =
        std::filesystem::temp_directory_path() / ("king-adverts-" + std::to_string(::getpid()) + ".db");
    std::filesystem::remove(file);
    int id = 0;
    {
        // The scope closes the database, so the second block can learn of the two payments only
        // from the file.
        Storage storage(file.string());
        id = storage.createAccount("dev", true, 0, now).id;
        auto ads = adverts(storage);
        EXPECT_EQ(ads.reward(id).moneyAdded, 120);
        EXPECT_EQ(ads.reward(id).moneyAdded, 120);
    }
    {
        Storage storage(file.string());
        EXPECT_EQ(adverts(storage).reward(id).moneyAdded, 0);
        EXPECT_EQ(storage.accountById(id)->money, 240);
    }
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file.string() + suffix);
}

TEST_F(AdvertsTest, AnUnknownAccountIsRefusedAndACapOfZeroNeverPays) {
    Storage storage(":memory:");
    EXPECT_FALSE(adverts(storage).reward(42).ok);
    settings.adDailyCap = 0;
    const Account acc = storage.createAccount("dev", true, 10, now);
    // Reaching the cap is not an error: ok stays true with nothing added, whereas an unknown
    // account gives ok false.
    AdRewardOutcome r = adverts(storage).reward(acc.id);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.moneyAdded, 0);
    EXPECT_EQ(storage.accountById(acc.id)->money, 10);
}

}  // namespace
