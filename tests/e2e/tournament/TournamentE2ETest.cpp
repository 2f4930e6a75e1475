// The whole app headless against a real king-server: a tournament whose phases the test steps
// (through the server's tournament clock file) is signed up for by touch, pays its winner once with
// the reward window and its coin flight, and pays nothing again after a restart; and the rankings
// window against a few thousand accounts shows the three rankings and the player's own row.
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <filesystem>
#include <fstream>
#include <string>

#include "../HeadlessApp.h"
#include "../ServerDatabase.h"
#include "ServerHarness.h"
#include "components/BaseButton.h"
#include "components/DynamicList.h"
#include "components/RankingWindow.h"
#include "components/TournamentRewardWin.h"
#include "components/TournamentWin.h"
#include "constants/C_Tournament.h"
#include "controllers/BaseGameController.h"
#include "controllers/LocaleController.h"
#include "controllers/RankingController.h"
#include "di/EventBus.h"
#include "di/ServiceContainer.h"
#include "events/ParticleEvent.h"
#include "models/AppModel.h"
#include "models/RankItem.h"
#include "models/ShortPlayer.h"
#include "models/TournamentModel.h"
#include "ui/Label.h"
#include "ui/List.h"

namespace fs = std::filesystem;

namespace {

const char* const kLanguages[] = {"tr", "en", "ar"};

// The text of the first label of that name under `root`, depth first.
std::string labelText(const display::DisplayObject& root, const std::string& name) {
    const auto* sprite = dynamic_cast<const display::Sprite*>(&root);
    if (!sprite) return "<none>";
    for (const auto& child : sprite->children()) {
        if (child->name() == name)
            if (const auto* label = dynamic_cast<const ui::Label*>(child.get())) return label->text();
        if (std::string t = labelText(*child, name); t != "<none>") return t;
    }
    return "<none>";
}

// App time follows the wall clock: the app's own countdown reloads the tournament at each phase end.
struct App : e2e::HeadlessApp {
    explicit App(const display::WindowOptions& options = e2e::headlessWindow(), Clock clock = Clock::Scaled)
        : e2e::HeadlessApp(clock, 1, options) {}
    BaseGameController& game() { return *container()->get<BaseGameController>("gameController"); }
    AppModel& model() { return *container()->get<AppModel>(); }
    TournamentModel& tournament() { return *container()->get<TournamentModel>(); }
    template <class W>
    std::shared_ptr<W> windowOf() {
        for (const auto& w : game().windows())
            if (auto m = std::dynamic_pointer_cast<W>(w)) return m;
        return nullptr;
    }
    bool inLobby() { return container() && game().isInLobby() && model().localPlayer; }
    void shot(const std::string& name) {
        const std::string path = std::string(KING_SHOT_DIR) + "/" + name + ".png";
        ASSERT_TRUE(window.renderToPng(path));
        EXPECT_GT(e2e::colourCount(path), 20u) << name << " looks blank";
    }
    // Opens the tournament window from the lobby's button and waits for the server's answer.
    std::shared_ptr<TournamentWin> openTournament() {
        if (!runUntil([&] { return find("tournamentButton") != nullptr; }, 5)) return nullptr;
        run(0.3);
        tapOn(*find("tournamentButton"));
        if (!runUntil([&] { return windowOf<TournamentWin>() != nullptr; }, 5)) return nullptr;
        run(0.6);
        return windowOf<TournamentWin>();
    }
    // The tournament window in each language, closed again after each.
    void tournamentShots(const std::string& name, std::int32_t phase) {
        for (int lang = 0; lang < 3; ++lang) {
            container()->get<LocaleController>()->setLocale(lang);
            run(0.3);
            auto win = openTournament();
            ASSERT_TRUE(win) << "no tournament window";
            ASSERT_EQ(tournament().phase, phase) << "the phase ended before its pictures were taken";
            shot("tournament-" + name + "-" + kLanguages[lang]);
            win->close();
            ASSERT_TRUE(runUntil([&] { return windowOf<TournamentWin>() == nullptr; }, 5));
        }
    }
};

// The time the server reckons the tournament's phases at. It stands still until the test moves
// it, so a slow start (a sanitizer build) never eats a phase; each step is written whole (a rename),
// so the server never reads half a number.
class TournamentClock {
public:
    explicit TournamentClock(fs::path file) : file_(std::move(file)) {}
    ~TournamentClock() {
        std::error_code ec;
        fs::remove(file_, ec);
    }
    const fs::path& file() const { return file_; }
    void set(std::int64_t unixSeconds) {
        const fs::path part = file_.string() + ".part";
        std::ofstream(part) << unixSeconds << "\n";
        fs::rename(part, file_);
    }

private:
    fs::path file_;
};

class TournamentE2E : public ::testing::Test {
protected:
    void TearDown() override {
        std::error_code ec;
        if (!settingsFile_.empty()) fs::remove(settingsFile_, ec);
    }
    fs::path settingsFile_;
};

TEST_F(TournamentE2E, SignUpByTouchPaysTheFeeAndTheWinnerIsPaidOnceAcrossARestart) {
    // Each phase is held 2 s before its end, so the app's countdown reloads every 2 s and sees the
    // next phase soon after the test steps the clock into it; the results last past the test.
    const std::int64_t cycleStart = 1'000'000'000;
    const std::string base =
        (fs::temp_directory_path() / ("king-e2e-tournament-" + std::to_string(::getpid()))).string();
    TournamentClock clock(base + ".clock");
    clock.set(cycleStart + 58);
    settingsFile_ = base + ".json";
    std::ofstream(settingsFile_)
        << R"({"tournament": {"tier": 0, "fee": 500, "prizePool": 1000, "cycleStart": )" << cycleStart
        << R"(, "upcomingSeconds": 60, "runningSeconds": 60, "resultsSeconds": 600,
                                       "payoutPercents": [100], "clockFile": ")"
        << clock.file().string() << R"("}})";
    itest::ServerProcess server({"--settings", settingsFile_.string()});
    fs::create_directories(server.dir() / "data");
    e2e::ServerSettings pointed(server.port(), server.dir() / "data");

    int accountId = 0;
    std::int64_t paidUp = 0;
    {
        App a;
        ASSERT_TRUE(a.runUntil([&] { return a.inLobby(); }, 60)) << "no lobby\n" << server.log();
        accountId = a.model().localPlayer->userDbId;
        const std::int64_t before = itest::storedMoney(server, accountId);
        ASSERT_GT(before, 500);

        a.tournamentShots("upcoming", C_Tournament::PHASE_UPCOMING);
        auto win = a.openTournament();
        ASSERT_TRUE(win);
        ASSERT_EQ(a.tournament().phase, C_Tournament::PHASE_UPCOMING);
        ASSERT_FALSE(a.tournament().signedUp);
        auto* signUp = win->findByName("signUpBut");
        ASSERT_NE(signUp, nullptr);
        ASSERT_TRUE(signUp->visible());
        const int shown = a.model().localPlayer->money;
        a.tapOn(*signUp);
        ASSERT_TRUE(a.runUntil([&] { return a.tournament().signedUp; }, 5)) << "no sign-up";
        EXPECT_EQ(a.model().localPlayer->money, shown - 500);
        paidUp = itest::storedMoney(server, accountId);
        EXPECT_EQ(paidUp, before - 500);
        a.run(0.5);
        a.shot("tournament-signed-up");
        win->close();
        ASSERT_TRUE(a.runUntil([&] { return a.windowOf<TournamentWin>() == nullptr; }, 5));

        // A whole match takes minutes, so the match won at the tournament's tier is written to the
        // store as an operator would.
        ASSERT_EQ(
            e2e::sql(server.databasePath(), "UPDATE tournament_entries SET score = 3 WHERE account_id = " +
                                                std::to_string(accountId) + " RETURNING score"),
            3);

        clock.set(cycleStart + 60 + 58);
        ASSERT_TRUE(a.runUntil([&] { return a.tournament().phase == C_Tournament::PHASE_RUNNING; }, 15))
            << "the tournament does not start";
        a.tournamentShots("running", C_Tournament::PHASE_RUNNING);

        // The results: the app reloads at the phase's end and shows the one entrant's prize.
        int flights = 0;
        a.container()->eventBus()->on(
            ParticleEvent::ANIMATE, [&](di::Event&) { ++flights; }, &flights);
        clock.set(cycleStart + 120);
        ASSERT_TRUE(a.runUntil([&] { return a.windowOf<TournamentRewardWin>() != nullptr; }, 15))
            << "no reward window";
        EXPECT_EQ(a.tournament().phase, C_Tournament::PHASE_RESULTS);
        EXPECT_EQ(a.tournament().prizePool, 1500);
        a.run(0.8);
        a.shot("tournament-reward-ar");
        EXPECT_EQ(itest::storedMoney(server, accountId), paidUp + 1500);
        auto* claim = a.windowOf<TournamentRewardWin>()->findByName("claimBut");
        ASSERT_NE(claim, nullptr);
        a.tapOn(*claim);
        ASSERT_TRUE(a.runUntil([&] { return a.windowOf<TournamentRewardWin>() == nullptr; }, 5));
        EXPECT_EQ(flights, 1) << "the coins fly to the money counter";
        a.container()->eventBus()->offAll(&flights);
        EXPECT_EQ(a.model().localPlayer->money, shown - 500 + 1500);
        a.run(1);
        EXPECT_EQ(itest::storedMoney(server, accountId), paidUp + 1500) << "the claim pays nothing more";
        EXPECT_EQ(a.windowOf<TournamentRewardWin>(), nullptr);
    }

    // A restart: the same device logs in again, sees the results and is neither paid nor shown the
    // reward again.
    App b;
    ASSERT_TRUE(b.runUntil([&] { return b.inLobby(); }, 60)) << "no lobby after the restart";
    EXPECT_EQ(b.model().localPlayer->userDbId, accountId);
    b.tournamentShots("results", C_Tournament::PHASE_RESULTS);
    EXPECT_EQ(b.tournament().phase, C_Tournament::PHASE_RESULTS);
    EXPECT_EQ(b.windowOf<TournamentRewardWin>(), nullptr);
    EXPECT_EQ(itest::storedMoney(server, accountId), paidUp + 1500);
    EXPECT_EQ(b.model().localPlayer->money, paidUp + 1500);

    // The reward window in the other languages, for its looks only.
    for (int lang = 0; lang < 2; ++lang) {
        b.container()->get<LocaleController>()->setLocale(lang);
        b.run(0.3);
        ASSERT_TRUE(b.runUntil([&] { return b.find("tournamentButton") != nullptr; }, 5));
        auto reward = b.game().displayWindow(std::make_shared<TournamentRewardWin>(1500));
        b.run(0.8);
        b.shot(std::string("tournament-reward-") + kLanguages[lang]);
        b.game().closeAllWindows();
        b.run(0.5);
    }
    EXPECT_EQ(itest::storedMoney(server, accountId), paidUp + 1500);
}

// The results of a tournament the player did not enter: the window lists the final standings
// best first and, under the phase text, counts down to the next tournament, in each language and
// at 16:9 and 19.5:9.
TEST_F(TournamentE2E, TheResultsShowTheFinalStandingsAndTheTimeToTheNextTournament) {
    const std::int64_t cycleStart = 1'000'000'000;
    const std::string base =
        (fs::temp_directory_path() / ("king-e2e-results-" + std::to_string(::getpid()))).string();
    TournamentClock clock(base + ".clock");
    clock.set(cycleStart + 5);
    settingsFile_ = base + ".json";
    std::ofstream(settingsFile_)
        << R"({"tournament": {"tier": 0, "fee": 500, "prizePool": 1000, "cycleStart": )" << cycleStart
        << R"(, "upcomingSeconds": 60, "runningSeconds": 60, "resultsSeconds": 600,
                                       "payoutPercents": [70, 30], "clockFile": ")"
        << clock.file().string() << R"("}})";
    itest::ServerProcess server({"--settings", settingsFile_.string()});

    // Three entrants whose matches the store is given as an operator would: 1, 5 and 3 points.
    std::vector<std::string> best;  // their names, best first
    {
        const int scores[] = {1, 5, 3};
        std::vector<std::pair<int, std::string>> entrants;
        for (int score : scores) {
            itest::TestClient c(server.port());
            auto login = c.login();
            ASSERT_TRUE(login) << server.log();
            c.zone("SIGN_UP_TOURNAMENT");
            ASSERT_TRUE(c.reply("SIGN_UP_TOURNAMENT")) << server.log();
            const int id = login->getInt("userId");
            ASSERT_EQ(e2e::sql(server.databasePath(),
                               "UPDATE tournament_entries SET score = " + std::to_string(score) +
                                   " WHERE account_id = " + std::to_string(id) + " RETURNING score"),
                      score);
            entrants.emplace_back(score, "Player" + std::to_string(id));
        }
        std::sort(entrants.begin(), entrants.end(),
                  [](const auto& x, const auto& y) { return x.first > y.first; });
        for (const auto& e : entrants) best.push_back(e.second);
    }
    // 500 s of the results are left when the app comes.
    clock.set(cycleStart + 120 + 100);
    fs::create_directories(server.dir() / "data");
    e2e::ServerSettings pointed(server.port(), server.dir() / "data");

    for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{2340, 1080}}) {
        display::WindowOptions o = e2e::headlessWindow();
        o.width = w;
        o.height = h;
        // The server's clock stands still, so the app's may run as fast as it goes.
        App a(o, e2e::HeadlessApp::Clock::BackToBack);
        ASSERT_TRUE(a.runUntil([&] { return a.inLobby(); }, 60)) << "no lobby\n" << server.log();
        for (int lang = 0; lang < 3; ++lang) {
            SCOPED_TRACE(std::string(kLanguages[lang]) + " " + std::to_string(w) + "x" + std::to_string(h));
            auto locale = a.container()->get<LocaleController>();
            locale->setLocale(lang);
            a.run(0.3);
            auto win = a.openTournament();
            ASSERT_TRUE(win) << "no tournament window";
            a.run(1.2);  // a tick or two
            ASSERT_EQ(a.tournament().phase, C_Tournament::PHASE_RESULTS);
            EXPECT_EQ(labelText(*win, "phaseText"), locale->getTranslation("T_TournResults"));
            // The time to the next tournament as hours, minutes and seconds: 500 s, less what the
            // app's own clock has counted since the reply.
            const std::string countdown = labelText(*win, "countdownText");
            ASSERT_EQ(countdown.size(), 8u) << "'" << countdown << "'";
            EXPECT_EQ(countdown.substr(0, 4), "00:0");
            const int left = std::stoi(countdown.substr(3, 2)) * 60 + std::stoi(countdown.substr(6, 2));
            EXPECT_LE(left, 500);
            EXPECT_GT(left, 400);

            // The final standings, best first, each row on the screen.
            win->rankList()->validate();
            std::vector<std::pair<std::string, std::string>> rows;
            for (const auto& r : win->rankList()->activeRenderers()) {
                if (!r->visible()) continue;
                rows.emplace_back(labelText(*r, "name"), labelText(*r, "score"));
                const auto b = r->getBounds(nullptr);
                EXPECT_GE(b.x, 0);
                EXPECT_LE(b.x + b.width, static_cast<float>(w));
            }
            ASSERT_EQ(rows.size(), 3u);
            const char* scores[] = {"5", "3", "1"};
            for (std::size_t i = 0; i < 3; ++i) {
                EXPECT_EQ(rows[i].first, best[i]);
                EXPECT_EQ(rows[i].second, scores[i]);
            }
            a.shot("tournament-results-standings-" + std::string(kLanguages[lang]) + "-" + std::to_string(w) +
                   "x" + std::to_string(h));
            win->close();
            ASSERT_TRUE(a.runUntil([&] { return a.windowOf<TournamentWin>() == nullptr; }, 5));
        }
    }
}

TEST(RankingsE2E, TheRankingsWindowShowsTheThreeRankingsAndTheOwnRowAmongThousands) {
    itest::ServerProcess server;
    // 3000 accounts before the app's: coins 15 to 30005 (none ties with a new player's 5000),
    // victories 0 to 49, levels 1 to 30.
    ASSERT_EQ(e2e::sql(server.databasePath(),
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                       "INSERT INTO accounts(device_hash, user_name, guest, money, experience, level, "
                       "victories, created_at) "
                       "SELECT 'seed' || i, 'Seed' || i, 1, i * 10 + 5, 0, 1 + i % 30, i % 50, 0 FROM n "
                       "RETURNING 1"),
              1);
    fs::create_directories(server.dir() / "data");
    e2e::ServerSettings pointed(server.port(), server.dir() / "data");
    App a;
    ASSERT_TRUE(a.runUntil([&] { return a.inLobby(); }, 60)) << "no lobby\n" << server.log();
    ASSERT_EQ(a.model().localPlayer->money, 5000);

    const struct {
        const char* type;
        int topValue;
    } rankings[] = {{"money", 30005}, {"victories", 49}, {"level", 30}};
    for (int lang = 0; lang < 3; ++lang) {
        a.container()->get<LocaleController>()->setLocale(lang);
        a.run(0.3);
        ASSERT_TRUE(a.runUntil([&] { return a.find("rankButton") != nullptr; }, 5));
        a.run(0.3);
        a.tapOn(*a.find("rankButton"));
        ASSERT_TRUE(a.runUntil([&] { return a.windowOf<RankingWindow>() != nullptr; }, 5)) << "no rankings";
        auto win = a.windowOf<RankingWindow>();
        for (std::size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(std::string(rankings[i].type) + " " + kLanguages[lang]);
            // The window opens on the ranking chosen last; a filter takes no tap while a ranking
            // loads, and a tap on the chosen one does nothing.
            ASSERT_TRUE(a.runUntil(
                [&] { return win->rankList->dataProvider() && win->rankList->dataProvider()->length() > 0; },
                5));
            a.run(RankingController::LOADING_HOLD * 2);
            a.tapOn(*win->filterButton(i));
            auto topRow = [&]() -> const RankItem* {
                const auto& rows = win->rankList->dataProvider();
                if (!rows || rows->length() == 0) return nullptr;
                const auto& top = std::any_cast<const RankItem&>(rows->getItemAt(0));
                return top.rankType == rankings[i].type ? &top : nullptr;
            };
            auto ownRow = [&]() -> const RankItem* {
                const auto& rows = win->ownRow()->dataProvider();
                if (!rows || rows->length() != 1) return nullptr;
                const auto& own = std::any_cast<const RankItem&>(rows->getItemAt(0));
                return own.rankType == rankings[i].type && own.rank > 0 ? &own : nullptr;
            };
            ASSERT_TRUE(a.runUntil([&] { return topRow() && ownRow(); }, 5)) << "no rows";
            EXPECT_EQ(topRow()->rank, 1);
            const int top = i == 0 ? topRow()->money : i == 1 ? topRow()->victories : topRow()->level;
            EXPECT_EQ(top, rankings[i].topValue);
            if (i == 0) {
                EXPECT_EQ(ownRow()->rank, 2502) << "2501 seeded accounts have more coins";
                EXPECT_EQ(ownRow()->money, 5000);
            } else {
                EXPECT_GT(ownRow()->rank, 1);
            }
            a.run(0.6);
            a.shot(std::string("rankings-") + rankings[i].type + "-" + kLanguages[lang]);
        }
        win->close();
        ASSERT_TRUE(a.runUntil([&] { return a.windowOf<RankingWindow>() == nullptr; }, 5));
    }
}

}  // namespace
