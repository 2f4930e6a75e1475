// Challenges: an incoming one shown at once in the lobby or deferred for at most 30 s, its
// answers, and the outgoing ones that King sends as Facebook requests.
#include <gtest/gtest.h>

#include "FriendsKit.h"
#include "tween/Manager.h"

namespace apptest {
namespace {

// Puts a hand-driven clock in place of the current tween manager, so the 30 s limit passes through
// clock.advance() and not in real time. The player is number 10, and Player20 is the one friend in
// the table.
class Challenges : public ChallengeApp {
protected:
    void SetUp() override {
        ChallengeApp::SetUp();
        // Swapped in before the login and before any challenge, so that their timers start on this
        // clock.
        previous = tween::Manager::setCurrent(&clock);
        login(10, false);
        plainFriends->setFriends(withFriends({friendData("Player20", "", 1, 20)}));
    }
    void TearDown() override {
        // The clock is a member and dies with the fixture, so the former manager has to be current
        // again by then.
        tween::Manager::setCurrent(previous);
        ChallengeApp::TearDown();
    }
    // Plays the server's part. "send" is a new challenge, while "accept" and "decline" are a
    // friend's answers to one of ours. The room pass plays no part in showing a challenge; it is
    // there to prove that the answer returns the whole object.
    void challenge(const std::string& challenger, std::int32_t tier, const char* action = "send") {
        net::ServerObject o;
        o.putUtfString("action", action);
        o.putInt("tier", tier);
        o.putUtfString("challengedFriend", "Player10");
        o.putUtfString("challenger", challenger);
        o.putUtfString("roomPass", "kept as sent");
        reply(*app->server, "START_CHALLENGE_GAME", o);
    }
    // The place is set before the event, because the model decides on the event whether a waiting
    // challenge may be shown.
    void arriveAt(bool lobby) {
        challenges->lobby = lobby;
        dispatch(AppEvent::NAVIGATION_COMPLETE);
    }
    // Counts zone requests of every command, so it fits only tests that send nothing but answers.
    std::size_t answersSent() { return peer.count(net::MessageKind::ZoneRequest); }

    tween::Manager clock;
    tween::Manager* previous = nullptr;
};

TEST_F(Challenges, InTheLobbyTheChallengeOpensAtOnceAndConfirmAnswersWithTheKeptObject) {
    challenge("Player20", 2);
    ASSERT_EQ(challenges->shown.size(), 1u);
    EXPECT_TRUE(challenges->shown[0].incoming);
    EXPECT_EQ(challenges->shown[0].tier, 2);
    EXPECT_EQ(challenges->shown[0].friendRecord, plainFriends->getFriendById("Player20"));
    reply(*app->server, "GET_GIFT_REQ");  // another reply in between changes nothing

    dispatch(AppEvent::FRIEND_CHALLENGE_ACCEPTED);
    ASSERT_TRUE(waitFor(net::MessageKind::ZoneRequest, "START_CHALLENGE_GAME"));
    // The answer is the received object with only its action changed from "send" to "accept".
    const auto* sent = peer.last(net::MessageKind::ZoneRequest, "START_CHALLENGE_GAME");
    EXPECT_EQ(sent->params.getUtfString("action"), "accept");
    EXPECT_EQ(sent->params.getInt("tier"), 2);
    EXPECT_EQ(sent->params.getUtfString("challenger"), "Player20");
    EXPECT_EQ(sent->params.getUtfString("roomPass"), "kept as sent");
    EXPECT_FALSE(challenges->challenger());
    dispatch(AppEvent::FRIEND_CHALLENGE_DECLINED);  // answered already: nothing listens
    pumpUntil([] { return true; });
    EXPECT_EQ(peer.count(net::MessageKind::ZoneRequest), 1u);
}

TEST_F(Challenges, AStrangersChallengeShowsAnEmptyTileAndCancelStillAnswers) {
    challenge("Player99", 0);
    ASSERT_EQ(challenges->shown.size(), 1u);
    // Player99 is not in the friend table, so the record is null; whatever shows the challenge has
    // to cope with that.
    EXPECT_FALSE(challenges->shown[0].friendRecord);
    dispatch(AppEvent::FRIEND_CHALLENGE_DECLINED);
    ASSERT_TRUE(waitFor(net::MessageKind::ZoneRequest, "START_CHALLENGE_GAME"));
    EXPECT_EQ(peer.last(net::MessageKind::ZoneRequest, "START_CHALLENGE_GAME")->params.getUtfString("action"),
              "decline");
}

TEST_F(Challenges, ChallengesThatCannotBeShownAreIgnored) {
    // The login named three tiers.
    for (std::int32_t tier : {-1, 3, 400}) challenge("Player20", tier);
    // The tier is valid here, so it is the missing action that gets this one dropped. With three
    // tiers the valid range is 0 to 2, which makes 3 the first value outside it.
    net::ServerObject noAction;
    noAction.putInt("tier", 1);
    reply(*app->server, "START_CHALLENGE_GAME", noAction);
    EXPECT_TRUE(challenges->shown.empty());
    EXPECT_FALSE(challenges->pending());
}

TEST_F(Challenges, AChallengeDuringAMatchIsShownBackInTheLobbyWithinThirtySecondsOnly) {
    struct Case {
        double away;
        bool shown;
    };
    // One second on either side of the limit. Both cases use the same model, so the first must
    // leave nothing behind for the second.
    for (const Case& c : {Case{29, true}, Case{31, false}}) {
        challenges->shown.clear();
        arriveAt(false);
        challenge("Player20", 2);
        EXPECT_TRUE(challenges->pending());
        EXPECT_TRUE(challenges->shown.empty());
        clock.advance(c.away);
        arriveAt(true);
        EXPECT_EQ(challenges->shown.size(), c.shown ? 1u : 0u) << c.away;
        // Nothing is pending either way: at 29 s the challenge has been shown, at 31 s it has been
        // dropped.
        EXPECT_FALSE(challenges->pending());
        if (c.shown) dispatch(AppEvent::FRIEND_CHALLENGE_DECLINED);
    }
    ASSERT_TRUE(waitFor(net::MessageKind::ZoneRequest, "START_CHALLENGE_GAME"));
    pumpUntil([] { return true; });
    EXPECT_EQ(answersSent(), 1u);  // the dropped one is never answered
}

// The first deferral would run out at 30 s. If showing its challenge did not stop that timer, it
// would remove the second challenge, which arrived at 25 s and may wait until 55 s.
TEST_F(Challenges, TheTimerOfAShownChallengeDoesNotDropALaterOne) {
    arriveAt(false);
    challenge("Player20", 1);
    clock.advance(5);
    arriveAt(true);  // shown at 5 s
    ASSERT_EQ(challenges->shown.size(), 1u);
    dispatch(AppEvent::FRIEND_CHALLENGE_DECLINED);

    arriveAt(false);
    clock.advance(20);
    challenge("Player20", 2);  // deferred at 25 s
    clock.advance(10);         // 35 s: past the first deferral's 30 s, 10 s into this one
    EXPECT_TRUE(challenges->pending());
    arriveAt(true);
    ASSERT_EQ(challenges->shown.size(), 2u);
    EXPECT_EQ(challenges->shown[1].tier, 2);
}

// There is room for one waiting challenge. The newer one overwrites it, and the older is neither
// shown later nor queued.
TEST_F(Challenges, ANewerChallengeWhilePendingReplacesTheKeptOne) {
    arriveAt(false);
    challenge("Player20", 1);
    challenge("Player20", 2);
    arriveAt(true);
    ASSERT_EQ(challenges->shown.size(), 1u);
    EXPECT_EQ(challenges->shown[0].tier, 2);
}

TEST_F(Challenges, InKingEveryFriendIsChallengedByFacebookAndADeclineAlertsAnywhere) {
    auto online = plainFriends->getFriendById("Player20");
    // The test shares this record with the model, so changing its buddy state here changes what
    // the model sees.
    online->buddy = net::ServerBuddy{"Player20", true, {}};
    dispatch(AppEvent::FRIEND_CHALLENGE, online);
    EXPECT_EQ(challenges->facebookRequests, 0);  // online in King: nothing at all
    EXPECT_TRUE(challenges->shown.empty());
    // An online friend stays remembered as challenged, whereas the Facebook request for an offline
    // one clears the field again.
    EXPECT_EQ(challenges->challengedFriend(), online);
    online->buddy->isOnline = false;
    dispatch(AppEvent::FRIEND_CHALLENGE, online);
    EXPECT_EQ(challenges->facebookRequests, 1);
    EXPECT_FALSE(challenges->challengedFriend());

    // Away from the lobby a new challenge would have to wait, but a decline alerts at once. An
    // accept neither alerts nor shows anything here.
    arriveAt(false);
    challenge("Player20", 1, "decline");
    EXPECT_EQ(challenges->declinedAlerts, 1);
    challenge("Player20", 1, "accept");
    EXPECT_EQ(challenges->declinedAlerts, 1);
    EXPECT_TRUE(challenges->shown.empty());
}

}  // namespace
}  // namespace apptest
