/*
 * Plays whole King matches on a simulated clock and checks what KingMatch reports while they run.
 * A test starts a match, then jumps the clock from one due time to the next, so hours of play cost
 * no real waiting. A listener set before the start collects the changes, and later assertions read
 * that log beside the state of the match itself. Some tests leave the seats to bots, while others
 * make seats human to try illegal moves or let a turn run out.
 */
#include <gtest/gtest.h>

#include <map>

#include "TestCards.h"
#include "server/king/KingMatch.h"

namespace server::king {
namespace {

// Everything a move could change, to prove that a refused move changed nothing.
struct Digest {
    Phase phase;
    int active;
    std::uint64_t turn;
    // Compared exactly, which works because no time is advanced between the two snapshots being
    // compared.
    std::optional<double> due;
    std::array<Hand, kSeats> hands;
    std::vector<TrickCard> trick;
    std::array<int, kSeats> trumpLeft, negativeLeft;
    // The defaulted comparison takes in a new member by itself, but digest() has to fill that
    // member too, or it will compare equal whatever happens.
    bool operator==(const Digest&) const = default;
};

Digest digest(const KingMatch& m) {
    // Filled by position, so this list must follow the order of the members. The empty braces
    // stand for the three per-seat arrays that the loop fills.
    Digest d{m.phase(), m.activeSeat(), m.turnId(), m.nextDue(), {}, m.trick(), {}, {}};
    for (int s = 0; s < kSeats; ++s) {
        d.hands[s] = m.hand(s);
        d.trumpLeft[s] = m.trumpGamesRemaining(s);
        d.negativeLeft[s] = m.negativeGamesRemaining(s);
    }
    return d;
}

// Runs the clock to the next step.
void step(KingMatch& m) {
    // Guards the dereference below. A failed ASSERT returns from this helper alone, so loops that
    // call it carry their own limit.
    ASSERT_TRUE(m.nextDue().has_value());
    // The extra microsecond carries the clock past the due time even if the subtraction rounds
    // down. Time checks elsewhere must tolerate it.
    m.advance(*m.nextDue() - m.now() + 1e-6);
}

// Logs each change with the clock reading at that moment, so changes[i] and times[i] belong
// together. The listener refers to both the recorder and the match without owning them, so neither
// may be gone while the match still reports changes.
struct Recorder {
    std::vector<Change> changes;
    std::vector<double> times;
    std::vector<std::pair<int, Contract>> declared;  // (seat, contract)
    void attach(KingMatch& m) {
        m.setListener([this, &m](const Change& c) {
            changes.push_back(c);
            times.push_back(m.now());
            // The contract is read from the match, not from the change, so this relies on the
            // match having stored it before it calls the listener.
            if (c.kind == Change::Kind::ContractSelected) declared.emplace_back(c.seat, m.contract());
        });
    }
};

void runToMatchEnd(KingMatch& m) {
    // The limit turns a match that stops progressing into a failed assertion instead of an endless
    // loop.
    for (int guard = 0; guard < 20000 && m.phase() != Phase::MatchComplete; ++guard) step(m);
    ASSERT_EQ(m.phase(), Phase::MatchComplete);
}

class MatchOfBots : public ::testing::TestWithParam<std::uint64_t> {};

// Each seat declares 2 trump and 3 negative games, which makes 5 x 4 = 20 games. Seen by contract,
// the same 20 are 8 trump games plus 2 of each of the 6 negative ones.
TEST_P(MatchOfBots, DeclaresEveryContractAsOften_AndSumsToZero) {
    KingMatch m(GetParam());
    Recorder rec;
    rec.attach(m);
    m.start();
    runToMatchEnd(m);

    ASSERT_EQ(rec.declared.size(), static_cast<std::size_t>(kGamesPerMatch));
    std::map<Contract, int> perContract;
    std::array<int, kSeats> trumpBy{}, negativeBy{};
    for (std::size_t g = 0; g < rec.declared.size(); ++g) {
        const auto [seat, contract] = rec.declared[g];
        ++perContract[contract];
        // The conditional yields one of the two arrays itself, not a copy, so the increment lands
        // in the chosen tally.
        ++(contract == Contract::Trump ? trumpBy : negativeBy)[seat];
        // The declaration rotates one seat per game.
        EXPECT_EQ(seat, (rec.declared[0].first + static_cast<int>(g)) % kSeats);
    }
    EXPECT_EQ(perContract[Contract::Trump], 8);
    for (Contract c : kNegativeContracts) EXPECT_EQ(perContract[c], 2) << static_cast<int>(c);
    for (int s = 0; s < kSeats; ++s) {
        EXPECT_EQ(trumpBy[s], 2);
        EXPECT_EQ(negativeBy[s], 3);
    }
    int sum = 0;
    for (int s = 0; s < kSeats; ++s) sum += m.totalScore(s);
    EXPECT_EQ(sum, 0);
    // Zero is a sound start: totals that sum to zero cannot all be negative.
    int best = 0;
    for (int s = 0; s < kSeats; ++s) best = std::max(best, m.totalScore(s));
    // Scores are compared rather than seats, so a tie for first place passes whichever of the tied
    // seats is named.
    EXPECT_EQ(m.totalScore(m.winner()), best);
    EXPECT_EQ(m.rejectedServerMoves(), 0);
}

// Checks each neighbouring pair in the log. The last game is reported as MatchComplete in place of
// GameComplete, since a GameComplete must be followed by Collected.
TEST_P(MatchOfBots, TricksShowTwice_GamesEndCollectThenDeal) {
    KingMatch m(GetParam());
    Recorder rec;
    rec.attach(m);
    m.start();
    runToMatchEnd(m);
    using K = Change::Kind;
    // Adding to i, rather than subtracting from the unsigned size, keeps the bound right for an
    // empty log.
    for (std::size_t i = 0; i + 1 < rec.changes.size(); ++i) {
        const K k = rec.changes[i].kind, next = rec.changes[i + 1].kind;
        if (k == K::TrickFull) {
            EXPECT_TRUE(next == K::TrickSwept || next == K::GameComplete || next == K::MatchComplete);
            // The full trick has to stay on show for the whole pause. The tolerance absorbs the
            // microsecond that step() adds.
            EXPECT_NEAR(rec.times[i + 1] - rec.times[i], m.config().trickPause, 1e-3);
        }
        if (k == K::GameComplete) {
            EXPECT_EQ(next, K::Collected);
        }
        if (k == K::Collected) {
            EXPECT_EQ(next, K::Dealt);
        }
        // The same rule read backwards: no sweep or game end may come without a full trick just
        // before it.
        if (next == K::TrickSwept || next == K::GameComplete) {
            EXPECT_EQ(k, K::TrickFull);
        }
    }
    EXPECT_EQ(rec.changes.back().kind, K::MatchComplete);
}

// Recounts the penalty cards in the won piles at every trick end, from inside the listener, while
// those piles still belong to the game being reported.
TEST_P(MatchOfBots, NegativeGamesEndOnceEveryPenaltyCardIsTaken) {
    KingMatch m(GetParam());
    int earlyEnds = 0;
    m.setListener([&](const Change& c) {
        if (c.kind != Change::Kind::TrickSwept && c.kind != Change::Kind::GameComplete &&
            c.kind != Change::Kind::MatchComplete)
            return;
        const int needed = penaltyCardCount(m.contract());
        // No card carries a penalty under such a contract, so there is nothing to run out of and
        // the game must last all its tricks.
        if (needed == 0) {
            if (c.kind != Change::Kind::TrickSwept) {
                EXPECT_EQ(m.trickNumber(), kCardsPerHand);
            }
            return;
        }
        int taken = 0;
        for (int s = 0; s < kSeats; ++s)
            for (const Card& card : m.won(s)) taken += cardPenalty(m.contract(), card) > 0;
        // A sweep means play goes on, so at least one penalty card must still be out. A game end
        // means the last one has just been taken.
        if (c.kind == Change::Kind::TrickSwept) {
            EXPECT_LT(taken, needed);
        } else {
            EXPECT_EQ(taken, needed);
            // Adds 1 when the game stopped before its last trick; the total proves below that the
            // early end was really exercised.
            earlyEnds += m.trickNumber() < kCardsPerHand;
        }
    });
    m.start();
    runToMatchEnd(m);
    EXPECT_GT(earlyEnds, 0);  // the king of hearts alone nearly always falls before the last trick
}

INSTANTIATE_TEST_SUITE_P(Seeds, MatchOfBots, ::testing::Values(1u, 7u, 2024u));

// A match in which every seat is human and the test plays: each move is first tried illegally.
TEST(ScriptedMatch, RefusedMovesChangeNothing) {
    KingMatch m(42);
    for (int s = 0; s < kSeats; ++s) m.setControl(s, Control::Human);
    int refused = 0;
    m.start();
    // The first step deals, which brings the match to its first contract choice.
    step(m);
    while (m.phase() != Phase::MatchComplete) {
        const int seat = m.activeSeat();
        if (m.phase() == Phase::SelectContract) {
            const Digest before = digest(m);
            EXPECT_EQ(m.selectContract((seat + 1) % kSeats, Contract::Trump, Suit::Spade),
                      MoveResult::NotYourTurn);
            EXPECT_EQ(m.playCard(seat, m.hand(seat).front()), MoveResult::WrongPhase);
            if (m.trumpGamesRemaining(seat) == 0) {
                EXPECT_EQ(m.selectContract(seat, Contract::Trump, Suit::Heart), MoveResult::Illegal);
                ++refused;
            }
            for (Contract c : kNegativeContracts)
                if (m.negativeGamesRemaining(seat) == 0 || m.contractGamesPlayed(c) == 2) {
                    EXPECT_EQ(m.selectContract(seat, c), MoveResult::Illegal);
                    ++refused;
                }
            // One comparison covers all the refusals above, so a change made by any of them shows
            // up here.
            EXPECT_EQ(digest(m), before);
            const auto allowed = m.allowedContracts(seat);
            ASSERT_FALSE(allowed.empty());
            ASSERT_EQ(m.selectContract(seat, allowed.back().contract, allowed.back().trump), MoveResult::Ok);
        } else if (m.phase() == Phase::Playing) {
            const Digest before = digest(m);
            const auto allowed = m.allowedCards(seat);
            for (const Card& c : m.hand(seat))
                if (std::find(allowed.begin(), allowed.end(), c) == allowed.end()) {
                    EXPECT_EQ(m.playCard(seat, c), MoveResult::Illegal) << cardName(c);
                    ++refused;
                }
            const int other = (seat + 1) % kSeats;
            EXPECT_EQ(m.playCard(other, m.hand(other).front()), MoveResult::NotYourTurn);
            EXPECT_EQ(m.playCard(seat, m.hand(other).front()), MoveResult::Illegal);  // not in the hand
            EXPECT_EQ(m.selectContract(seat, Contract::NoTricks), MoveResult::WrongPhase);
            EXPECT_EQ(digest(m), before);
            ASSERT_EQ(m.playCard(seat, allowed.front()), MoveResult::Ok);
        } else {
            // Between deals and during pauses no seat may play, so the attempt must fail on the
            // phase before the clock moves on.
            EXPECT_EQ(m.playCard(0, Card{}), MoveResult::WrongPhase);
            step(m);
        }
    }
    // Without a floor on the count, the test could pass having hardly tried an illegal move.
    EXPECT_GT(refused, 50);
    EXPECT_EQ(m.rejectedServerMoves(), 0);
}

class TurnClock : public ::testing::Test {
  protected:
    // Runs until `seat` is to choose a contract.
    void untilDeclarer(int seat) {
        m.start();
        for (int guard = 0; guard < 5000; ++guard) {
            if (m.phase() == Phase::SelectContract && m.activeSeat() == seat) return;
            step(m);
        }
        FAIL() << "seat never declared";
    }
    KingMatch m{5};
    Recorder rec;
};

TEST_F(TurnClock, HumanIsPlayedForAfterItsTimePlusGrace) {
    m.setControl(0, Control::Human);
    rec.attach(m);
    untilDeclarer(0);
    const auto& cfg = m.config();
    const std::uint64_t turn = m.turnId();
    EXPECT_EQ(m.secondsLeft(0), static_cast<int>(cfg.contractSeconds));
    EXPECT_EQ(m.secondsLeft(1), 0);
    // Half a second remains and is told as 1, so the seconds are rounded up.
    m.advance(cfg.contractSeconds - 0.5);
    EXPECT_EQ(m.secondsLeft(0), 1);
    m.advance(0.5 + cfg.grace - 0.1);
    EXPECT_EQ(m.secondsLeft(0), 1);  // never 0 while the turn lasts: the app would play at once
    EXPECT_EQ(m.turnId(), turn);
    EXPECT_EQ(m.phase(), Phase::SelectContract);
    // The step before stopped 0.1 short of time plus grace; this one ends 0.1 beyond it, so the
    // server must have chosen.
    m.advance(0.2);
    ASSERT_EQ(m.phase(), Phase::Playing);
    EXPECT_TRUE(rec.changes.back().byServer);
    EXPECT_EQ(rec.changes.back().seat, 0);
    EXPECT_EQ(m.secondsLeft(0), static_cast<int>(cfg.cardSeconds));  // the declarer leads
}

// A room at a time scale waits a fraction of each time; the app, whose clock runs as much faster,
// is told the seconds left unscaled.
TEST(TurnClockScaled, SecondsLeftAreToldUnscaled) {
    MatchConfig cfg;
    cfg.timeScale = 0.1;
    // The test scales the waits itself: 20 seconds become 2, and secondsLeft must still say 20.
    // After 1 second of engine time, half is left, told as 10.
    cfg.contractSeconds *= cfg.timeScale;
    cfg.grace *= cfg.timeScale;
    KingMatch m(5, cfg);
    m.setControl(0, Control::Human);
    m.start();
    for (int guard = 0; guard < 5000 && !(m.phase() == Phase::SelectContract && m.activeSeat() == 0); ++guard)
        step(m);
    ASSERT_EQ(m.activeSeat(), 0);
    EXPECT_EQ(m.secondsLeft(0), 20);
    m.advance(1.0);  // ten seconds of the app's time
    EXPECT_EQ(m.secondsLeft(0), 10);
}

TEST_F(TurnClock, BotsMoveAfterAShortDelay_DelegatedOnesWaitForTheApp) {
    untilDeclarer(2);
    const auto& cfg = m.config();
    ASSERT_TRUE(m.nextDue());
    const double delay = *m.nextDue() - m.now();
    EXPECT_GE(delay, cfg.botMinDelay);
    EXPECT_LE(delay, cfg.botMaxDelay);

    EXPECT_TRUE(m.delegateTurn());
    EXPECT_FALSE(m.delegateTurn());  // one delegation per turn
    const std::uint64_t turn = m.turnId();
    // Delegation replaces the short bot delay with the app's wait plus grace, counted from now.
    // The turn must outlast this advance and end within the next one.
    m.advance(cfg.delegatedWait + cfg.grace - 0.1);
    EXPECT_EQ(m.turnId(), turn);
    m.advance(0.2);
    EXPECT_NE(m.turnId(), turn);
    EXPECT_EQ(m.phase(), Phase::Playing);
}

TEST_F(TurnClock, HumanTurnsAreNeverDelegated_ACancelledDelegationFallsBackToTheBot) {
    m.setControl(1, Control::Human);
    untilDeclarer(1);
    EXPECT_FALSE(m.delegateTurn());
    // Changing control in mid-turn sets a new due time, so the rest of the human's long wait is
    // dropped.
    m.setControl(1, Control::Bot);  // the player left: a bot's clock from now
    EXPECT_LE(*m.nextDue() - m.now(), m.config().botMaxDelay);
    ASSERT_TRUE(m.delegateTurn());
    m.cancelDelegation();
    EXPECT_FALSE(m.turnDelegated());
    EXPECT_LE(*m.nextDue() - m.now(), m.config().botMaxDelay);
}

TEST(Rematch, OnlyAfterTheMatch_StartsAFreshMatchInTheSameEngine) {
    KingMatch m(9);
    Recorder rec;
    rec.attach(m);
    // Refused before the start and again in mid-match; a finished match is needed.
    EXPECT_FALSE(m.rematch());
    m.start();
    step(m);
    EXPECT_FALSE(m.rematch());
    runToMatchEnd(m);
    const int firstDeclarer = rec.declared.front().first;
    // Emptied so that the checks below see the second match alone.
    rec.changes.clear();
    rec.declared.clear();
    ASSERT_TRUE(m.rematch());
    // The rematch reports the collected cards at once, without the clock moving; the deal waits
    // for the next step.
    ASSERT_EQ(rec.changes.size(), 1u);
    EXPECT_EQ(rec.changes[0].kind, Change::Kind::Collected);
    EXPECT_EQ(m.phase(), Phase::Waiting);
    EXPECT_EQ(m.deck().size(), static_cast<std::size_t>(kDeckSize));
    for (int s = 0; s < kSeats; ++s) {
        EXPECT_EQ(m.totalScore(s), 0);
        EXPECT_EQ(m.trumpGamesRemaining(s), kTrumpGamesPerSeat);
        EXPECT_EQ(m.negativeGamesRemaining(s), kNegativeGamesPerSeat);
    }
    for (const auto& rows : m.scores()) EXPECT_TRUE(rows.empty());
    EXPECT_EQ(m.winner(), -1);
    step(m);
    EXPECT_EQ(rec.changes.back().kind, Change::Kind::Dealt);
    // Twenty games bring the rotation back to the first declarer, so merely carrying on would pick
    // that seat again. The rematch begins one seat further.
    EXPECT_EQ(m.activeSeat(), (firstDeclarer + 1) % kSeats);
    runToMatchEnd(m);
    EXPECT_EQ(rec.declared.size(), static_cast<std::size_t>(kGamesPerMatch));
}

TEST(Deal, ThirteenDistinctCardsEach_PenaltiesOnlyOnceTheContractIsKnown) {
    KingMatch m(3);
    m.start();
    step(m);
    ASSERT_EQ(m.phase(), Phase::SelectContract);
    // Marks cards by index across all hands. Four hands of 13 without a repeat account for the
    // full deck, which is why it must be empty afterwards.
    std::array<bool, kDeckSize> seen{};
    for (int s = 0; s < kSeats; ++s) {
        ASSERT_EQ(m.hand(s).size(), static_cast<std::size_t>(kCardsPerHand));
        for (const Card& c : m.hand(s)) {
            EXPECT_FALSE(seen[c.index()]);
            seen[c.index()] = true;
        }
    }
    EXPECT_TRUE(m.deck().empty());
    const Card kingOfHearts{Suit::Heart, VK};
    // Even the king of hearts costs nothing until a contract gives it a price.
    EXPECT_EQ(m.penalty(kingOfHearts), 0);
    EXPECT_FALSE(m.canBePlayed(m.hand(m.activeSeat()).front()));
    const int d = m.activeSeat();
    if (m.negativeGamesRemaining(d) > 0) {
        ASSERT_EQ(m.selectContract(d, Contract::NoKing), MoveResult::Ok);
        EXPECT_EQ(m.penalty(kingOfHearts), 320);
        EXPECT_EQ(m.activeSeat(), d);  // the declarer leads
        EXPECT_FALSE(m.heartLeadAllowedNow());
    }
}

}  // namespace
}  // namespace server::king
