// The whole app headless against a real king-server at the card table, both at the room time
// scale (TablePlayer.h). A new guest plays a whole match by touches; the match ends with the score
// sheet over the results; the figures shown match the server's stored ones; Rematch starts the
// next match in the same room. A player who reads every score sheet loses no turn. A second guest
// gives up in the middle and pays the entry fee. Screenshots in Turkish and English are saved and
// checked.
#include <gtest/gtest.h>

#include "ServerHarness.h"
#include "TablePlayer.h"
#include "components/GiveUpWin.h"
#include "components/IngameMenu.h"
#include "controllers/LocaleController.h"
#include "king/components/KingResultWin.h"
#include "king/components/ScoreWin.h"
#include "king/constants/C_King.h"
#include "king/models/KingModel.h"
#include "models/AppModel.h"
#include "models/Countdown.h"
#include "net/Codec.h"
#include "ui/Label.h"

namespace {

using tabletest::Stored;
using tabletest::Table;

TEST(TableE2E, AGuestPlaysAWholeMatchByTouchesSeesTheResultsAndTakesARematch) {
    Table t("tr", 0);
    ASSERT_NO_FATAL_FAILURE(t.start());
    const Stored before = t.storedNow();
    ASSERT_EQ(before.money, t.appModel().localPlayer->money);
    ASSERT_NO_FATAL_FAILURE(t.join(0));
    const auto roomId = t.game().gameRoom()->id;
    const std::int32_t fee = t.appModel().ENTRY_FEES[0];

    ASSERT_TRUE(t.playUntil(
        [&] { return t.shownWindow<ScoreWin>() && t.model()->isState(C_King::MATCH_COMPLETE); }, 6000))
        << "the match did not end; cards played " << t.cardsPlayed << "\n"
        << t.serverLog();
    EXPECT_GT(t.cardsPlayed, 40) << "the guest played its own cards by touch";
    EXPECT_GE(t.contractsChosen, 4) << "and chose its contracts by touch";
    ASSERT_EQ(t.model()->scores->at(0).size(), 8u);
    for (int c = 1; c <= 6; ++c) EXPECT_EQ(t.model()->scores->at(static_cast<std::size_t>(c)).size(), 2u);
    t.shot("finalSheet");
    t.tap(*t.shownWindow<ScoreWin>()->findByName("okBut"));
    ASSERT_TRUE(t.runUntil([&] { return t.shownWindow<KingResultWin>() && !t.game().scoreWin(); }, 5));
    t.shot("results");

    // The figures the app shows are the ones the server stored.
    const Stored after = t.storedNow();
    const auto& player = *t.appModel().localPlayer;
    EXPECT_EQ(after.money, player.money);
    EXPECT_EQ(after.experience, player.experience);
    const KingPlayerModel* me = t.model()->me();
    ASSERT_TRUE(me);
    EXPECT_EQ(after.money - before.money, me->moneyReward - fee);
    EXPECT_EQ(after.experience - before.experience, me->xpReward);
    auto* results = t.shownWindow<KingResultWin>();
    bool myRowShown = false;
    for (int place = 1; place <= 4; ++place) {
        auto* row = results->findByName("resultRow_" + std::to_string(place));
        ASSERT_TRUE(row);
        auto* name = dynamic_cast<ui::Label*>(row->findByName("name"));
        if (name && name->text().find(me->username.value_or("?")) != std::string::npos) {
            myRowShown = true;
            EXPECT_EQ(dynamic_cast<ui::Label*>(row->findByName("money"))->text(),
                      std::to_string(me->moneyReward));
            EXPECT_EQ(dynamic_cast<ui::Label*>(row->findByName("xp"))->text(), std::to_string(me->xpReward));
            EXPECT_EQ(dynamic_cast<ui::Label*>(row->findByName("points"))->text(),
                      std::to_string(me->totalScore));
        }
    }
    EXPECT_TRUE(myRowShown);
    for (const char* s : {"deal", "contract", "trick", "sheet", "results"})
        EXPECT_TRUE(t.shots.count(s)) << s;

    // Rematch: the next match in the same room, the table kept.
    t.tap(*results->findByName("rematchBut"));
    ASSERT_TRUE(t.runUntil([&] { return !t.model()->isState(C_King::MATCH_COMPLETE); }, 40)) << t.serverLog();
    EXPECT_EQ(t.game().gameRoom()->id, roomId);
    EXPECT_TRUE(t.view());
    ASSERT_TRUE(t.playUntil([&] { return t.model()->isState(C_King::SELECT_CONTRACT); }, 30))
        << t.serverLog();
    EXPECT_EQ(t.storedNow().money, after.money) << "the next match's fee is taken at its own end";
}

// A player who reads every score sheet for 10 s before closing it loses no turn of the next game
// to the turn timer: the app's bot never plays an own turn.
TEST(TableE2E, APlayerWhoReadsEveryScoreSheetLosesNoTurn) {
    Table t("reader", 1);
    ASSERT_NO_FATAL_FAILURE(t.start());
    ASSERT_NO_FATAL_FAILURE(t.join(0));
    ASSERT_TRUE(t.model()->me());
    const std::int32_t timeoutsAllowed = t.model()->me()->timeoutsRemaining;
    ASSERT_TRUE(t.playUntil(
        [&] { return t.shownWindow<ScoreWin>() && t.model()->isState(C_King::MATCH_COMPLETE); }, 6000, 10))
        << "the match did not end; cards played " << t.cardsPlayed << "\n"
        << t.serverLog();
    const KingPlayerModel* me = t.model()->me();
    ASSERT_TRUE(me);
    EXPECT_EQ(me->timeoutsRemaining, timeoutsAllowed) << "own turns played by the turn timer's bot";
    EXPECT_GT(t.cardsPlayed, 40);
}

// A player who never presses the score sheet's OK: the sheet makes way when his own turn comes,
// and he goes on choosing and playing by touch.
TEST(TableE2E, AScoreSheetLeftOpenMakesWayForThePlayersOwnTurn) {
    Table t("sheetopen", 1, {.shots = false});
    ASSERT_NO_FATAL_FAILURE(t.start());
    ASSERT_NO_FATAL_FAILURE(t.join(0));
    int movesAtSheet = -1;
    auto games = [&] {
        std::size_t n = 0;
        if (const auto& s = t.model()->scores)
            for (const auto& c : *s) n += c.size();
        return n;
    };
    ASSERT_TRUE(t.playUntil(
        [&] {
            if (movesAtSheet < 0 && t.shownWindow<ScoreWin>())
                movesAtSheet = t.cardsPlayed + t.contractsChosen;
            return games() >= 2;
        },
        600, 1e9))
        << t.serverLog();
    ASSERT_GE(movesAtSheet, 0) << "the first game's sheet was shown";
    EXPECT_GT(t.cardsPlayed + t.contractsChosen, movesAtSheet) << "the player's own moves after the sheet";
}

// The third miss removes the player while the give-up confirmation he opened is up: in the lobby
// only the alert that says why is left, and nothing of the table comes back after it. The turn
// countdown follows the wall clock, which the scaled server outpaces: each turn is run out here
// as the one-second timer would run it, once the player has seen it.
TEST(TableE2E, AfterTheThirdMissTheLobbyShowsNoWindowOfTheTable) {
    Table t("thirdmiss", 1, {.shots = false});
    ASSERT_NO_FATAL_FAILURE(t.start());
    ASSERT_NO_FATAL_FAILURE(t.join(0));
    auto turnSeen = [&] {
        return t.myTurn() && t.model()->turnSeen() && t.model()->timeout->getSecondsRemaining() > 0;
    };
    // Through a raw pointer, a fixed count: the last second may release the model and its clock.
    auto runOut = [&] {
        Countdown* clock = t.model()->timeout.get();
        const std::int32_t left = clock->getSecondsRemaining();
        for (std::int32_t s = 0; s < left; ++s) clock->decrementBy(1);
    };
    for (int miss = 1; miss <= 2; ++miss) {
        ASSERT_TRUE(t.runUntil(turnSeen, 300)) << "turn " << miss << "\n" << t.serverLog();
        runOut();
        ASSERT_TRUE(t.model() && t.model()->me());
        ASSERT_EQ(t.model()->me()->timeoutsRemaining, 3 - miss);
        t.step();
    }
    ASSERT_TRUE(t.runUntil(turnSeen, 300)) << t.serverLog();
    t.tap(*t.view()->findByName("ingameMenuIcon"));
    auto* menu = dynamic_cast<IngameMenu*>(t.view()->findByName("ingameMenu"));
    ASSERT_TRUE(t.runUntil([&] { return menu->optionsOpen() && menu->optionColumn()->alpha() >= 1; }, 3));
    t.tap(*menu->optionColumn()->getChildByName(IngameMenu::GIVE_UP));
    ASSERT_TRUE(t.runUntil([&] { return t.shownWindow<GiveUpWin>() != nullptr; }, 3));
    ASSERT_TRUE(t.model());
    runOut();
    ASSERT_TRUE(t.runUntil([&] { return t.game().isInLobby() && !t.model(); }, 10)) << t.serverLog();
    t.run(2);
    auto windows = t.game().windows();
    ASSERT_EQ(windows.size(), 1u) << "the timed-out alert alone";
    auto* text = dynamic_cast<ui::Label*>(windows.back()->findByName("alertText"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(),
              t.container()->get<LocaleController>()->getTranslation(KingController::TIMED_OUT_ALERT));
    t.tap(*windows.back()->findByName("okBut"));
    t.run(3);
    EXPECT_TRUE(t.game().windows().empty()) << "a window of the table came back over the lobby";
}

// A second player, seated for the last game (each of its turns waits out its time), asks for the
// rematch; the guest, whom the match left without the next fee, reads the score sheet. When the
// server seats him no more, he is back in the lobby with only the alert that says why, and nothing
// of the table is left to leave by hand.
TEST(TableE2E, APlayerTheRematchSeatsNoMoreIsBackInTheLobby) {
    // Every coin is the fee and nothing is won back.
    std::string tiers;
    for (int i = 0; i < 12; ++i) tiers += std::string(i ? ", " : "") + R"({"entryFee": 5000, "prize": 0})";
    Table t("rematchbroke", 1,
            {.shots = false,
             .settings =
                 R"("startMoney": 5000, "levelThresholds": [1000000, 2000000], "tiers": [)" + tiers + "]"});
    // Logged in first, so the guest's account is the newest one, which the stored figures read.
    itest::TestClient mate(t.serverPort());
    ASSERT_TRUE(mate.login());
    // What the mate is sent is read and dropped; its seat is played by the server at its timeouts.
    auto drain = [&] {
        while (auto m = mate.waitFor([](const net::Message&) { return true; }, std::chrono::milliseconds(1)))
            if (m->kind == net::MessageKind::Ping)
                mate.send(net::Message{net::MessageKind::Pong, {}, {}, {}});
    };
    ASSERT_NO_FATAL_FAILURE(t.start());
    ASSERT_NO_FATAL_FAILURE(t.join(0));
    auto games = [&] {
        std::size_t n = 0;
        if (const auto& s = t.model()->scores)
            for (const auto& c : *s) n += c.size();
        return n;
    };
    ASSERT_TRUE(t.playUntil(
        [&] {
            drain();
            return games() >= 19;  // the last of the twenty
        },
        6000))
        << t.serverLog();
    mate.zone("START_GAME_REQ", net::ServerObject{}.putInt("tier", 0));
    const auto joined = mate.waitFor(net::MessageKind::RoomJoined);
    ASSERT_TRUE(joined && joined->roomId);
    ASSERT_EQ(t.game().gameRoom()->id, *joined->roomId);
    mate.room(*joined->roomId, "PLAYER_READY_FOR_GAME");
    ASSERT_TRUE(t.playUntil(
        [&] {
            drain();
            return t.model()->isState(C_King::MATCH_COMPLETE);
        },
        6000))
        << t.serverLog();
    mate.room(*joined->roomId, "KING_REMATCH");
    ASSERT_TRUE(t.runUntil(
        [&] {
            drain();
            return t.game().isInLobby() && !t.model();
        },
        120))
        << "still at the table\n"
        << t.serverLog();
    EXPECT_EQ(t.appModel().localPlayer->money, 0);
    EXPECT_EQ(t.storedNow().money, 0);
    t.run(2);
    auto windows = t.game().windows();
    ASSERT_EQ(windows.size(), 1u) << "the alert alone";
    auto* text = dynamic_cast<ui::Label*>(windows.back()->findByName("alertText"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), t.container()->get<LocaleController>()->getTranslation("T_InsufficientFunds"));
    t.tap(*windows.back()->findByName("okBut"));
    t.run(3);
    EXPECT_TRUE(t.game().windows().empty()) << "a window of the table came back over the lobby";
}

TEST(TableE2E, AGuestThatGivesUpInTheMiddlePaysTheEntryFee) {
    Table t("en", 1);
    ASSERT_NO_FATAL_FAILURE(t.start());
    const Stored before = t.storedNow();
    ASSERT_NO_FATAL_FAILURE(t.join(1));
    const std::int32_t fee = t.appModel().ENTRY_FEES[1];

    // Two games, so the score sheet has shown once; then give up while the third runs.
    ASSERT_TRUE(t.playUntil(
        [&] {
            const auto& s = t.model()->scores;
            std::size_t games = 0;
            if (s)
                for (const auto& c : *s) games += c.size();
            return games >= 2 && t.model()->isState(C_King::GAME_RUNNING);
        },
        300))
        << t.serverLog();
    for (const char* s : {"deal", "trick", "sheet"}) EXPECT_TRUE(t.shots.count(s)) << s;

    t.tap(*t.view()->findByName("ingameMenuIcon"));
    ASSERT_TRUE(t.runUntil(
        [&] {
            auto* menu = dynamic_cast<IngameMenu*>(t.view()->findByName("ingameMenu"));
            return menu && menu->optionsOpen() && menu->optionColumn()->alpha() >= 1;
        },
        3));
    auto* menu = dynamic_cast<IngameMenu*>(t.view()->findByName("ingameMenu"));
    t.tap(*menu->optionColumn()->getChildByName(IngameMenu::GIVE_UP));
    ASSERT_TRUE(t.runUntil(
        [&] { return t.game().windows().size() > 0 && t.game().windows().back()->alpha() >= 1; }, 3));
    t.shot("giveUp");
    auto* confirm = t.game().windows().back()->findByName("confirmBut");
    ASSERT_TRUE(confirm);
    t.tap(*confirm);
    ASSERT_TRUE(t.runUntil([&] { return t.game().isInLobby() && !t.model(); }, 10))
        << "windows " << t.game().windows().size() << " model " << (t.model() ? t.model()->state : "none");
    EXPECT_EQ(t.appModel().localPlayer->money, before.money - fee);
    ASSERT_TRUE(t.runUntil([&] { return t.storedNow().money == before.money - fee; }, 10))
        << "stored " << t.storedNow().money << ", before " << before.money << ", fee " << fee;
}

}  // namespace
