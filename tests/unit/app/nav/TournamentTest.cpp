// The tournament as the app keeps it: reloads when the phase's time is out, the window in each
// phase, the sign-up fee, and rewards paid and shown once however many wait for a reply.
#include "Fixtures.h"
#include "NavKit.h"
#include "components/BaseButton.h"
#include "components/TournamentRewardWin.h"
#include "components/TournamentWin.h"
#include "constants/C_CommType.h"
#include "events/AppEvent.h"
#include "events/ParticleEvent.h"
#include "events/TimeEvent.h"
#include "models/AppModel.h"
#include "models/Countdown.h"
#include "models/ShortPlayer.h"
#include "models/TournamentModel.h"
#include "net/ServerEvents.h"
#include "ui/Label.h"
#include "ui/List.h"

namespace navtest {
namespace {

// Feeds tournament replies to the client and checks the model, the windows, the player's money and
// the requests that reach the peer. Requests travel over the connection, but replies are raised
// directly on the client, so each test decides when an answer comes and how many requests are
// waiting for it. The builder wraps its fields in a "tournament" object with two ranked players.
// SetUp logs in with such a tournament, gives the player 1000 and empties the event log, so money
// and bus events start from known values. Request totals are not reset, so some tests take a
// reading first and compare with it.
net::ServerObject tournament(std::int32_t phase, std::int64_t phaseEnd, bool signedUp = false,
                             std::int32_t reward = 0, std::int32_t fee = 300, std::int32_t tier = 2) {
    net::ServerObject t;
    t.putInt("tier", tier).putInt("phase", phase).putLong("phaseEnd", phaseEnd).putBool("signedUp", signedUp);
    t.putInt("fee", fee).putInt("reward", reward).putInt("prizePool", 5000);
    net::ServerArray rows;
    rows.addObject(net::ServerObject().putUtfString("name", "Ada Lovelace").putInt("score", 9));
    rows.addObject(net::ServerObject().putUtfString("name", "Bob").putInt("score", 4));
    t.putArray("rankings", rows);
    return net::ServerObject().putObject("tournament", t);
}

// The first object of that name under `root`, depth first.
display::DisplayObject* named(const display::DisplayObject& root, const std::string& name) {
    // Anything that is not a sprite has no children to search and ends this branch. The root's own
    // name is not compared.
    const auto* sprite = dynamic_cast<const display::Sprite*>(&root);
    if (!sprite) return nullptr;
    for (const auto& child : sprite->children()) {
        if (child->name() == name) return child.get();
        // The child's whole subtree is searched before its next sibling. The pointer returned is
        // borrowed and lasts only as long as the tree holds the object.
        if (auto* found = named(*child, name)) return found;
    }
    return nullptr;
}

class Tournament : public NavTest {
protected:
    void SetUp() override {
        // Requests are counted at the peer, so nothing below makes sense without a connection.
        ASSERT_TRUE(app().connected());
        app().assetsLoaded();
        net::ServerObject login = apptest::fullLoginReply();
        // The builder returns the tournament already wrapped, so the inner object is taken out
        // before it goes under the login's own key. With 60 seconds left in the phase, no reload
        // is due yet.
        login.putObject("tournament", tournament(0, 60).getObject("tournament"));
        app().login(login);
        app().advance(1);
        // Set after the login, whose reply would otherwise replace it. The later sums, 700 and
        // 1050, start from this 1000.
        player().money = 1000;
        app().busEvents.clear();
    }
    ShortPlayer& player() { return *app().model->localPlayer; }
    TournamentModel& model() { return *app().container->get<TournamentModel>(); }
    std::size_t sent(const std::string& cmd) {
        // A request may still be on its way; the flush makes sure that everything sent before it
        // is counted.
        app().flush();
        return app().sent(net::MessageKind::ZoneRequest, cmd);
    }
    void tick() {
        // Plays the timer's part by hand: the countdown moves first, so listeners to the tick see
        // the new value. From 66, one call leaves 65.
        model().phaseCountdown->decrementBy(1);
        app().bus->dispatchEventWith(TimeEvent::TICK);
    }
    std::vector<TournamentRewardWin*> rewardWindows() {
        std::vector<TournamentRewardWin*> out;
        // A window that is closing may still be in the list, so it is left out. The pointers are
        // borrowed from the game's windows and should not be kept across a close.
        for (const auto& w : app().game->windows())
            if (auto* r = dynamic_cast<TournamentRewardWin*>(w.get()); r && !r->isClosing) out.push_back(r);
        return out;
    }
    static std::string text(const BaseWindow& w, const std::string& name) {
        auto* l = dynamic_cast<const ui::Label*>(named(w, name));
        return l ? l->text() : "<none>";
    }
};

TEST_F(Tournament, APhaseEndOfZeroReloadsEverySecondUntilTimeIsLeftAndANegativeOneNever) {
    // Taken as a baseline, since the connection and login may have sent requests of this kind
    // already.
    const std::size_t before = sent(C_CommType::LOAD_TOURNAMENT_INFO);
    model().update(tournament(1, 0));
    // No reply comes in between, and still each tick sends another request: one that is waiting
    // does not hold back the next.
    for (int i = 0; i < 3; ++i) app().bus->dispatchEventWith(TimeEvent::TICK);
    EXPECT_EQ(sent(C_CommType::LOAD_TOURNAMENT_INFO), before + 3);
    apptest::reply(*app().server, C_CommType::LOAD_TOURNAMENT_INFO, tournament(2, 30));
    EXPECT_EQ(model().phase, 2);
    // The reply left 30 seconds in the phase, so this tick must send nothing and the total stays
    // at three more.
    app().bus->dispatchEventWith(TimeEvent::TICK);
    EXPECT_EQ(sent(C_CommType::LOAD_TOURNAMENT_INFO), before + 3);

    model().update(tournament(1, -5));
    // Below zero is not the same as run out: only a countdown that counts as complete leads to a
    // reload.
    EXPECT_FALSE(model().phaseCountdown->isComplete());
    for (int i = 0; i < 3; ++i) tick();
    // Three decrements leave it at -5, so a negative countdown stands still and can't drift into
    // some other state.
    EXPECT_EQ(model().phaseCountdown->getSecondsRemaining(), -5);
    EXPECT_EQ(sent(C_CommType::LOAD_TOURNAMENT_INFO), before + 3);

    // Counted down to 0 by the timer, it asks again.
    model().update(tournament(1, 1));
    // The step from 1 to 0 completes the countdown, and the tick raised right after it sends the
    // fourth request.
    tick();
    EXPECT_EQ(sent(C_CommType::LOAD_TOURNAMENT_INFO), before + 4);
}

TEST_F(Tournament, TheWindowShowsEachPhase) {
    struct Case {
        std::int32_t phase;
        bool signedUp;
        const char* phaseText;
        bool signUpShown;
        const char* countdown;
    };
    const Case cases[] = {
        {0, false, "Tournament starts in:", true, "00:01:05"},
        {1, false, "Tournament ends in:", true, "00:01:05"},
        {1, true, "Tournament ends in:", false, "00:01:05"},
        {2, false, "Tournament results", false, "00:01:05"},  // the time to the next tournament
        {7, false, "", false, " "},  // a phase the app does not know: no text, no time, no sign-up
        {-1, false, "", false, " "},
    };
    // Opens the window once; the cases below change what it shows by updating the model under it.
    app().bus->dispatchEventWith(AppEvent::LOAD_TOURNAMENT);
    app().advance(1);
    auto* win = dynamic_cast<TournamentWin*>(app().window("tournamentWin"));
    ASSERT_TRUE(win);
    EXPECT_EQ(text(*win, "countdownText"), "") << "empty until the first tick";
    for (const Case& c : cases) {
        // A reply is applied only when somebody waits for one, so each case asks first.
        model().reload();
        // The tick below takes one second off: 66 becomes 65, shown as 00:01:05.
        apptest::reply(*app().server, C_CommType::LOAD_TOURNAMENT_INFO, tournament(c.phase, 66, c.signedUp));
        tick();
        EXPECT_EQ(text(*win, "phaseText"), c.phaseText) << c.phase;
        EXPECT_EQ(text(*win, "countdownText"), c.countdown) << c.phase;
        const auto* signUp = named(*win, "signUpBut");
        // A button that was never built and one that is hidden both count as not shown.
        EXPECT_EQ(signUp != nullptr && signUp->visible(), c.signUpShown) << c.phase;
        EXPECT_NE(named(*win, "rulesBut"), nullptr);
        EXPECT_NE(named(*win, "playBut"), nullptr);
        EXPECT_EQ(text(*win, "prizePool"), "5000");
        // Still two rows after every reply: the standings are replaced, not appended.
        EXPECT_EQ(win->rankList()->dataProvider()->length(), 2);
    }
    // Without standings the list empties.
    net::ServerObject none = tournament(2, 10);
    net::ServerObject t = none.getObject("tournament");
    net::ServerObject bare;
    // The number fields are copied one by one so that "rankings" is absent from the reply
    // altogether, not merely empty.
    for (const char* k : {"tier", "phase", "fee", "reward", "prizePool"}) bare.putInt(k, t.getInt(k));
    bare.putLong("phaseEnd", 10).putBool("signedUp", false);
    // Again a request first, or the reply without standings would be ignored and the old rows
    // would stay.
    model().reload();
    apptest::reply(*app().server, C_CommType::LOAD_TOURNAMENT_INFO,
                   net::ServerObject().putObject("tournament", bare));
    EXPECT_TRUE(model().rankings.empty());
    EXPECT_EQ(win->rankList()->dataProvider()->length(), 0);
}

TEST_F(Tournament, SignUpSubtractsTheFeeOnlyWhenTheReplyMakesThePlayerAnEntrant) {
    struct Case {
        bool replySignedUp;
        std::int32_t moneyAfter;
    };
    // Not signed up yet: refused (the reply says not signed up), then made an entrant, then a
    // second reply that finds the player signed up already.
    const Case cases[] = {{false, 1000}, {true, 700}, {true, 700}};
    for (const Case& c : cases) {
        app().bus->dispatchEventWith(AppEvent::SIGN_UP_TOURNAMENT_REQ);
        apptest::reply(*app().server, C_CommType::SIGN_UP_TOURNAMENT, tournament(0, 50, c.replySignedUp));
        EXPECT_EQ(player().money, c.moneyAfter) << c.replySignedUp;
        EXPECT_EQ(model().signedUp, c.replySignedUp);
    }
    EXPECT_EQ(sent(C_CommType::SIGN_UP_TOURNAMENT), 3u);
    // One update for each of the three replies, the refused one included. The log was emptied in
    // SetUp, so earlier updates don't count.
    EXPECT_EQ(std::count(app().busEvents.begin(), app().busEvents.end(), AppEvent::USER_UPDATED), 3);
    EXPECT_EQ(app().analytics->events.back().first, "tournament");
    EXPECT_EQ(app().analytics->events.back().second.at("action"), "signUp");
    // A reply nobody asked for is not applied.
    apptest::reply(*app().server, C_CommType::SIGN_UP_TOURNAMENT, tournament(0, 50, false));
    // The unasked reply said false, so a flag that is still true shows it was ignored.
    EXPECT_TRUE(model().signedUp);
}

TEST_F(Tournament, AReplyTwoWaitersTakeIsAppliedOnceAndItsRewardPaidAndShownOnce) {
    app().bus->dispatchEventWith(AppEvent::LOAD_TOURNAMENT);  // the model's reload
    app().advance(1);
    ASSERT_TRUE(app().window("tournamentWin"));
    // Starting a game also asks for the tournament first, so two parties now wait for the same
    // kind of reply.
    app().bus->dispatchEventWith(AppEvent::START_GAME_REQ, false, int{1});  // the start-game check
    // Read before the reply, because the start request goes out only once the tournament is known.
    const std::size_t starts = sent(C_CommType::START_GAME_REQ);
    apptest::reply(*app().server, C_CommType::LOAD_TOURNAMENT_INFO, tournament(1, 40, false, 50));
    app().advance(1);
    // 1000 + 50 paid once; applying the reply for each waiter would give 1100.
    EXPECT_EQ(player().money, 1050);
    EXPECT_EQ(rewardWindows().size(), 1u);
    // The check above lets the test go on after a failure; this one stops it before the first
    // window is indexed.
    ASSERT_EQ(rewardWindows().size(), 1u);
    EXPECT_EQ(rewardWindows()[0]->money(), 50);
    // The reply's tournament is for tier 2, so the game on tier 1 starts as asked.
    EXPECT_EQ(sent(C_CommType::START_GAME_REQ), starts + 1) << "tier 1 is not the tournament's";
    // A later reply that nobody waits for changes nothing.
    apptest::reply(*app().server, C_CommType::LOAD_TOURNAMENT_INFO, tournament(1, 40, false, 50));
    EXPECT_EQ(player().money, 1050);

    // Claim: the server is told, coins fly to the counter and the player record is news.
    int flights = 0;
    // Listens before the click so that the coin flight it sets off is counted.
    app().bus->on(ParticleEvent::ANIMATE, [&](di::Event&) { ++flights; });
    auto* claim = dynamic_cast<BaseButton*>(named(*rewardWindows()[0], "claimBut"));
    ASSERT_TRUE(claim);
    // Raises the event of a tap on the button, with no touch simulated.
    claim->dispatchEventWith(display::Event::TRIGGERED);
    app().advance(1);
    EXPECT_EQ(sent(C_CommType::CLAIM_TOURNAMENT_REWARD), 1u);
    EXPECT_EQ(flights, 1);
    EXPECT_TRUE(rewardWindows().empty());
    EXPECT_EQ(app().analytics->events.back().second.at("action"), "getReward");
    // The reward was added when the reply arrived, so claiming tells the server but must not pay a
    // second time.
    EXPECT_EQ(player().money, 1050);
}

TEST_F(Tournament, TheRunningTournamentsTierOpensItsWindowInsteadOfAGame) {
    // Tier 2 is the builder's default tier, so the request is for the very tier whose tournament
    // runs in phase 1.
    app().bus->dispatchEventWith(AppEvent::START_GAME_REQ, false, int{2});
    const std::size_t starts = sent(C_CommType::START_GAME_REQ);
    apptest::reply(*app().server, C_CommType::LOAD_TOURNAMENT_INFO, tournament(1, 40));
    app().advance(1);
    // No start request has gone out: the player is taken to the tournament window instead.
    EXPECT_EQ(sent(C_CommType::START_GAME_REQ), starts);
    ASSERT_TRUE(app().window("tournamentWin"));
}

TEST_F(Tournament, ALoginsTournamentRewardIsShownInTheLobbyOnce) {
    net::ServerObject login = apptest::fullLoginReply();
    // A second login on top of the one in SetUp. It brings its own money, so the sum is 2000 + 70
    // = 2070, and the 1000 from before plays no part.
    login.putInt("tournamentReward", 70).putInt("money", 2000);
    app().login(login);
    app().advance(1);
    ASSERT_EQ(rewardWindows().size(), 1u);
    EXPECT_EQ(rewardWindows()[0]->money(), 70);
    EXPECT_EQ(player().money, 2070);
    // The amount is cleared once paid, so a later look at the player finds nothing left to pay.
    EXPECT_EQ(player().tournamentReward, 0);
    // News of the player gives the app another occasion to look for a reward; neither the window
    // nor the payment may be repeated.
    app().bus->dispatchEventWith(AppEvent::USER_UPDATED);
    app().advance(1);
    EXPECT_EQ(rewardWindows().size(), 1u);
    EXPECT_EQ(player().money, 2070);
}

}  // namespace
}  // namespace navtest
