/*
 * Drives a Zone through tournament cycles with an in-memory Storage, a transport that only
 * records, and a clock the tests set by hand. Requests go in through zone->onMessage and match
 * outcomes through zone->matchFinished. What happened is then read back from the recorded replies
 * and from the stored accounts and entries. Each cycle lasts 30 seconds, so moving `now` is what
 * takes a test from sign-up through play to the results.
 */
#include <gtest/gtest.h>

#include "net/Types.h"
#include "server/Tournament.h"
#include "server/Zone.h"

namespace {

using namespace server;

// Keeps messages in delivery order for the whole test and nothing clears them, so counts taken
// from it are totals since the start.
struct Outbox : Transport {
    std::vector<std::pair<SessionId, net::Message>> sent;
    void deliver(SessionId s, const net::Message& m) override { sent.emplace_back(s, m); }
    void close(SessionId, const std::string&) override {}
    // Matches on session, Response kind and command together, oldest first: size() tells how often
    // a command was answered, and back() is the newest answer.
    std::vector<net::Message> replies(SessionId s, const std::string& command) const {
        std::vector<net::Message> out;
        for (const auto& [id, m] : sent)
            if (id == s && m.kind == net::MessageKind::Response && m.command == command) out.push_back(m);
        return out;
    }
};

// A tournament of 10-second phases starting now, on tier 2, fee 500 and a base pool of 1000.
class TournamentZoneTest : public ::testing::Test {
protected:
    // The tests place themselves by offset from this instant: 1 and 5 are upcoming, 11 to 15
    // running, 21 and 25 results, and 31 is already in the next cycle.
    static constexpr std::int64_t kStart = 1'700'000'000;
    static constexpr int kTier = 2;

    // The zone receives a clock that reads `now` through `this`, so assigning to `now` changes the
    // time the zone sees at its next call. The zone is declared last and therefore destroyed
    // first, while the storage, random source and transport it was given still exist.
    TournamentZoneTest() : settings(shortTournament()), storage(":memory:"), random(5) {
        zone = std::make_unique<Zone>(
            settings, storage, [this] { return now; }, random, transport);
    }
    static Settings shortTournament() {
        Settings s = Settings::defaults();
        s.tournament.tier = kTier;
        s.tournament.fee = 500;
        s.tournament.prizePool = 1000;
        s.tournament.cycleStart = kStart;
        s.tournament.upcomingSeconds = 10;
        s.tournament.runningSeconds = 10;
        s.tournament.resultsSeconds = 10;
        // By place, first to third. With a pool of 3000 the shares are 1500, 900 and 600, and
        // later places get nothing.
        s.tournament.payoutPercents = {50, 30, 20};
        return s;
    }

    // Logs session s in as a new account; returns the login reply's data.
    net::ServerObject login(SessionId s, const std::string& device = "") {
        // Without a device id the login makes a new account; passing the id from an earlier reply
        // logs in to that same account again.
        zone->onConnect(s);
        net::Message m;
        m.kind = net::MessageKind::Login;
        m.command = "King";
        net::ServerObject p;
        if (!device.empty()) p.putUtfString("deviceId", device);
        m.params.putObject("params", p);
        zone->onMessage(s, m);
        // Searches from the newest message backwards, because the transport still holds the
        // replies to earlier logins. If no LoginOk is found the result is an empty object.
        for (auto it = transport.sent.rbegin(); it != transport.sent.rend(); ++it)
            if (it->first == s && it->second.kind == net::MessageKind::LoginOk)
                return it->second.params.getObject("data");
        return {};
    }
    void request(SessionId s, const std::string& command) {
        net::Message m;
        m.kind = net::MessageKind::ZoneRequest;
        m.command = command;
        zone->onMessage(s, m);
    }
    // This is a real request, not a passive look: during the results phase it also credits a
    // reward still due and reports it. Read any balance to compare against before calling it.
    net::ServerObject info(SessionId s) {
        request(s, "LOAD_TOURNAMENT_INFO");
        return transport.replies(s, "LOAD_TOURNAMENT_INFO").back().params.getObject("tournament");
    }
    // Gathers every refusal the session has had so far, so comparing with a one-element list also
    // proves that nothing else was refused.
    std::vector<std::string> refusals(SessionId s) const {
        std::vector<std::string> out;
        for (const net::Message& m : transport.replies(s, "ERROR"))
            out.push_back(m.params.getUtfString("error"));
        return out;
    }
    // Reads the stored balance, not what a client was told. The account must exist, since the
    // result is dereferenced unchecked.
    int money(int accountId) { return storage.accountById(accountId)->money; }

    Settings settings;
    Storage storage;
    Random random;
    Outbox transport;
    std::int64_t now = kStart + 1;  // upcoming
    std::unique_ptr<Zone> zone;
};

// Covers the ways a sign-up can end: accepted, refused as a repeat, refused for lack of money and
// refused in the results phase. After each refusal the balance is checked, because a refused
// sign-up must not take the fee.
TEST_F(TournamentZoneTest, SignUpPaysTheFeeOnceAndIsRefusedTwiceShortOrClosed) {
    const int a = login(1).getInt("userId");
    request(1, "SIGN_UP_TOURNAMENT");
    ASSERT_EQ(transport.replies(1, "SIGN_UP_TOURNAMENT").size(), 1u);
    const net::ServerObject t = transport.replies(1, "SIGN_UP_TOURNAMENT")[0].params.getObject("tournament");
    EXPECT_TRUE(t.getBool("signedUp"));
    // The base pool of 1000 plus one fee of 500.
    EXPECT_EQ(t.getInt("prizePool"), 1500);
    EXPECT_EQ(money(a), settings.startMoney - 500);

    now = kStart + 12;  // running: sign-up is still open, but not twice
    request(1, "SIGN_UP_TOURNAMENT");
    EXPECT_EQ(transport.replies(1, "SIGN_UP_TOURNAMENT").size(), 1u);
    EXPECT_EQ(refusals(1), std::vector<std::string>{"T_AlreadySignedUp"});
    EXPECT_EQ(money(a), settings.startMoney - 500);

    const int poor = login(2).getInt("userId");
    Account p = *storage.accountById(poor);
    // One less than the fee of 500, the highest balance that must still be refused.
    p.money = 499;
    storage.updateAccount(p);
    request(2, "SIGN_UP_TOURNAMENT");
    EXPECT_EQ(refusals(2), std::vector<std::string>{errors::kInsufficientFunds});
    EXPECT_EQ(money(poor), 499);
    EXPECT_FALSE(info(2).getBool("signedUp"));

    // Logged in before the clock moves on, so that the sign-up is the first thing this session
    // does in the results phase.
    const int late = login(3).getInt("userId");
    now = kStart + 25;  // results
    request(3, "SIGN_UP_TOURNAMENT");
    EXPECT_EQ(refusals(3), std::vector<std::string>{"T_TournamentClosed"});
    EXPECT_EQ(money(late), settings.startMoney);
    // A refusal is sent as ERROR alone, without a reply under the request's own command.
    EXPECT_TRUE(transport.replies(3, "SIGN_UP_TOURNAMENT").empty());

    // The next cycle is a new tournament: the same player may sign up again.
    now = kStart + 31;
    // The count goes from one to two: the repeat refused earlier added no reply of this kind.
    request(1, "SIGN_UP_TOURNAMENT");
    EXPECT_EQ(transport.replies(1, "SIGN_UP_TOURNAMENT").size(), 2u);
}

TEST_F(TournamentZoneTest, OnlyEntrantsMatchesAtItsTierWhileItRunsScore) {
    const int entrant = login(1).getInt("userId");
    const int outsider = login(2).getInt("userId");
    request(1, "SIGN_UP_TOURNAMENT");
    struct Case {
        const char* what;
        std::int64_t at;
        int account, tier;
        bool won;
        int wantScore;  // the entrant's score after the match
    };
    // The rows run in order against one stored entry, so wantScore is a running total. A win adds
    // 3 and a loss adds 1, giving 0, 3, 4, and then 4 for each row that must not count.
    const Case cases[] = {
        {"before it runs", kStart + 5, entrant, kTier, true, 0},
        {"a win while running", kStart + 11, entrant, kTier, true, 3},
        {"a loss while running", kStart + 12, entrant, kTier, false, 4},
        {"another tier", kStart + 13, entrant, kTier + 1, true, 4},
        {"someone not signed up", kStart + 14, outsider, kTier, true, 4},
        {"after it ran", kStart + 21, entrant, kTier, true, 4},
    };
    for (const Case& c : cases) {
        now = c.at;
        zone->matchFinished(c.account, c.tier, c.won);
        EXPECT_EQ(storage.tournamentEntry(0, entrant)->score, c.wantScore) << c.what;
    }
    EXPECT_FALSE(storage.tournamentEntry(0, outsider));
    // Every win counts for the victories ranking, tournament or not.
    EXPECT_EQ(storage.rankOf(RankBy::Victories, entrant)->victories, 4);
    // The entrant won at offsets 5, 11, 13 and 21, which makes four; the loss at 12 does not
    // count. The outsider won once, at 14.
    EXPECT_EQ(storage.rankOf(RankBy::Victories, outsider)->victories, 1);
    // The clock stands at offset 21, in the results phase, and the asker did not sign up, yet
    // still sees the ranking with its single entrant.
    const net::ServerObject t = info(2);
    ASSERT_EQ(t.getArray("rankings").size(), 1u);
    EXPECT_EQ(t.getArray("rankings").getObject(0).getInt("score"), 4);
}

// Follows four entrants into the results. A reward can be reported by an info request or by a
// login, and whichever comes first pays it; later requests and logins must show 0 and leave the
// balance alone.
TEST_F(TournamentZoneTest, ResultsPayByPlaceAndEachRewardIsReportedOnce) {
    std::vector<int> ids;
    std::vector<std::string> devices;
    for (SessionId s = 1; s <= 4; ++s) {
        net::ServerObject d = login(s);
        ids.push_back(d.getInt("userId"));
        // Kept so that a later login can return to the same account from a new session.
        devices.push_back(d.getUtfString("deviceId"));
        request(s, "SIGN_UP_TOURNAMENT");
    }
    now = kStart + 15;
    // Scores 3, 6, 1 and 0: places 2, 1, 3 and none.
    zone->matchFinished(ids[0], kTier, true);
    zone->matchFinished(ids[1], kTier, true);
    zone->matchFinished(ids[1], kTier, true);
    zone->matchFinished(ids[2], kTier, false);
    EXPECT_EQ(info(1).getInt("reward"), 0);  // nothing before the results

    now = kStart + 21;
    // Four fees on top of the base make 3000, so the places are worth 1500, 900 and 600.
    const int pool = 1000 + 4 * 500;
    // Must be read before info(1), which credits the reward.
    const int before0 = money(ids[0]);
    net::ServerObject t = info(1);
    EXPECT_EQ(t.getInt("phase"), 2);
    EXPECT_EQ(t.getInt("prizePool"), pool);
    EXPECT_EQ(t.getInt("reward"), pool * 30 / 100);
    EXPECT_EQ(money(ids[0]), before0 + pool * 30 / 100);  // credited as it is reported
    EXPECT_EQ(info(1).getInt("reward"), 0);               // and reported once
    EXPECT_EQ(money(ids[0]), before0 + pool * 30 / 100);
    // The claim is still answered although the reward was already paid by the info request.
    request(1, "CLAIM_TOURNAMENT_REWARD");
    EXPECT_EQ(transport.replies(1, "CLAIM_TOURNAMENT_REWARD").size(), 1u);
    EXPECT_EQ(money(ids[0]), before0 + pool * 30 / 100);  // the claim pays nothing more

    // The winner learns it at the next login: in `tournamentReward`, never also in `reward`.
    zone->onDisconnect(2);
    // The results phase has begun, but the winner's share is not yet in the balance: it is
    // credited by the login below.
    const int before1 = money(ids[1]);
    // Session 12 is new, but the device id leads it to the second player's account.
    net::ServerObject again = login(12, devices[1]);
    EXPECT_EQ(again.getInt("tournamentReward"), pool * 50 / 100);
    EXPECT_EQ(again.getObject("tournament").getInt("reward"), 0);
    EXPECT_EQ(again.getInt("money"), before1);  // the app adds the reward itself
    EXPECT_EQ(money(ids[1]), before1 + pool * 50 / 100);
    EXPECT_EQ(info(12).getInt("reward"), 0);
    EXPECT_EQ(login(13, devices[1]).getInt("tournamentReward"), 0);

    EXPECT_EQ(info(3).getInt("reward"), pool * 20 / 100);
    const int before3 = money(ids[3]);
    EXPECT_EQ(info(4).getInt("reward"), 0);  // fourth place: no share
    EXPECT_EQ(money(ids[3]), before3);

    // A later cycle does not decide this one again.
    now = kStart + 31 + 30;
    // Offset 61 is one second into the third cycle. The third-place share was already reported, so
    // nothing is due.
    EXPECT_EQ(info(3).getInt("reward"), 0);
}

TEST_F(TournamentZoneTest, ResultsWithNobodySignedUpPayNothing) {
    const int a = login(1).getInt("userId");
    now = kStart + 25;
    net::ServerObject t = info(1);
    EXPECT_EQ(t.getInt("phase"), 2);
    EXPECT_FALSE(t.getBool("signedUp"));
    EXPECT_EQ(t.getInt("reward"), 0);
    // With no fees paid the pool stays at its base of 1000, and none of it is handed out.
    EXPECT_EQ(t.getInt("prizePool"), 1000);
    EXPECT_EQ(t.getArray("rankings").size(), 0u);
    EXPECT_EQ(money(a), settings.startMoney);
}

}  // namespace
