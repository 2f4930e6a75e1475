// The whole app headless against a real king-server at the card table. A new guest joins a table
// and plays a whole match by touching the screen positions of its cards and contract buttons
// (found by name), choosing only what the table shows: enabled buttons, cards tinted playable.
// The match ends with the score sheet over the results; the figures shown match the server's
// stored ones; Rematch starts the next match in the same room. A second guest gives up in the
// middle and pays the entry fee. Screenshots in Turkish and English are saved and checked.
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "../HeadlessApp.h"
#include "KingServer.h"
#include "Orlenta.h"
#include "components/BaseWindow.h"
#include "components/IngameMenu.h"
#include "controllers/LocaleController.h"
#include "di/ServiceContainer.h"
#include "display/Image.h"
#include "display/Window.h"
#include "events/AppEvent.h"
#include "king/components/CardZoneComp.h"
#include "king/components/ContractSelector.h"
#include "king/components/KingResultWin.h"
#include "king/components/ScoreWin.h"
#include "king/constants/C_King.h"
#include "king/controllers/KingController.h"
#include "king/models/KingModel.h"
#include "king/views/KingView.h"
#include "models/AppModel.h"
#include "runtime/AppFolder.h"
#include "runtime/FrameLoop.h"
#include "runtime/Lifecycle.h"
#include "runtime/Settings.h"
#include "tween/Manager.h"
#include "ui/Label.h"
#include "views/BaseMain.h"

namespace fs = std::filesystem;

namespace {

struct Stored {
    std::int64_t money = -1, experience = -1;
};

Stored stored(const fs::path& database) {
    sqlite3* db = nullptr;
    Stored s;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT money, experience FROM accounts ORDER BY id DESC LIMIT 1", -1, &st,
                               nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW) {
            s.money = sqlite3_column_int64(st, 0);
            s.experience = sqlite3_column_int64(st, 1);
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return s;
}

// The server's waits (turn times, bot delays, pauses) run at this fraction of real time and the
// app's clock as much faster, so both keep the same game time and a whole match takes well under
// a minute. A sanitizer build draws its frames several times slower; at the same scale its clock
// would hit the longest frame and fall behind the server.
#if defined(__SANITIZE_ADDRESS__)
constexpr double kTimeScale = 0.06;
#else
constexpr double kTimeScale = 0.0125;
#endif

std::string scaledServerSettings() {
    return "{\"roomTimeScale\": " + std::to_string(kTimeScale) + ", \"tickSeconds\": 0.01}";
}

// Every frame is drawn and presented; on a small screen the software renderer keeps up with the
// scaled pace.
display::WindowOptions tableWindow() {
    display::WindowOptions o = e2e::headlessWindow();
    o.width = 320;
    o.height = 180;
    return o;
}

fs::path freshFolder(const std::string& name) {
    const fs::path dir =
        fs::temp_directory_path() / ("king-e2e-table-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// One run of the app against its own server, in one language.
class Table {
public:
    Table(const std::string& name, int locale)
        : name_(name),
          locale_(locale),
          dir_(freshFolder(name)),
          server_(std::make_unique<apptest::KingServer>(dir_, scaledServerSettings())),
          pointed_(server_->port(), dir_ / "data"),
          app_(kTimeScale, tableWindow()) {}
    ~Table() {
        app_.app.reset();
        server_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    di::ServiceContainer* container() { return app_.container(); }
    AppModel& appModel() { return *container()->get<AppModel>(); }
    KingController& game() { return *container()->get<KingController>("gameController"); }
    std::shared_ptr<KingModel> model() { return game().kingModel(); }
    KingView* view() { return dynamic_cast<KingView*>(game().mainView().get()); }
    Stored storedNow() { return stored(server_->database()); }
    std::string serverLog() { return server_->log(); }

    double step() { return app_.step(); }
    template <class F>
    bool runUntil(F done, double seconds) {
        return app_.runUntil(done, seconds);
    }
    void run(double seconds) { app_.run(seconds); }

    // Up to the lobby with the guest logged in, in the run's language.
    void start() {
        ASSERT_TRUE(
            runUntil([&] { return container() && appModel().localPlayer && game().isInLobby(); }, 120))
            << "no lobby with a player";
        container()->get<LocaleController>()->setLocale(locale_);
        run(1);
    }
    void join(int tier) {
        AppEvent e(AppEvent::START_GAME_REQ, tier);
        container()->eventBus()->dispatchEvent(e);
        ASSERT_TRUE(runUntil([&] { return model() && view() && !model()->state.empty(); }, 30))
            << "no table\n"
            << serverLog();
    }

    void tapAt(display::Point p) { app_.window.stage().touchProcessor().tap(p.x, p.y); }
    void tap(display::DisplayObject& obj) {
        const auto b = obj.getBounds(nullptr);
        tapAt({b.x + b.width / 2, b.y + b.height / 2});
    }

    void shot(const std::string& what) {
        const std::string path = std::string(KING_SHOT_DIR) + "/" + name_ + "-" + what + ".png";
        ASSERT_TRUE(app_.window.renderToPng(path));
        EXPECT_GT(e2e::colourCount(path), 40u) << what << " looks blank";
        shots.insert(what);
    }

    // The window of that class on top of the stack, fully faded in.
    template <class W>
    W* shownWindow() {
        auto ws = game().windows();
        if (ws.empty()) return nullptr;
        for (auto it = ws.rbegin(); it != ws.rend(); ++it) {
            if (!(*it)->visible() || (*it)->isClosing) continue;
            auto* w = dynamic_cast<W*>(it->get());
            return w && w->alpha() >= 1 && !tween::isTweening(*it) ? w : nullptr;
        }
        return nullptr;
    }

    bool myTurn() {
        auto m = model();
        if (!m || !m->playAllowed() || m->calcBotMove()) return false;
        const KingPlayerModel* me = m->me();
        return me && me->isActive;
    }

    // An enabled contract button, as the selector shows it.
    display::DisplayObject* contractButton() {
        auto* selector = view() ? view()->findByName("contractSelector") : nullptr;
        if (!selector || !selector->visible() || selector->alpha() < 1 || !selector->touchable())
            return nullptr;
        std::vector<std::string> names;
        for (const char* suit : {"CLUB", "DIAMOND", "HEART", "SPADE"})
            names.push_back(ContractSelector::trumpName(suit));
        for (int id = 1; id <= 6; ++id) names.push_back(ContractSelector::contractName(id));
        for (const auto& n : names) {
            auto* b = selector->findByName(n);
            if (b && b->visible() && b->touchable() && b->alpha() >= 1 && !tween::isTweening(b)) return b;
        }
        return nullptr;
    }

    // A card of the own hand that the table tints playable, at rest in the fan.
    CardComp* playableCard() {
        auto* hand = view() ? dynamic_cast<CardZoneComp*>(view()->findByName("handZone_0")) : nullptr;
        if (!hand || hand->layoutPending()) return nullptr;
        for (const auto& card : hand->cardViews()) {
            const auto& face = card->faceBackground();
            if (!face || !card->faceShown() || card->parent() != hand || tween::isTweening(card)) continue;
            if (face->color() == CardComp::PLAYABLE_TINT && !tween::isTweening(face)) return card.get();
        }
        return nullptr;
    }

    // Plays a card by a double tap on the strip of it that the fan leaves uncovered.
    void doubleTap(CardComp& card) {
        const display::Point p = card.localToGlobal({-card.cardWidth() / 2 + card.cardWidth() * 0.12f, 0});
        tapAt(p);
        step();
        tapAt(p);
    }

    std::size_t playZoneCards() {
        auto* play = view() ? dynamic_cast<CardZoneComp*>(view()->findByName("playZone")) : nullptr;
        return play && play->zone() ? play->zone()->cards.size() : 0;
    }

    // Plays on by touches until `done` or `seconds` of app time; closes each score sheet with its OK
    // button once it has been read for `readSheetFor` seconds; takes the screenshots of the deal,
    // the contract choice, a full trick and the score sheet once.
    template <class F>
    bool playUntil(F done, double seconds, double readSheetFor = 0) {
        double waitAct = 0, dealtFor = 0, trickFor = 0, selectFor = 0, sheetFor = 0;
        for (double t = 0; t < seconds;) {
            const double dt = step();
            t += dt;
            if (done()) return true;
            waitAct -= dt;
            auto m = model();
            if (!m) return false;
            if (auto* sheet = shownWindow<ScoreWin>()) {
                if (!shots.count("sheet")) shot("sheet");
                if (done()) return true;
                sheetFor += dt;
                if (waitAct <= 0 && sheetFor >= readSheetFor) {
                    if (auto* ok = sheet->findByName("okBut")) tap(*ok);
                    waitAct = 1;
                }
                continue;
            }
            sheetFor = 0;
            if (!shots.count("deal") && m->isState(C_King::SELECT_CONTRACT)) {
                dealtFor += dt;
                if (dealtFor > 1.2) shot("deal");
            }
            if (!shots.count("trick") && playZoneCards() == 4) {
                trickFor += dt;
                if (trickFor > 0.6) shot("trick");
            } else {
                trickFor = 0;
            }
            // The choice waits until the dealt cards have landed, as a player would.
            selectFor = m->isState(C_King::SELECT_CONTRACT) ? selectFor + dt : 0;
            if (waitAct > 0 || !myTurn()) continue;
            if (m->isState(C_King::SELECT_CONTRACT) && selectFor > 1.5) {
                if (auto* b = contractButton()) {
                    if (!shots.count("contract")) shot("contract");
                    tap(*b);
                    ++contractsChosen;
                    waitAct = 1;
                }
            } else if (m->isState(C_King::GAME_RUNNING)) {
                if (auto* card = playableCard()) {
                    doubleTap(*card);
                    ++cardsPlayed;
                    waitAct = 0.6;
                }
            }
        }
        return false;
    }

    std::set<std::string> shots;
    int contractsChosen = 0, cardsPlayed = 0;

private:
    std::string name_;
    int locale_;
    fs::path dir_;
    std::unique_ptr<apptest::KingServer> server_;
    e2e::ServerSettings pointed_;
    e2e::HeadlessApp app_;
};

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
TEST(TableE2E, DISABLED_APlayerWhoReadsEveryScoreSheetLosesNoTurn) {
    Table t("reader", 1);
    ASSERT_NO_FATAL_FAILURE(t.start());
    ASSERT_NO_FATAL_FAILURE(t.join(0));
    ASSERT_TRUE(t.model()->me());
    const std::int32_t timeoutsAllowed = t.model()->me()->timeoutsRemaining;
    ASSERT_TRUE(t.playUntil(
        [&] { return t.shownWindow<ScoreWin>() && t.model()->isState(C_King::MATCH_COMPLETE); }, 2500, 10))
        << "the match did not end; cards played " << t.cardsPlayed << "\n"
        << t.serverLog();
    const KingPlayerModel* me = t.model()->me();
    ASSERT_TRUE(me);
    EXPECT_EQ(me->timeoutsRemaining, timeoutsAllowed) << "own turns played by the turn timer's bot";
    EXPECT_GT(t.cardsPlayed, 40);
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
