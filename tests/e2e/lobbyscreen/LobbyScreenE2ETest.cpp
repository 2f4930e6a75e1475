// The whole app started headless against a real king-server on a free loopback port: the lobby
// waits for its player, shows a new guest's coins, level and name; the tier menu is opened by a
// touch, paged by arrow and by swipe, and closed; the gift is collected (coin flight, count-up,
// stored money raised on the server). Touches go to on-screen objects found by name.
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "../HeadlessApp.h"
#include "KingServer.h"
#include "Orlenta.h"
#include "components/TierMenu.h"
#include "controllers/BaseGameController.h"
#include "display/Window.h"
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

struct App : e2e::HeadlessApp {
    // Frames of app time; the server answers in real time, so each frame also lets a little pass.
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
        runUntil([] { return false; }, seconds);
    }
    void tap(const char* name) {
        auto* obj = find(name);
        ASSERT_NE(obj, nullptr) << name;
        tapOn(*obj);
    }
    void swipe(const display::DisplayObject& over, float dx) {
        const auto b = over.getBounds(nullptr);
        const float x = b.x + b.width / 2, y = b.y + b.height / 2;
        auto& touch = window.stage().touchProcessor();
        touch.inject(display::TouchPhase::BEGAN, x, y);
        touch.inject(display::TouchPhase::MOVED, x + dx / 2, y);
        touch.inject(display::TouchPhase::MOVED, x + dx, y);
        touch.inject(display::TouchPhase::ENDED, x + dx, y);
    }
    std::string text(const char* name) {
        auto* label = dynamic_cast<ui::Label*>(find(name));
        return label ? label->text() : std::string();
    }
    // Saves the screen and checks that it is not blank.
    void shot(const std::string& name) {
        const std::string path = std::string(KING_SHOT_DIR) + "/" + name + ".png";
        ASSERT_TRUE(window.renderToPng(path));
        EXPECT_GT(e2e::colourCount(path), 40u) << name << " looks blank";
    }
};

std::int64_t storedMoney(const fs::path& database) {
    sqlite3* db = nullptr;
    std::int64_t money = -1;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT money FROM accounts ORDER BY id DESC LIMIT 1", -1, &st, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            money = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return money;
}

std::int64_t parseAmount(std::string text) {
    std::erase(text, ',');
    return text.empty() ? -1 : std::stoll(text);
}

TEST(LobbyScreen, TierMenuAndGiftAgainstTheServer) {
    const fs::path dir = fs::temp_directory_path() / ("king-e2e-lobby-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    apptest::KingServer server(dir);
    e2e::ServerSettings pointed(server.port(), dir / "data");

    App a;
    ASSERT_TRUE(a.runUntil([&] { return a.find("lobby") != nullptr; }, 60)) << "no lobby";
    a.shot("lobby_first");

    // A new guest: coins, level and name arrive with the login reply.
    ASSERT_TRUE(
        a.runUntil([&] { return a.text("moneyLabel") == "5,000" && !a.text("nameLabel").empty(); }, 30))
        << a.text("moneyLabel") << " " << server.log();
    EXPECT_FALSE(a.find("waitLabel")->visible());
    const std::string name = a.text("nameLabel");
    EXPECT_TRUE(name.starts_with("Player") && name.size() > 6 &&
                name.find_first_not_of("0123456789", 6) == std::string::npos)
        << name;
    EXPECT_EQ(a.text("levelLabel"), "1");
    a.run(2);
    a.shot("lobby_player");

    // The tier menu: opened by its button, paged by arrow and by swipe, and closed again.
    auto* menu = dynamic_cast<TierMenu*>(a.find("tierMenu"));
    ASSERT_NE(menu, nullptr);
    a.tap("playButton");
    a.run(1.5);
    EXPECT_TRUE(menu->visible());
    EXPECT_FLOAT_EQ(menu->y(), 0);
    a.shot("tiers_page0");
    a.tap("tierArrowRight");
    a.run(1);
    EXPECT_EQ(menu->currentPage(), 1);
    a.swipe(*menu, -200);
    a.run(1);
    EXPECT_EQ(menu->currentPage(), 2);
    a.shot("tiers_page2");
    a.swipe(*menu, 200);
    a.run(1);
    EXPECT_EQ(menu->currentPage(), 1);
    a.tap("backButton");
    a.run(1.5);
    EXPECT_FALSE(menu->visible());
    EXPECT_TRUE(a.find("menuContainer")->visible());

    // The gift: a coin flight, the counter counting up, the stored money raised.
    const std::int64_t before = storedMoney(server.database());
    ASSERT_EQ(before, 5000);
    auto* particles =
        a.root().serviceContainer()->get<BaseGameController>("gameController")->getParticleLayer().get();
    // The friend banner rests on the particle layer for the whole run.
    const auto resting = particles->numChildren();
    a.tap("lobbyGiftButton");
    ASSERT_TRUE(a.runUntil([&] { return particles->numChildren() > resting; }, 10)) << "no coin flight";
    a.shot("gift_flight");
    std::set<std::int64_t> shown;
    ASSERT_TRUE(a.runUntil(
        [&] {
            shown.insert(parseAmount(a.text("moneyLabel")));
            return parseAmount(a.text("moneyLabel")) == 5500;
        },
        10));
    EXPECT_GT(shown.size(), 3u) << "the counter jumped instead of counting";
    EXPECT_EQ(storedMoney(server.database()), 5500);
    a.run(3);
    EXPECT_EQ(particles->numChildren(), resting);
    a.shot("gift_collected");

    a.app.reset();
    fs::remove_all(dir);
}

}  // namespace
