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

#include "KingServer.h"
#include "../HeadlessApp.h"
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

constexpr double kFrame = 1.0 / 60;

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

// One run of the app against its own server, in one language.
class Table {
public:
    Table(const std::string& name, int locale) : name_(name), locale_(locale) {
        dir_ = fs::temp_directory_path() / ("king-e2e-table-" + name + "-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        server_ = std::make_unique<apptest::KingServer>(dir_);
        runtime::Settings::global().set(runtime::Settings::APP_FOLDER,
                                        e2e::makeAppFolder(dir_, server_->port(), KING_ASSET_DIR).string());
        runtime::Settings::global().set(runtime::Settings::DATA_FOLDER, (dir_ / "data").string());
        steps_[0] = loop_.add(runtime::FramePhase::Tweens, [this](double dt) { tweens_.advance(dt); });
        steps_[1] = loop_.add(runtime::FramePhase::EnterFrame, [this](double dt) {
            if (app_ && app_->gpuDisplay().running) window_.stage().advanceFrame(dt);
        });
        NativeStage native{window_, loop_, lifecycle_, runtime::DeviceProfile{},
                           runtime::AppFolder::get().root()};
        app_ = std::make_unique<Orlenta>(native);
        lifecycle_.activate();
    }
    ~Table() {
        app_.reset();
        server_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    BaseMain& root() { return *app_->gpuDisplay().root; }
    di::ServiceContainer* container() {
        return app_->gpuDisplay().root ? root().serviceContainer() : nullptr;
    }
    AppModel& appModel() { return *container()->get<AppModel>(); }
    KingController& game() { return *container()->get<KingController>("gameController"); }
    std::shared_ptr<KingModel> model() { return game().kingModel(); }
    KingView* view() { return dynamic_cast<KingView*>(game().mainView().get()); }
    Stored storedNow() { return stored(server_->database()); }
    std::string serverLog() { return server_->log(); }

    void step() {
        loop_.step(kFrame);
        // The server answers in real time; app time runs on by frames.
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    template <class F>
    bool runUntil(F done, double seconds) {
        for (double t = 0; t < seconds; t += kFrame) {
            step();
            if (done()) return true;
        }
        return false;
    }
    void run(double seconds) {
        runUntil([] { return false; }, seconds);
    }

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

    void tapAt(display::Point p) { window_.stage().touchProcessor().tap(p.x, p.y); }
    void tap(display::DisplayObject& obj) {
        const auto b = obj.getBounds(nullptr);
        tapAt({b.x + b.width / 2, b.y + b.height / 2});
    }

    void shot(const std::string& what) {
        const std::string path = std::string(KING_SHOT_DIR) + "/" + name_ + "-" + what + ".png";
        ASSERT_TRUE(window_.renderToPng(path));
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

    // Plays on by touches until `done`; closes each score sheet with its OK button; takes the
    // screenshots of the deal, the contract choice, a full trick and the score sheet once.
    template <class F>
    bool playUntil(F done, double realSeconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
        double waitAct = 0, dealtFor = 0, trickFor = 0, selectFor = 0;
        while (std::chrono::steady_clock::now() < end) {
            step();
            if (done()) return true;
            waitAct -= kFrame;
            auto m = model();
            if (!m) return false;
            if (auto* sheet = shownWindow<ScoreWin>()) {
                if (!shots.count("sheet")) shot("sheet");
                if (done()) return true;
                if (waitAct <= 0) {
                    if (auto* ok = sheet->findByName("okBut")) tap(*ok);
                    waitAct = 1;
                }
                continue;
            }
            if (!shots.count("deal") && m->isState(C_King::SELECT_CONTRACT)) {
                dealtFor += kFrame;
                if (dealtFor > 1.2) shot("deal");
            }
            if (!shots.count("trick") && playZoneCards() == 4) {
                trickFor += kFrame;
                if (trickFor > 0.6) shot("trick");
            } else {
                trickFor = 0;
            }
            // The choice waits until the dealt cards have landed, as a player would.
            selectFor = m->isState(C_King::SELECT_CONTRACT) ? selectFor + kFrame : 0;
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
    tween::ScopedManager tweens_;
    runtime::FrameLoop loop_;
    runtime::Lifecycle lifecycle_;
    display::Window window_{[] {
        display::WindowOptions o;
        o.headless = true;
        return o;
    }()};
    runtime::StepHandle steps_[2];
    std::unique_ptr<Orlenta> app_;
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
        [&] { return t.shownWindow<ScoreWin>() && t.model()->isState(C_King::MATCH_COMPLETE); }, 1200))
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
