// A player at the card table: the whole app headless against its own king-server at the room
// time scale, playing by touching the screen positions of its cards and contract buttons (found by
// name) and choosing only what the table shows: enabled buttons, cards tinted playable.
#pragma once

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

#include "HeadlessApp.h"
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

namespace tabletest {

namespace fs = std::filesystem;

struct Stored {
    std::int64_t money = -1, experience = -1;
};

inline Stored stored(const fs::path& database) {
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

// `more`: further members of the settings object, e.g. "\"startMoney\": 100".
inline std::string scaledServerSettings(double timeScale = kTimeScale, const std::string& more = {}) {
    return "{\"roomTimeScale\": " + std::to_string(timeScale) + ", \"tickSeconds\": 0.01" +
           (more.empty() ? "" : ", " + more) + "}";
}

// Every frame is drawn and presented; on a small screen the software renderer keeps up with the
// scaled pace.
inline display::WindowOptions tableWindow() {
    display::WindowOptions o = e2e::headlessWindow();
    o.width = 320;
    o.height = 180;
    return o;
}

inline fs::path freshFolder(const std::string& name) {
    const fs::path dir =
        fs::temp_directory_path() / ("king-e2e-table-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

struct TableOptions {
    double timeScale = kTimeScale;
    display::WindowOptions window = tableWindow();
    // Frames of 1/60 s of app time at 60 / timeScale a second, instead of the scaled clock.
    bool fixedFrames = false;
    bool shots = true;
    // Further server settings (members of its settings object).
    std::string settings = {};
};

// One run of the app against its own server, in one language.
class Table {
public:
    Table(const std::string& name, int locale, const TableOptions& options = {})
        : name_(name),
          locale_(locale),
          takeShots_(options.shots),
          dir_(freshFolder(name)),
          server_(std::make_unique<apptest::KingServer>(
              dir_, scaledServerSettings(options.timeScale, options.settings))),
          pointed_(server_->port(), dir_ / "data"),
          app_(options.fixedFrames ? e2e::HeadlessApp::Clock::Paced : e2e::HeadlessApp::Clock::Scaled,
               options.timeScale, options.window) {}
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
    std::uint16_t serverPort() const { return server_->port(); }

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

    e2e::HeadlessApp& app() { return app_; }

    void shot(const std::string& what) {
        if (!takeShots_) {
            shots.insert(what);
            return;
        }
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
    bool takeShots_;
    fs::path dir_;
    std::unique_ptr<apptest::KingServer> server_;
    e2e::ServerSettings pointed_;
    e2e::HeadlessApp app_;
};

}  // namespace tabletest
