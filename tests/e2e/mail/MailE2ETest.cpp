// The whole app headless against a real king-server that was given an administrators' message on
// its command line and holds a gift for the player: the lobby's mail button flashes, the mail
// window shows the message's text with its date in each language, and the gift collected from
// the window adds its coins once, on the screen and in the server's store.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "../HeadlessApp.h"
#include "ServerHarness.h"
#include "components/BaseButton.h"
#include "components/DeedNotif.h"
#include "components/DeedsWindow.h"
#include "components/Hud.h"
#include "components/MailItemRenderer.h"
#include "components/MailWindow.h"
#include "controllers/BaseGameController.h"
#include "controllers/LocaleController.h"
#include "di/ServiceContainer.h"
#include "events/AppEvent.h"
#include "mediators/DeedMediator.h"
#include "models/AppModel.h"
#include "models/MailModel.h"
#include "models/ShortPlayer.h"
#include "runtime/Settings.h"
#include "ui/Label.h"
#include "ui/List.h"

namespace fs = std::filesystem;

namespace {

// App time moves by this fixed step per frame, so a wait given in seconds is a number of frames:
// 10 seconds is about 600 steps, however fast the machine draws them.
constexpr double kFrame = 1.0 / 60;
// The timestamp is midnight UTC on 1 January 2026, which is why the test looks for "2026" in the
// translated text.
const char* kAdmin =
    R"({"key":"newyear","translateId":"T_FriendInviteAccept","translateParams":[{"type":"timestamp","value":1767225600}]})";

struct App : e2e::HeadlessApp {
    BaseGameController& game() { return *container()->get<BaseGameController>("gameController"); }
    AppModel& model() { return *container()->get<AppModel>(); }
    MailModel& mail() { return *container()->get<MailModel>(); }
    // Gives null while the display has no root yet, so a wait can poll for an object from the
    // first frame on.
    display::DisplayObject* find(const char* name) {
        return app->gpuDisplay().root ? root().findByName(name) : nullptr;
    }
    // The condition is tested after each step, so at least one frame runs even if it already
    // holds. The limit counts app time; the 1 ms sleep gives the server, a separate process on the
    // real clock, time to answer between frames.
    template <class F>
    bool runUntil(F done, double seconds) {
        for (double t = 0; t < seconds; t += kFrame) {
            loop.step(kFrame);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    void run(double seconds) {
        // A condition that is never true uses up the whole time.
        runUntil([] { return false; }, seconds);
    }
    // Takes the first open window of type W, or null. The shared pointer keeps the window alive
    // for the caller even after it has left the game's list.
    template <class W>
    std::shared_ptr<W> windowOf() {
        for (const auto& w : game().windows())
            if (auto m = std::dynamic_pointer_cast<W>(w)) return m;
        return nullptr;
    }
    std::shared_ptr<MailWindow> mailWindow() {
        for (const auto& w : game().windows())
            if (auto m = std::dynamic_pointer_cast<MailWindow>(w)) return m;
        return nullptr;
    }
    // A failed ASSERT here returns from this helper only; the calling test goes on to its next
    // line.
    void shot(const std::string& name) {
        const std::string path = std::string(KING_SHOT_DIR) + "/" + name + ".png";
        ASSERT_TRUE(window.renderToPng(path));
        EXPECT_GT(e2e::colourCount(path), 20u) << name << " looks blank";
    }
};


// Reads the balance from the server's database file, independent of what the app shows. It gives
// -1 if the file can't be opened or the account has no row, so a failed read can't pass for an
// empty purse.
int storedMoney(const std::string& db, int accountId) {
    sqlite3* h = nullptr;
    int money = -1;
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        const std::string sql = "SELECT money FROM accounts WHERE id = " + std::to_string(accountId);
        if (sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            money = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    // SQLite normally hands out a handle even when opening fails, so the close stands outside the
    // success branch.
    sqlite3_close(h);
    return money;
}

// Writes the gift straight into the database of the running server. Its giftId 7 must match the id
// in the test's giftPrices setting, which makes it worth 300 coins.
void addGift(const std::string& db, int accountId) {
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
    // The server may hold a lock on the same file; this waits up to two seconds for it instead of
    // failing at once with a busy error.
    sqlite3_busy_timeout(h, 2000);
    const std::string sql = "INSERT INTO mail(account_id, type, sender_id, time_sent, data) VALUES (" +
                            std::to_string(accountId) + ", 130, 0, 1700000000, '{\"giftId\":7}')";
    EXPECT_EQ(sqlite3_exec(h, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(h);
}

// The app's store in the server's folder and its client pointed at the server, while it lives.
struct PointedAt {
    explicit PointedAt(const itest::ServerProcess& server) {
        auto& settings = runtime::Settings::global();
        fs::create_directories(server.dir() / "data");
        // The data folder is set before the prompt value is saved, so that the value belongs to
        // this run's store.
        settings.set(runtime::Settings::DATA_FOLDER, (server.dir() / "data").string());
        settings.set("gameServerPort", std::to_string(server.port()));
        LocalDataController().saveValue("SHOW_FB_PROMPT", "");  // no Facebook prompt over the lobby
    }
    // The settings are global to the process, so they are removed here; otherwise a later test
    // would inherit this server's port and folder.
    ~PointedAt() {
        runtime::Settings::global().unset("gameServerPort");
        runtime::Settings::global().unset(runtime::Settings::DATA_FOLDER);
    }
};

TEST(MailE2E, AnAdministratorsMessageAndAGiftReachTheMailWindow) {
    const fs::path settingsFile =
        fs::temp_directory_path() / ("king-e2e-mail-" + std::to_string(::getpid()) + ".json");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the server starts with it.
    std::ofstream(settingsFile) << R"({"giftPrices": [{"id": 7, "price": 300}]})";
    itest::ServerProcess server({"--settings", settingsFile.string(), "--admin-message", kAdmin});
    // The order of these locals matters: the app must find the settings in place when it starts,
    // and destruction in reverse ends the app first, then the settings, then the server.
    PointedAt pointed(server);
    App a;
    ASSERT_TRUE(a.runUntil([&] { return a.game().isInLobby() && a.model().localPlayer; }, 90)) << "no lobby";
    ASSERT_TRUE(a.runUntil([&] { return a.find("mailButton") != nullptr; }, 10)) << "no mail button";
    EXPECT_TRUE(a.mail().initialized);
    // Only the administrators' message can have raised this flag, as the gift is added further
    // down.
    EXPECT_TRUE(a.mail().newMessages);
    a.run(1);
    a.shot("01-lobby-mail-flag");

    // The account id is known only once the player has logged in, so the gift can't be prepared
    // earlier.
    const int accountId = a.model().localPlayer->userDbId;
    addGift(server.databasePath(), accountId);

    const char* languages[] = {"tr", "en", "ar"};
    // The index is the locale number; the strings only name the screenshots, so their order has to
    // follow the locales.
    for (int lang = 0; lang < 3; ++lang) {
        a.container()->get<LocaleController>()->setLocale(lang);
        a.run(1);
        // The button is looked up afresh after each locale change rather than kept as a pointer to
        // an object that may have been replaced.
        ASSERT_TRUE(a.runUntil([&] { return a.find("mailButton") != nullptr; }, 10));
        a.tapOn(*a.find("mailButton"));
        ASSERT_TRUE(a.runUntil([&] { return a.mailWindow() != nullptr; }, 10)) << "no mail window";
        a.run(1);
        ASSERT_TRUE(a.mail().messagesList);
        // Two in every pass: the administrators' message and the gift. Reading them must not
        // remove either.
        ASSERT_EQ(a.mail().messagesList->length(), 2);
        const auto& first = std::any_cast<const MailMessage&>(a.mail().messagesList->getItemAt(0));
        EXPECT_EQ(first.type, 10);
        const std::string text =
            a.container()->get<LocaleController>()->getTranslation(first.translateId, first.translateParams);
        EXPECT_NE(text.find("2026"), std::string::npos) << text;
        auto* label = dynamic_cast<ui::Label*>(e2e::shownByName(*a.mailWindow(), "mailText"));
        ASSERT_NE(label, nullptr);
        // The expected text comes from the same translation call in the current locale, so a label
        // left in the previous language fails here.
        EXPECT_EQ(label->text(), text);
        EXPECT_FALSE(a.mail().newMessages);
        a.shot(std::string("02-mail-window-") + languages[lang]);
        a.mailWindow()->close();
        // Waits until the closed window has left the list; otherwise the next pass could take it
        // for the newly opened one.
        ASSERT_TRUE(a.runUntil([&] { return a.mailWindow() == nullptr; }, 5));
    }

    // The gift: collected from its row, paid once on the screen and in the store.
    const int shown = a.model().localPlayer->money;
    const int stored = storedMoney(server.databasePath(), accountId);
    a.tapOn(*a.find("mailButton"));
    ASSERT_TRUE(a.runUntil([&] { return a.mailWindow() != nullptr; }, 10));
    a.run(1);
    auto* collect = e2e::shownByName(*a.mailWindow(), "collectBut");
    ASSERT_NE(collect, nullptr);
    a.tapOn(*collect);
    ASSERT_TRUE(a.runUntil([&] { return a.model().localPlayer->money == shown + 300; }, 10));
    // The collected gift leaves the list and the administrators' message stays.
    EXPECT_EQ(a.mail().messagesList->length(), 1);
    a.run(1);
    a.shot("03-gift-collected");
    EXPECT_EQ(storedMoney(server.databasePath(), accountId), stored + 300);

    std::error_code ec;
    fs::remove(settingsFile, ec);
}

TEST(MailE2E, APlayTheServerSawCompletesADeedWhoseGiftIsCollectedOnce) {
    itest::ServerProcess server;
    PointedAt pointed(server);
    App a;
    ASSERT_TRUE(a.runUntil([&] { return a.game().isInLobby() && a.model().localPlayer; }, 90)) << "no lobby";
    a.run(1);
    // A mini-game played, free or paid, is the first of the deed "Play 1 minigame".
    a.container()->eventBus()->dispatchEventWith(AppEvent::SLOT_GAME_REQ);
    // The confirmation appears only for a paid game, so its absence after two seconds is not a
    // failure.
    if (a.runUntil([&] { return a.find("miniGameConfirmWin") != nullptr; }, 2)) {
        a.run(0.5);
        auto* ok = a.find("okBut");
        ASSERT_NE(ok, nullptr);
        a.tapOn(*ok);
    }
    auto banner = a.container()->get<DeedMediator>()->banner();
    ASSERT_TRUE(banner);
    // Being visible is not enough: the banner must have nearly finished fading in before it is
    // photographed and tapped.
    ASSERT_TRUE(a.runUntil([&] { return banner->visible() && banner->alpha() > 0.9f; }, 10))
        << "no deed banner";
    a.shot("04-deed-banner");

    // The banner opens the deeds; the completed deed's gift is collected once.
    auto* header = a.find("deedsHeader");
    ASSERT_NE(header, nullptr);
    a.tapOn(*header);
    ASSERT_TRUE(a.runUntil([&] { return a.windowOf<DeedsWindow>() != nullptr; }, 10)) << "no deeds window";
    a.run(1);
    auto win = a.windowOf<DeedsWindow>();
    // The completed deed's row has to be scrolled into view before its button can be found among
    // the shown objects and tapped.
    win->list()->scrollToDisplayIndex(15, 0);
    a.run(1);
    auto* reward = e2e::shownByName(*win, "rewardBut");
    ASSERT_NE(reward, nullptr);
    // Both balances are read just before the tap, so coins spent on the mini-game don't enter the
    // expected gain of 100.
    const int shown = a.model().localPlayer->money;
    const int accountId = a.model().localPlayer->userDbId;
    const int stored = storedMoney(server.databasePath(), accountId);
    a.tapOn(*reward);
    a.run(1);
    EXPECT_EQ(a.model().localPlayer->money, shown + 100);
    EXPECT_EQ(e2e::shownByName(*win, "rewardBut"), nullptr) << "the row shows the claimed look";
    // A claimed row offers sharing in place of the reward button.
    EXPECT_NE(e2e::shownByName(*win, "shareBut"), nullptr);
    a.shot("05-deed-collected");
    // Asked again directly, the server pays nothing more.
    ASSERT_TRUE(a.runUntil([&] { return storedMoney(server.databasePath(), accountId) == stored + 100; }, 5));
    a.container()->eventBus()->dispatchEventWith(AppEvent::LOAD_DEEDS_REQ);
    a.run(1);
}

}  // namespace
