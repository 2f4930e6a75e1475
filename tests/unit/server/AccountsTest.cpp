/*
 * Checks the account rules of the server: who a login opens, when gifts and mini games are paid,
 * and how rewards move money and levels. The fixture hands Accounts its settings, storage, clock
 * and random source, so a test can change a setting, a stored row or the time between two calls.
 * Many tests call Accounts and then read the account back through storage, to show that the result
 * was saved and not merely returned. Separate tests cover the stored form of device ids, the texts
 * for refused logins, the level thresholds and the comparison of versions.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "server/Accounts.h"

namespace {

using namespace server;

class AccountsTest : public ::testing::Test {
protected:
    AccountsTest() : settings(Settings::defaults()), storage(":memory:"), random(7) {
        // Built in the constructor body, when the members it is given, and the clock value its
        // lambda reads, have been initialised.
        accounts = std::make_unique<Accounts>(
            storage, settings, [this] { return now; }, random);
    }
    // The parameters are ordered by how often tests set them, not as in the request, which takes
    // the zone first. With no arguments this is a new player without token or device.
    LoginOutcome login(std::string token = "", std::string device = "", std::string zone = "King") {
        return accounts->login({zone, token, device, "1.0.0"});
    }
    // accounts is declared last and so destroyed first, while the storage and the other objects it
    // was given still exist.
    Settings settings;
    Storage storage;
    Random random;
    std::int64_t now = 1'700'000'000;
    std::unique_ptr<Accounts> accounts;
};

TEST_F(AccountsTest, ANewGuestGetsARandomDeviceIdThatLogsItInAgain) {
    auto first = login();
    ASSERT_TRUE(first.ok);
    EXPECT_TRUE(isDeviceId(first.newDeviceId));
    EXPECT_TRUE(first.account.guest);
    EXPECT_EQ(first.account.money, settings.startMoney);
    EXPECT_EQ(first.account.level, 1);

    auto again = login("", first.newDeviceId);
    ASSERT_TRUE(again.ok);
    EXPECT_EQ(again.account.id, first.account.id);
    EXPECT_EQ(again.account.userName, first.account.userName);
    // A new device id is returned only when the server made one up; a device that sent a usable id
    // gets an empty string here.
    EXPECT_TRUE(again.newDeviceId.empty());

    EXPECT_NE(login().newDeviceId, first.newDeviceId);
}

TEST(AccountsStorageTest, DeviceIdsAreStoredOnlyAsHashes) {
    auto dir = std::filesystem::temp_directory_path() / "king-accounts-hash-test";
    // Clears what an interrupted run may have left, so that the search below sees only this run's
    // data.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::string deviceId;
    {
        Settings settings = Settings::defaults();
        Storage storage((dir / "a.db").string());
        Random random(1);
        Accounts accounts(
            storage, settings, [] { return std::int64_t{1}; }, random);
        deviceId = accounts.login({"King", "", "", "1"}).newDeviceId;
        ASSERT_TRUE(isDeviceId(deviceId));
        // Logging in again shows that the id still finds its account although only the hash is
        // kept.
        ASSERT_TRUE(accounts.login({"King", "", deviceId, "1"}).ok);
    }
    std::string bytes;
    // The block above has ended, so the storage is destroyed before its files are read. The whole
    // folder is searched, which covers any side files next to the database.
    for (const auto& f : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(f.path(), std::ios::binary);
        bytes += std::string(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_EQ(bytes.find(deviceId), std::string::npos);
    // Finding the hash proves that the account was written and read back; without it, the absent
    // id could simply mean that there was no data.
    EXPECT_NE(bytes.find(sha256Hex(deviceId)), std::string::npos);
    std::filesystem::remove_all(dir);
}

struct RefusedLogin {
    // Also used as the suffix of the test name, so it must be unique in the list and hold only
    // characters googletest accepts there.
    const char* name;
    const char* zone;
    const char* token;
    const char* device;
    const char* error;
    // googletest calls this to print the parameter in its output, in place of a dump of the raw
    // bytes.
    friend void PrintTo(const RefusedLogin& r, std::ostream* os) { *os << r.name; }
};

class RefusedLoginTest : public AccountsTest, public ::testing::WithParamInterface<RefusedLogin> {};

TEST_P(RefusedLoginTest, IsAnsweredWithATranslationKey) {
    const auto& p = GetParam();
    auto out = login(p.token, p.device, p.zone);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.error, p.error);
}

// Each row is wrong in one field and otherwise acceptable, so the error can come only from that
// field. The short id, for example, is made of 16 valid hex digits where 32 are needed.
INSTANTIATE_TEST_SUITE_P(
    Logins, RefusedLoginTest,
    ::testing::Values(RefusedLogin{"WrongZone", "Okey", "", "", "T_WrongZone"},
                      RefusedLogin{"MalformedDevice", "King", "", "not-a-device-id", "T_BadDeviceId"},
                      RefusedLogin{"DeviceIdTooShort", "King", "", "0123456789abcdef", "T_BadDeviceId"},
                      RefusedLogin{"UnknownToken", "King", "no-such-token", "", "T_LoginFailed"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AccountsTest, ADeviceIdTheServerDoesNotKnowBecomesANewGuestUnderThatId) {
    // 32 hex digits in mixed case: well formed, so it is accepted although no account has it yet.
    const std::string held = "0123456789ABCDEF0123456789abcdef";
    auto first = login("", held);
    ASSERT_TRUE(first.ok) << first.error;
    EXPECT_TRUE(first.account.guest);
    EXPECT_EQ(first.account.money, settings.startMoney);
    EXPECT_TRUE(first.newDeviceId.empty()) << "the device keeps the id it has";

    // The same id, in either case, opens that guest from now on; another id is another guest.
    for (const std::string& again : {held, std::string("0123456789abcdef0123456789abcdef")}) {
        auto next = login("", again);
        ASSERT_TRUE(next.ok);
        EXPECT_EQ(next.account.id, first.account.id);
    }
    EXPECT_NE(login("", "ffffffffffffffffffffffffffffffff").account.id, first.account.id);
}

TEST(LoginErrorText, EveryRefusalReadsAsASentenceAndNoneShowsItsKey) {
    // The last key has no constant of its own and stands for one added later: it too must give a
    // sentence instead of showing the raw key.
    for (const char* key : {errors::kLoginFailed, errors::kBadDeviceId, errors::kWrongZone,
                            errors::kBadRequest, errors::kServerError, "T_SomethingNew"}) {
        const std::string text = loginErrorText(key);
        EXPECT_EQ(text.find("T_"), std::string::npos) << key;
        EXPECT_EQ(text.back(), '.') << key;
    }
    EXPECT_NE(loginErrorText(errors::kLoginFailed), loginErrorText(errors::kBadDeviceId));
}

TEST_F(AccountsTest, ATestTokenLinksTheGuestThatSentItAndPaysTheRewardOnce) {
    auto guest = login();
    // Sending the guest's device id along with the token turns that guest into the linked account:
    // same id and user name, with the reward added to the starting money.
    auto linked = login("test-token-ayse", guest.newDeviceId);
    ASSERT_TRUE(linked.ok);
    EXPECT_EQ(linked.account.id, guest.account.id);
    EXPECT_FALSE(linked.account.guest);
    EXPECT_EQ(linked.account.fbName, "Ayse Yilmaz");
    EXPECT_EQ(linked.fbLinkReward, settings.fbLinkReward);
    EXPECT_EQ(linked.account.money, settings.startMoney + settings.fbLinkReward);
    EXPECT_EQ(linked.account.userName, guest.account.userName);

    auto again = login("test-token-ayse", guest.newDeviceId);
    EXPECT_EQ(again.account.id, guest.account.id);
    EXPECT_EQ(again.fbLinkReward, 0);
    EXPECT_EQ(again.account.money, settings.startMoney + settings.fbLinkReward);
}

TEST_F(AccountsTest, ATokenWithoutAGuestMakesAFacebookAccountWithoutTheLinkReward) {
    auto out = login("test-token-john");
    ASSERT_TRUE(out.ok);
    EXPECT_FALSE(out.account.guest);
    // The reward belongs to linking a guest, not to the token, so an account that begins with a
    // token starts with the plain starting money.
    EXPECT_EQ(out.fbLinkReward, 0);
    EXPECT_EQ(out.account.money, settings.startMoney);
    EXPECT_EQ(login("test-token-john").account.id, out.account.id);
}

TEST_F(AccountsTest, TheDeviceOfALinkedGuestStartsOverAsANewGuest) {
    auto guest = login();
    login("test-token-ayse", guest.newDeviceId);
    // Once linked, the account is no longer opened by the device id alone. Unlike an unknown id,
    // which the device keeps, this one is replaced by a fresh id in the answer.
    auto out = login("", guest.newDeviceId);
    ASSERT_TRUE(out.ok);
    EXPECT_NE(out.account.id, guest.account.id);
    EXPECT_TRUE(out.account.guest);
    EXPECT_TRUE(isDeviceId(out.newDeviceId));
}

TEST_F(AccountsTest, TestIdentitiesBecomeFriends) {
    auto a = login("test-token-ayse");
    auto b = login("test-token-mehmet");
    // The friendship is stored in both directions, so either account finds the other.
    EXPECT_EQ(storage.friendIdsOf(a.account.id), std::vector<int>{b.account.id});
    EXPECT_EQ(storage.friendIdsOf(b.account.id), std::vector<int>{a.account.id});
}

TEST_F(AccountsTest, AnIdentityWithoutAPictureHasTheGraphsPicture) {
    EXPECT_EQ(login("test-token-john").account.fbAvatar, "") << "no graph address known";
    // Changed after Accounts was built and still effective, so the setting is read at login. The
    // picture address is worked out again for an account that already exists.
    settings.graphBaseUrl = "http://127.0.0.1:8080/graph";
    EXPECT_EQ(login("test-token-john").account.fbAvatar,
              "http://127.0.0.1:8080/graph/100003/picture?width=100&height=100");
    // Index 2 has to be the identity behind the john token. A picture of its own takes precedence
    // over the graph address.
    settings.testIdentities[2].avatar = "https://pictures.example/john.png";
    EXPECT_EQ(login("test-token-john").account.fbAvatar, "https://pictures.example/john.png");
}

TEST_F(AccountsTest, TestIdentitiesAreFriendsOnlyAsTheSettingsPairThem) {
    // Ayse-Mehmet, Ayse-John, John-Layla; Mehmet and Layla are strangers.
    auto ayse = login("test-token-ayse").account.id;
    auto mehmet = login("test-token-mehmet").account.id;
    auto john = login("test-token-john").account.id;
    auto layla = login("test-token-layla").account.id;
    // Sorting removes any dependence on storage order. The expected lists are in login order,
    // which relies on later accounts getting higher ids.
    auto sorted = [&](int id) {
        auto v = storage.friendIdsOf(id);
        std::sort(v.begin(), v.end());
        return v;
    };
    EXPECT_EQ(sorted(ayse), (std::vector<int>{mehmet, john}));
    EXPECT_EQ(sorted(mehmet), std::vector<int>{ayse});
    EXPECT_EQ(sorted(john), (std::vector<int>{ayse, layla}));
    EXPECT_EQ(sorted(layla), std::vector<int>{john});
}

TEST_F(AccountsTest, TheGiftIsPaidOnlyWhenDue) {
    auto g = login();
    int id = g.account.id;
    auto first = accounts->collectGift(id);
    ASSERT_TRUE(first.ok);
    EXPECT_EQ(first.gift, settings.giftAmount);
    EXPECT_EQ(first.nextMoneyGift, settings.giftIntervalSeconds);
    EXPECT_EQ(storage.accountById(id)->money, settings.startMoney + settings.giftAmount);

    // Leaves the grace plus one second to wait, which is one second too many. The next step takes
    // that second away and lands exactly on the limit, which counts as due.
    now += settings.giftIntervalSeconds - settings.countdownGraceSeconds - 1;
    auto early = accounts->collectGift(id);
    EXPECT_FALSE(early.ok);
    EXPECT_EQ(early.error, "T_GiftNotReady");
    EXPECT_EQ(storage.accountById(id)->money, settings.startMoney + settings.giftAmount);

    now += 1;  // within the grace the client's countdown may be ahead by
    EXPECT_TRUE(accounts->collectGift(id).ok);
    EXPECT_EQ(storage.accountById(id)->money, settings.startMoney + 2 * settings.giftAmount);
}

TEST_F(AccountsTest, TheFreeMiniGameIsFreeOnlyForItsTypeAndOnlyOnce) {
    auto g = login();
    int id = g.account.id;
    auto free = static_cast<MiniGame>(g.account.miniGameType);
    // Picks a different type within 1 to 3: 1 gives 2, 2 gives 3 and 3 wraps round to 1.
    auto other = static_cast<MiniGame>(g.account.miniGameType % 3 + 1);

    int before = storage.accountById(id)->money;
    auto paid = accounts->playMiniGame(id, other);
    ASSERT_TRUE(paid.ok);
    EXPECT_FALSE(paid.free);
    EXPECT_EQ(paid.price, settings.miniGamePrice);
    EXPECT_EQ(paid.money, before - settings.miniGamePrice + paid.outcome.reward);
    EXPECT_EQ(storage.accountById(id)->money, paid.money);
    // A paid game starts no cooldown and leaves the free one available, as the next call shows.
    EXPECT_EQ(paid.cooldown, 0);

    auto played = accounts->playMiniGame(id, free);
    ASSERT_TRUE(played.ok);
    EXPECT_TRUE(played.free);
    EXPECT_EQ(played.price, 0);
    EXPECT_EQ(played.cooldown, settings.miniGameCooldownSeconds);
    EXPECT_EQ(played.money, paid.money + played.outcome.reward);

    // Uses the type reported after the free game, so even the type now on offer has to be paid for
    // while the cooldown runs.
    auto again = accounts->playMiniGame(id, static_cast<MiniGame>(played.miniGameType));
    ASSERT_TRUE(again.ok);
    EXPECT_FALSE(again.free);
}

TEST_F(AccountsTest, APaidMiniGameNeedsThePrice) {
    auto g = login();
    auto acc = *storage.accountById(g.account.id);
    // One coin short of the price, written straight to storage so that the refusal is tested right
    // at its limit.
    acc.money = settings.miniGamePrice - 1;
    storage.updateAccount(acc);
    // It must not be the account's free type, which would cost nothing and so succeed without
    // money.
    auto other = static_cast<MiniGame>(acc.miniGameType % 3 + 1);
    auto out = accounts->playMiniGame(acc.id, other);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.error, "T_InsufficientFunds");
    EXPECT_EQ(storage.accountById(acc.id)->money, settings.miniGamePrice - 1);
}

TEST_F(AccountsTest, RewardsCrossingLevelsPayEachLevelOnceAndADebitBeyondTheCoinsIsRefused) {
    auto g = login();
    int id = g.account.id;
    // 0 -> 260 experience passes the thresholds 100 and 250: levels 2 and 3.
    auto r = accounts->applyRewards(id, 0, 260);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->band.level, 3);
    EXPECT_EQ(r->levelsGained, 2);
    // Each level reached pays its own number times the setting, so levels 2 and 3 together pay
    // five times the setting, not just the amount for the last one.
    EXPECT_EQ(r->levelUpReward, 2 * settings.levelUpRewardPerLevel + 3 * settings.levelUpRewardPerLevel);
    EXPECT_EQ(r->band.currLvlXp, 250);
    EXPECT_EQ(r->band.nextLvlXp, 450);
    EXPECT_EQ(r->money, settings.startMoney + r->levelUpReward);

    // 260 + 10 = 270 is still below 450, so the level stays at 3 and its reward is not paid a
    // second time.
    auto same = accounts->applyRewards(id, 0, 10);
    EXPECT_EQ(same->levelsGained, 0);
    EXPECT_EQ(same->levelUpReward, 0);

    // Cut to 0 it would give away the difference and whatever the same change pays.
    const int held = storage.accountById(id)->money;
    // One coin more than the account holds. The change is refused as a whole, so the 1000
    // experience is not added either and stays at 270.
    EXPECT_FALSE(accounts->applyRewards(id, -held - 1, 1000));
    EXPECT_EQ(storage.accountById(id)->money, held);
    EXPECT_EQ(storage.accountById(id)->experience, 270);
    // Taking exactly what is held is allowed and leaves 0, so the refusal starts one coin beyond
    // that.
    auto all = accounts->applyRewards(id, -held, 0);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->money, 0);
    // An id without an account gives an empty result instead of creating one.
    EXPECT_FALSE(accounts->applyRewards(id + 1000, 10, 10));
}

TEST(LevelsTest, BandsFollowTheThresholdsAndStopAtTheTop) {
    // Three thresholds make four levels. A value equal to a threshold already belongs to the
    // higher level: 99 is level 1 and 100 is level 2. At the top both ends of the band are 450,
    // however large the experience.
    Levels levels({100, 250, 450});
    struct Case {
        int xp, level, curr, next;
    } cases[] = {{0, 1, 0, 100},     {99, 1, 0, 100},    {100, 2, 100, 250},
                 {449, 3, 250, 450}, {450, 4, 450, 450}, {100000, 4, 450, 450}};
    for (const auto& c : cases) {
        auto b = levels.bandFor(c.xp);
        EXPECT_EQ(b.level, c.level) << c.xp;
        EXPECT_EQ(b.currLvlXp, c.curr) << c.xp;
        EXPECT_EQ(b.nextLvlXp, c.next) << c.xp;
    }
    // A table that steps down is cut there rather than making levels go backwards.
    EXPECT_EQ(Levels({100, 50, 300}).maxLevel(), 2);
}

TEST(VersionTest, ComparesDottedNumbers) {
    // Parts compare as numbers, so 2 is below 10; compared as text, "1.10.0" would sort first.
    EXPECT_TRUE(versionBelow("1.2.3", "1.10.0"));
    EXPECT_FALSE(versionBelow("1.10.0", "1.2.3"));
    // Missing parts count as 0, which makes these two equal, and the empty string equal to
    // "0.0.0".
    EXPECT_FALSE(versionBelow("1.0", "1.0.0"));
    EXPECT_FALSE(versionBelow("", "0.0.0"));
    // Text that is not a number counts as 0 too, so it is below 0.1.
    EXPECT_TRUE(versionBelow("garbage", "0.1"));
}

}  // namespace
