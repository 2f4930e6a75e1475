/*
 * Drives a King model with snapshots of a hand-built table and checks what the model then holds,
 * which events it raises and which moves come out. A test edits the table, calls init() for a
 * first snapshot or update() for a later one, and reads the outcome through model, seat() and
 * cardOf(). Outgoing requests are gathered as strings in moves. Timed tests step the clock by hand
 * and set r, the number behind move delays and random picks. An edit to the table reaches the
 * model only with the next init() or update(), so the order of edit, call and check matters.
 */
#include <gtest/gtest.h>

#include "KingFixture.h"
#include "controllers/TimerController.h"
#include "events/TimeEvent.h"
#include "king/constants/C_CardSuit.h"
#include "king/events/PlayerEvent.h"
#include "runtime/Log.h"

using namespace kingtest;

namespace {

// Starts each test from the same ten cards: three for seat 0, two for each other seat, and QS in
// the deck, which belongs to no seat. Tests that need other hands replace or extend the table
// before init().
class KingModelTest : public KingFixture {
protected:
    void SetUp() override {
        KingFixture::SetUp();
        table.hand(0, "2C 9C AH");
        table.hand(1, "5C KD");
        table.hand(2, "7C 3H");
        table.hand(3, "JC 4S");
        table.addAll("QS", table.deckId);
    }

    // Records the zone events of every hand, trick and the current trick, and the card events.
    void recordZones() {
        // The handlers run long after watch has returned, so they hold name by value. An entry
        // reads as source, event type and card, for example "hand1 REMOVED_FROM_ZONE 5C".
        auto watch = [this](di::EventDispatcher& d, std::string name) {
            for (const char* t :
                 {CardEvent::ADDED_TO_ZONE, CardEvent::REMOVED_FROM_ZONE, CardEvent::MODEL_UPDATE})
                d.on(t, [this, name](di::Event& e) {
                    // The downcast relies on the handler being registered for the three CardEvent
                    // types alone.
                    events.push_back(name + " " + e.type + " " +
                                     nameOf(static_cast<CardEvent&>(e).card.get()));
                });
        };
        // Listeners attach to the objects the model holds now, so this must run after init(), and
        // again after each further init().
        watch(*model->play, "play");
        for (int i = 0; i < 4; ++i) {
            watch(*seat(i).hand, "hand" + std::to_string(i));
            watch(*seat(i).trick, "trick" + std::to_string(i));
        }
        // Walks the table's list rather than the hands, so cards in the deck or in play are
        // watched too; a card the model does not hold is skipped.
        for (const auto& c : table.cards)
            if (auto* card = cardOf(shortName(c.suit, c.value))) watch(*card, "card");
    }

    // Entries from all watched objects in the order they were raised. Tests compare the whole
    // vector, so an extra event or a swapped pair fails; clear it between steps.
    std::vector<std::string> events;
};

TEST_F(KingModelTest, FirstSnapshotBuildsSeatsZonesAndOwners) {
    table.add("8D", table.playId);  // mid-trick first snapshot: nobody owns it
    init();
    ASSERT_EQ(model->players.size(), 4u);
    EXPECT_EQ(seat(1).hand->cards.size(), 2u);
    EXPECT_EQ(cardOf("5C")->owner, &seat(1));
    EXPECT_EQ(cardOf("5C")->zone, seat(1).hand.get());
    // A card takes its owner from the hand or trick pile it lies in. The deck and the current
    // trick have none, so QS and 8D stay without one.
    EXPECT_EQ(cardOf("QS")->owner, nullptr);
    EXPECT_EQ(cardOf("8D")->owner, nullptr);
    // Ordinals count up from 0 for the two, so a nine gives 9 - 2 = 7.
    EXPECT_EQ(cardOf("9C")->valueOrdinal, 7);
    EXPECT_EQ(model->objectById(table.seats[2].handId), seat(2).hand.get());
    EXPECT_EQ(seat(0).timeoutsRemaining, 3);
    // After a first snapshot the value is absent, which is not the same as an empty set.
    EXPECT_FALSE(seat(0).suitsOwned.has_value());
}

// Follows 5C from hand 1 to the current trick and on to seat 3's pile. The current trick has no
// owner of its own, so the card still belongs to seat 1 there; only entering the pile hands it to
// seat 3.
TEST_F(KingModelTest, CardLeavesHandBeforeEnteringTrickAndKeepsItsOwner) {
    init();
    recordZones();
    table.move(table.idOf("5C"), table.playId);
    update();
    EXPECT_EQ(events, (std::vector<std::string>{"hand1 REMOVED_FROM_ZONE 5C", "play ADDED_TO_ZONE 5C"}));
    EXPECT_EQ(cardOf("5C")->owner, &seat(1));
    EXPECT_EQ(cardOf("5C")->zone, model->play.get());

    events.clear();
    table.move(table.idOf("5C"), table.seats[3].trickId);
    update();
    EXPECT_EQ(events, (std::vector<std::string>{"play REMOVED_FROM_ZONE 5C", "trick3 ADDED_TO_ZONE 5C"}));
    EXPECT_EQ(cardOf("5C")->owner, &seat(3));
}

TEST_F(KingModelTest, OnlyAChangedPlayabilityRaisesACardEvent) {
    struct Row {
        const char* name;
        bool canBePlayed;
        std::int32_t penalty;
        std::vector<std::string> expected;
    };
    const std::vector<Row> rows = {
        {"nothing changes", true, 0, {}},
        {"penalty alone", true, 30, {}},
        {"playability", false, 0, {"card MODEL_UPDATE 9C"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The table outlives the row, so both members are put back before the first snapshot;
        // otherwise the penalty of 30 from the second row would already be in the third row's
        // starting state.
        table.card(table.idOf("9C")).canBePlayed = true;
        table.card(table.idOf("9C")).penalty = 0;
        init();
        recordZones();
        table.card(table.idOf("9C")).canBePlayed = row.canBePlayed;
        table.card(table.idOf("9C")).penalty = row.penalty;
        update();
        EXPECT_EQ(events, row.expected);
        // The new penalty is stored even in the row where no event announces it, so a listener
        // cannot rely on MODEL_UPDATE to learn of it.
        EXPECT_EQ(cardOf("9C")->penalty, row.penalty);
        events.clear();
    }
}

TEST_F(KingModelTest, SeatsTakeOverServerMembersAndKeepLocalOnes) {
    init();
    int updated = 0;
    seat(2).on(PlayerEvent::UPDATED, [&](di::Event&) { ++updated; });
    // The snapshot has no key for the timeouts left or the inferred suits. They live only in the
    // model, so the updates below must leave them as set here.
    seat(2).timeoutsRemaining = 1;
    seat(2).resetInference();
    seat(2).removeOwnedSuit("CLUB");
    update();
    EXPECT_EQ(updated, 1);  // raised though nothing changed
    table.seats[2].gameScore = -50;
    table.seats[2].calcBotMove = true;
    update();
    EXPECT_EQ(updated, 2);
    EXPECT_EQ(seat(2).gameScore, -50);
    // The snapshot carried true for this seat, yet the seat reads false once the update is done.
    EXPECT_FALSE(seat(2).calcBotMove);
    EXPECT_EQ(seat(2).timeoutsRemaining, 1);
    EXPECT_FALSE(seat(2).mayOwnSuit("CLUB"));
}

TEST_F(KingModelTest, CompletionFlagsAreSetOnlyByTheUpdateThatEntersTheState) {
    init();
    // Each row is one update, with the expected gameJustComplete and matchJustComplete. The model
    // carries its state from row to row, so the order counts: the second GAME_COMPLETE expects
    // false because the update before it had already entered that state.
    const std::vector<std::pair<const char*, std::pair<bool, bool>>> steps = {
        {"GAME_RUNNING", {false, false}},  {"GAME_COMPLETE", {true, false}},
        {"GAME_COMPLETE", {false, false}}, {"SELECT_CONTRACT", {false, false}},
        {"MATCH_COMPLETE", {false, true}}, {"MATCH_COMPLETE", {false, false}},
    };
    for (const auto& [state, flags] : steps) {
        SCOPED_TRACE(state);
        table.state = state;
        update();
        EXPECT_EQ(model->gameJustComplete, flags.first);
        EXPECT_EQ(model->matchJustComplete, flags.second);
    }
}

TEST_F(KingModelTest, MissingNegativeContractsAndScores) {
    // With no value here, and withScores off, snapshot() leaves both keys out altogether instead
    // of sending empty lists.
    table.negativeContracts.reset();
    table.withScores = false;
    init();
    EXPECT_FALSE(model->negativeContracts.has_value());
    EXPECT_FALSE(model->scores.has_value());

    table.negativeContracts = std::vector<std::int32_t>{2, 5};
    table.withScores = true;
    update();
    ASSERT_TRUE(model->negativeContracts.has_value());
    EXPECT_EQ(*model->negativeContracts, (std::vector<std::int32_t>{2, 5}));
    ASSERT_TRUE(model->scores.has_value());
    // One list per contract, ids 0 to 6, each still without rows.
    EXPECT_EQ(model->scores->size(), 7u);

    // Now the keys go missing after values were held, which tells clearing from keeping: the two
    // members react differently.
    table.negativeContracts.reset();
    table.withScores = false;
    update();
    EXPECT_FALSE(model->negativeContracts.has_value()) << "an update without the key clears the list";
    EXPECT_TRUE(model->scores.has_value()) << "an update without scores keeps the sheet";
}

TEST_F(KingModelTest, ScoreRowsAreReadByContractId) {
    init();
    // The table itself writes only empty score lists, so the sheet is built here and put under the
    // same key of a finished snapshot.
    net::ServerObject game = table.snapshot();
    net::ServerArray sheet;
    // The position in the outer list is the contract id; only contract 3 gets rows.
    for (int c = 0; c < 7; ++c) {
        net::ServerArray rows;
        if (c == 3) {
            net::ServerObject row;
            row.putInt("declarerIndex", 2).putIntArray("playerScores", {-60, 0, -120, -60});
            rows.addObject(row);
            net::ServerObject shortRow;  // malformed: two scores only
            shortRow.putInt("declarerIndex", 1).putIntArray("playerScores", {5, 6});
            rows.addObject(shortRow);
        }
        sheet.addArray(rows);
    }
    game.putArray("scores", sheet);
    // Silences tracing while the malformed row is read. The old sink is put back right after the
    // call, so later tests trace as before.
    runtime::TraceSink old = runtime::setTraceSink([](std::string_view) {});
    model->updateFrom(game);
    runtime::setTraceSink(old);
    // The short row is kept, not dropped: its two scores fill the first seats and the other two
    // read 0.
    ASSERT_EQ((*model->scores)[3].size(), 2u);
    EXPECT_EQ((*model->scores)[3][0].declarerIndex, 2);
    EXPECT_EQ((*model->scores)[3][0].playerScores, (std::array<std::int32_t, 4>{-60, 0, -120, -60}));
    EXPECT_EQ((*model->scores)[3][1].playerScores, (std::array<std::int32_t, 4>{5, 6, 0, 0}));
}

// The allowance falls 3, 2, 1, 0. The first two expiries each send a card chosen by the bot, and
// the third, which brings it to 0, sends the give-up instead.
TEST_F(KingModelTest, ThreeExpiriesPerRoomTwoPlayedByTheBotThenGiveUp) {
    table.seats[0].isActive = true;
    table.timeout = 0;
    init();  // expires while the snapshot is read
    EXPECT_EQ(seat(0).timeoutsRemaining, 2);
    ASSERT_EQ(moves.size(), 1u);
    // rfind with position 0 can match only at the start, so a result of 0 means the string begins
    // with this prefix.
    EXPECT_EQ(moves[0].rfind("PLAY_CARD_REQ", 0), 0u);

    // Each call that sets zero counts as a new expiry, so no snapshot is needed between them.
    model->timeout->setSecondsRemaining(0);
    EXPECT_EQ(seat(0).timeoutsRemaining, 1);
    EXPECT_EQ(moves.size(), 2u);

    model->timeout->setSecondsRemaining(0);
    EXPECT_EQ(seat(0).timeoutsRemaining, 0);
    ASSERT_EQ(moves.size(), 3u);
    EXPECT_EQ(moves[2], "GIVE_UP_CONFIRMED");

    // A second first snapshot makes new seats with the full allowance again.
    table.timeout = 20;
    init();
    EXPECT_EQ(seat(0).timeoutsRemaining, 3);
}

TEST_F(KingModelTest, ExpiryOutsideTheLocalTurnDoesNothing) {
    struct Row {
        const char* name;
        bool localActive;
        const char* state;
    };
    for (const Row& row : std::vector<Row>{{"another seat's turn", false, "GAME_RUNNING"},
                                           {"game over", true, "GAME_COMPLETE"},
                                           {"waiting", true, "WAITING_FOR_PLAYERS"}}) {
        SCOPED_TRACE(row.name);
        // In the last two rows the local seat is on turn, so only the state can hold the expiry
        // back; in the first row only the turn can.
        table.seats[0].isActive = row.localActive;
        table.seats[1].isActive = !row.localActive;
        table.state = row.state;
        table.timeout = 0;
        init();
        EXPECT_EQ(seat(0).timeoutsRemaining, 3);
        EXPECT_TRUE(moves.empty());
    }
}

TEST_F(KingModelTest, ExpiryChoosesAContractForTheLocalDeclarer) {
    table.seats[0].isActive = true;
    table.state = "SELECT_CONTRACT";
    // The table's timeout of 20 does not expire here, so the single move counted below comes from
    // the expiry set by hand.
    init();
    model->timeout->setSecondsRemaining(0);
    ASSERT_EQ(moves.size(), 1u);
    // Either request passes, because the test fixes only that a contract is chosen and not which
    // one.
    EXPECT_TRUE(moves[0].rfind("CONTRACT_SELECTED", 0) == 0 || moves[0].rfind("TRUMP_SELECTED", 0) == 0)
        << moves[0];
}

TEST_F(KingModelTest, DelegatedMoveRunsOnceBetweenOneAndAHalfAndFourSeconds) {
    init();
    table.seats[2].isBot = true;
    table.seats[2].isActive = true;
    // The local seat is asked to compute the move while seat 2, a bot, is on turn. Both flags and
    // playAllowed are set before the update that schedules it.
    table.seats[0].calcBotMove = true;
    table.playAllowed = true;
    // The delay runs from 1.5 seconds at r = 0 towards 4 seconds at r = 1. Here nothing may happen
    // at 1.49, and the move must be out by 1.51.
    r = 0.0;
    update();
    EXPECT_EQ(model->timeout->getSecondsRemaining(), 0);
    clock.advance(1.49);
    EXPECT_TRUE(moves.empty());
    clock.advance(0.02);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].rfind("PLAY_CARD_REQ", 0), 0u);
    // The move is for the active bot seat, from its own hand.
    const std::string card = moves[0].substr(moves[0].find(' ') + 1);
    EXPECT_TRUE(card == "7C" || card == "3H") << card;
    // Far beyond the longest delay, so a move that repeated itself would show up here.
    clock.advance(10);
    EXPECT_EQ(moves.size(), 1u);

    // Close to the upper end: 1.5 + 0.999 * 2.5 = 3.9975, so the move is still pending at 3.99 and
    // done at 4.00. The table never took the first card away, so the same seat is on turn again.
    r = 0.999;
    update();
    clock.advance(3.99);
    EXPECT_EQ(moves.size(), 1u);
    clock.advance(0.01);
    EXPECT_EQ(moves.size(), 2u);
}

TEST_F(KingModelTest, TwoDelegatingUpdatesScheduleTwoMoves) {
    init();
    table.seats[2].isBot = true;
    table.seats[2].isActive = true;
    table.seats[0].calcBotMove = true;
    table.playAllowed = true;
    // The second update does not replace the move pending from the first. Four seconds cover the
    // longest delay, so both have run whatever r is.
    update();
    update();
    clock.advance(4.0);
    EXPECT_EQ(moves.size(), 2u);
}

TEST_F(KingModelTest, CleanCancelsPendingMovesAndStopsTheCountdown) {
    // The controller must be in place before makeModel(), because the countdown is expected to be
    // registered as soon as the model exists, even before a snapshot.
    app->timerController = std::make_shared<TimerController>();
    model = makeModel();
    EXPECT_TRUE(app->timerController->isRegistered(*model->timeout));
    init();
    table.seats[2].isBot = true;
    table.seats[2].isActive = true;
    table.seats[0].calcBotMove = true;
    table.playAllowed = true;
    update();
    // Called while the delegated move is still waiting. The five seconds that follow exceed its
    // longest delay, so a move left uncancelled would appear in moves.
    model->clean();
    clock.advance(5);
    EXPECT_TRUE(moves.empty());
    EXPECT_FALSE(app->timerController->isRegistered(*model->timeout));
}

TEST_F(KingModelTest, CountdownFollowsPlayAllowedAndState) {
    struct Row {
        const char* name;
        bool playAllowed;
        bool delegated;
        const char* state;
        std::int32_t timeout;
        std::int32_t expectedSeconds;
        std::size_t expectedMoves;
    };
    // The countdown takes the sent timeout only when play is allowed, the state is a running game
    // or a contract choice, and the move is not delegated. Otherwise it ends at 0, and only the
    // delegated row yields a move.
    const std::vector<Row> rows = {
        {"own turn", true, false, "GAME_RUNNING", 15, 15, 0},
        {"own contract choice", true, false, "SELECT_CONTRACT", 12, 12, 0},
        {"not allowed", false, false, "GAME_RUNNING", 15, 0, 0},
        {"allowed after the game", true, false, "GAME_COMPLETE", 15, 0, 0},
        {"delegated", true, true, "GAME_RUNNING", 15, 0, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        moves.clear();
        // A fresh table per row drops the flags and the state of the row before.
        table = Table();
        table.hand(0, "2C");
        table.hand(1, "3C");
        table.hand(2, "4C");
        table.hand(3, "5C");
        // The first snapshot has no active seat and play not allowed, so the row's settings take
        // effect through the update alone.
        init();
        table.state = row.state;
        table.playAllowed = row.playAllowed;
        table.seats[0].calcBotMove = row.delegated;
        table.seats[row.delegated ? 2 : 0].isActive = true;
        table.seats[2].isBot = row.delegated;
        table.timeout = row.timeout;
        std::int32_t seenByListener = -1;
        // Seven is none of the timeouts sent, so the listener's reading shows whether it ran
        // before or after the countdown was changed.
        model->timeout->setSecondsRemaining(7);
        const di::ListenerToken token = model->on(KingEvent::MODEL_UPDATE, [&](di::Event&) {
            seenByListener = model->timeout->getSecondsRemaining();
        });
        update();
        // The listener refers to a local of this iteration, so it must be removed before the row
        // ends.
        model->off(token);
        EXPECT_EQ(seenByListener, 7) << "listeners see the countdown from before the update";
        EXPECT_EQ(model->timeout->getSecondsRemaining(), row.expectedSeconds);
        clock.advance(4.0);
        EXPECT_EQ(moves.size(), row.expectedMoves);
    }
}

TEST_F(KingModelTest, LocalSeatIsTheLastNamedSeatOfTheLocalUser) {
    struct Row {
        const char* name;
        std::array<std::int32_t, 4> userIds;
        std::array<bool, 4> named;
        std::int32_t expected;
    };
    const std::vector<Row> rows = {
        {"seat 2", {7, 8, kLocalUser, 9}, {true, true, true, true}, 2},
        {"two matches: the later", {kLocalUser, 8, kLocalUser, 9}, {true, true, true, true}, 2},
        {"unnamed match skipped", {kLocalUser, 8, kLocalUser, 9}, {true, true, false, true}, 0},
        {"no match: seat 0", {7, 8, 9, 10}, {true, true, true, true}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (int i = 0; i < 4; ++i) {
            table.seats[i].userId = row.userIds[i];
            // Without a value the username key is left out of the snapshot, which makes the seat
            // unnamed.
            table.seats[i].username = row.named[i] ? std::optional<std::string>("p") : std::nullopt;
        }
        init();
        EXPECT_EQ(model->myIndex(), row.expected);
        EXPECT_EQ(model->me(), &seat(row.expected));
        // The modified index turns the table so that the local seat is 0. With local seat 2, seat
        // 2 gives 0 and seat (2 + 3) % 4 = 1 gives 3.
        EXPECT_EQ(model->getPlayerModifiedIndex(row.expected), 0);
        EXPECT_EQ(model->getPlayerModifiedIndex((row.expected + 3) % 4), 3);
    }
}

TEST_F(KingModelTest, CardQueries) {
    table.won(2, "AC KC");
    table.add("QC", table.playId);
    table.seats[0].isActive = true;
    init();
    EXPECT_EQ(model->getPlayedCards("CLUB").size(), 3u) << "won tricks and the current trick";
    EXPECT_TRUE(model->cardHasBeenPlayed("_K", "CLUB"));
    EXPECT_FALSE(model->cardHasBeenPlayed("_Q", "CLUB")) << "the current trick is not searched";
    // Five clubs are still in hands: 2C and 9C with seat 0, then 5C, 7C and JC. Leaving out the
    // given seat's own cards counts three, including them counts five.
    EXPECT_EQ(model->getUnplayedCards("CLUB", false, &seat(0)).size(), 3u);
    EXPECT_EQ(model->getUnplayedCards("CLUB", true, &seat(0)).size(), 5u);

    table.card(table.idOf("9C")).canBePlayed = false;
    init();
    CardList allowed = KingModel::getAllowedCards(seat(0));
    ASSERT_EQ(allowed.size(), 2u);
    EXPECT_EQ(nameOf(allowed[0]), "2C");
    // In a list of two, 0.99 falls in the upper half and picks index 1.
    r = 0.99;
    EXPECT_EQ(nameOf(model->getRandomCard(allowed)), "AH");
    r = 1.5;  // a faulty source never indexes outside the list
    EXPECT_EQ(nameOf(model->getRandomCard(allowed)), "AH");
}

TEST_F(KingModelTest, SelectCardTakesTheEarlierSuitOnEqualPositions) {
    table = Table();
    table.hand(0, "9C 2D 5H");
    table.hand(1, "10C 3D");
    table.hand(2, "AH");
    table.hand(3, "4D");
    init();
    // Lowest: 9C is first of clubs (p 0) and 2D first of diamonds (p 0): clubs come first.
    EXPECT_EQ(nameOf(model->selectCard(C_CardSuit::SUITS, seat(0), CardModel::lowToHighCmpFn)), "9C");
    // Both 2D and 5H are the lowest of their suit here, so the tie goes to diamonds, the suit
    // named first.
    const std::string_view dh[] = {"DIAMOND", "HEART"};
    EXPECT_EQ(nameOf(model->selectCard(dh, seat(0), CardModel::lowToHighCmpFn)), "2D");
    // Highest: 5H stands second behind AH; 9C second behind 10C; 2D third.
    EXPECT_EQ(nameOf(model->selectCard(C_CardSuit::SUITS, seat(0), CardModel::highToLowCmpFn)), "9C");
    const std::string_view spades[] = {"SPADE"};
    // Seat 0 holds no spade, and no card of another suit is given in its place.
    EXPECT_EQ(model->selectCard(spades, seat(0), CardModel::highToLowCmpFn), nullptr);
}

TEST_F(KingModelTest, StateFlagsFollowEveryUpdate) {
    init();
    table.heartLeadAllowed = true;
    // Assigned directly and not through setContract(); contracts 1 and 0 both give a penalty of 0,
    // so the cards need no change.
    table.contract = 0;
    table.trump = "HEART";
    update();
    EXPECT_TRUE(model->heartLeadAllowed);
    EXPECT_EQ(model->contract, 0);
    EXPECT_EQ(model->trump, "HEART");
    // Going back to false shows that the flag is overwritten by each update and does not stick
    // once set.
    table.heartLeadAllowed = false;
    update();
    EXPECT_FALSE(model->heartLeadAllowed);
}

TEST_F(KingModelTest, MalformedSnapshotsAreAppliedAsFarAsTheyAreValid) {
    std::vector<std::string> traces;
    // The sink refers to the local traces, so the old one must be restored before this test
    // returns.
    runtime::TraceSink old = runtime::setTraceSink([&](std::string_view l) { traces.emplace_back(l); });

    net::ServerObject game = table.snapshot();
    net::ServerArray two;
    two.addObject(game.getArray("players").getObject(0));
    two.addInt(5);  // not a seat
    game.putArray("players", two);
    game.remove("state");
    model->fromServerObject(game);
    // The model still has four seats when the list holds one usable entry; seats without data have
    // empty hands.
    EXPECT_EQ(model->players.size(), 4u);
    EXPECT_EQ(seat(0).hand->cards.size(), 3u);
    EXPECT_EQ(seat(3).hand->cards.size(), 0u);
    EXPECT_EQ(model->state, "");
    EXPECT_FALSE(traces.empty());

    // An update that moves a card into a zone the model does not hold leaves the card in place.
    init();
    // No zone in the snapshot has id 999, so 2C appears in none of the card lists the update
    // sends.
    table.move(table.idOf("2C"), 999);
    update();
    EXPECT_EQ(cardOf("2C")->zone, seat(0).hand.get());
    EXPECT_EQ(seat(0).hand->cards.size(), 3u);

    // An empty object as an update: nothing held changes and nothing crashes.
    model->updateFrom(net::ServerObject{});
    EXPECT_EQ(seat(1).hand->cards.size(), 2u);
    runtime::setTraceSink(old);
}

TEST_F(KingModelTest, SeatToShortPlayer) {
    table.seats[1].username = "Ayla Demir";
    init();
    auto p = seat(1).toShortPlayer();
    EXPECT_EQ(p->fbName, std::optional<std::string>("Ayla Demir"));
    // The snapshot writes money 1000 and level 1 for each seat, so these come from there and not
    // from the test.
    EXPECT_EQ(p->money, 1000);
    EXPECT_EQ(p->level, 1);
}

TEST_F(KingModelTest, SortPlayersByScoreHighestFirst) {
    table.seats[0].gameScore = -50;
    table.seats[1].gameScore = 100;
    table.seats[2].gameScore = 0;
    table.seats[3].gameScore = -200;
    init();
    auto sorted = model->sortPlayersByScore();
    // The scores 100, 0, -50 and -200 belong to seats 1, 2, 0 and 3. The result holds pointers to
    // the model's own seats, not copies.
    EXPECT_EQ(sorted, (std::vector<KingPlayerModel*>{&seat(1), &seat(2), &seat(0), &seat(3)}));
}

}  // namespace
