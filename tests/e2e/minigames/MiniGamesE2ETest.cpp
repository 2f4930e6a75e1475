// The app against a real king-server with a short mini-game cooldown: from the lobby each game
// is played free once its cooldown has run out and the server names it, and paid otherwise (the
// confirmation, the price taken with the reply, the win credited when the screen shows it, the
// app's coins equal to the stored ones); the scratch card is scratched by finger strokes, the
// wheel flicked by a finger, the slot machine spun by its button; each game is replayed in its
// screen and left with "Lobby". A paid game with too few coins asks nothing of the server.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <set>
#include <thread>

#include "../HeadlessApp.h"
#include "../ServerDatabase.h"
#include "KingServer.h"
#include "components/BaseButton.h"
#include "components/BaseWindow.h"
#include "components/MiniGameConfirmWin.h"
#include "controllers/BaseGameController.h"
#include "controllers/LayoutController.h"
#include "di/EventBus.h"
#include "di/ServiceContainer.h"
#include "events/AppEvent.h"
#include "minigames/LuckyWheel.h"
#include "minigames/ScratchCard.h"
#include "minigames/ScratchGameView.h"
#include "minigames/SlotGameView.h"
#include "minigames/SlotSpinButton.h"
#include "minigames/WheelGameView.h"
#include "models/AppModel.h"
#include "models/Countdown.h"
#include "models/ShortPlayer.h"
#include "views/BaseLobby.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPrice = 200;
constexpr int kCooldown = 2;

using e2e::sql;

// A small window: every frame is drawn, and the games' clocks are run to their ends.
display::WindowOptions smallWindow() {
    display::WindowOptions o = e2e::headlessWindow();
    o.width = 640;
    o.height = 360;
    return o;
}

struct App : e2e::HeadlessApp {
    App() : e2e::HeadlessApp(Clock::BackToBack, 1, smallWindow()) {}
    AppModel& model() { return *container()->get<AppModel>(); }
    BaseGameController& game() { return *container()->get<BaseGameController>("gameController"); }
    ShortPlayer& player() { return *model().localPlayer; }
    bool inLobby() { return container() && model().localPlayer && game().isInLobby() && game().mainView(); }
    // Waits with the app's frames for real seconds too: the server's cooldown runs on its own clock.
    void waitReal(double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            step();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    template <class V>
    V* overlay() {
        return dynamic_cast<V*>(game().overlayView().get());
    }
    // The last button of that name: every game in a screen adds its own "Lobby" and "Replay".
    BaseButton* button(display::DisplayObject& in, const char* name) {
        auto* s = dynamic_cast<display::Sprite*>(&in);
        for (int i = s ? s->numChildren() - 1 : -1; i >= 0; --i)
            if (s->getChildAt(i)->name() == name) return dynamic_cast<BaseButton*>(s->getChildAt(i).get());
        return nullptr;
    }
    // A finger moved through `points` (stage coordinates), a report a frame, then lifted.
    void stroke(const std::vector<display::Point>& points) {
        auto& touch = window.stage().touchProcessor();
        touch.inject(display::TouchPhase::BEGAN, points.front().x, points.front().y);
        step();
        for (const auto& p : points) {
            touch.inject(display::TouchPhase::MOVED, p.x, p.y);
            step();
        }
        touch.inject(display::TouchPhase::ENDED, points.back().x, points.back().y);
        step();
    }
};

class MiniGamesE2E : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("king-e2e-minigames-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "data");
        fs::create_directories(dir_ / "server");
        server_ = std::make_unique<apptest::KingServer>(
            dir_ / "server",
            R"({"miniGamePrice": )" + std::to_string(kPrice) + R"(, "miniGameCooldownSeconds": )" +
                std::to_string(kCooldown) + R"(, "countdownGraceSeconds": 0})",
            // One sequence of free games and outcomes, so the run takes the same time every time.
            std::vector<std::string>{"--seed", "1"});
        settings_ = std::make_unique<e2e::ServerSettings>(server_->port(), dir_ / "data");
    }
    void TearDown() override {
        settings_.reset();
        server_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::int64_t stored(App& a) {
        return sql(server_->database(),
                   "SELECT money FROM accounts WHERE id = " + std::to_string(a.player().userDbId));
    }

    // One game from the lobby's button to "Lobby": free or paid as the app decides, replayed once
    // when `replay` (always paid then), then left. Checks the coins at each step.
    void play(App& a, int type, bool replay) {
        SCOPED_TRACE("mini-game " + std::to_string(type));
        auto& lobby = dynamic_cast<BaseLobby&>(*a.game().mainView());
        const bool free = a.player().minigameCountdown->isComplete() && a.player().miniGameType == type;
        const std::int32_t before = a.player().money;
        a.tapOn(*lobby.miniGameButton(type));
        if (!free) confirm(a);
        ASSERT_TRUE(a.runUntil(
            [&] { return a.game().overlayView() && a.game().overlayView()->numChildren() > 0; }, 10));
        EXPECT_EQ(a.player().money, before - (free ? 0 : kPrice)) << "the price goes with the reply";
        playScreen(a, type, before - (free ? 0 : kPrice));
        if (replay) {
            const std::int32_t again = a.player().money;
            auto* screen = a.game().overlayView().get();
            a.tapOn(*a.button(*screen, "replayBut"));
            confirm(a);
            ASSERT_TRUE(a.runUntil([&] { return a.player().money == again - kPrice; }, 10));
            EXPECT_EQ(a.game().overlayView().get(), screen) << "the replay plays in the same screen";
            playScreen(a, type, again - kPrice);
        }
        auto* screen = a.game().overlayView().get();
        auto* lobbyBut = a.button(*screen, "lobbyBut");
        ASSERT_TRUE(lobbyBut);
        a.tapOn(*lobbyBut);
        ASSERT_TRUE(a.runUntil([&] { return !a.game().overlayView(); }, 5)) << "\"Lobby\" closes the screen";
    }
    void confirm(App& a) {
        MiniGameConfirmWin* win = nullptr;
        const bool shown = a.runUntil(
            [&] {
                for (const auto& w : a.game().windows())
                    if (auto* c = dynamic_cast<MiniGameConfirmWin*>(w.get())) win = c;
                return win != nullptr;
            },
            5);
        ASSERT_TRUE(shown);
        a.run(0.6);
        // The OK button lies inside the window's content column.
        display::DisplayObject* okBut = nullptr;
        std::function<void(display::DisplayObject&)> findOk = [&](display::DisplayObject& o) {
            if (o.name() == "okBut") okBut = &o;
            if (auto* s = dynamic_cast<display::Sprite*>(&o))
                for (int i = 0; i < s->numChildren() && !okBut; ++i) findOk(*s->getChildAt(i));
        };
        findOk(*win);
        ASSERT_TRUE(okBut);
        auto gone = [&] {
            for (const auto& w : a.game().windows())
                if (dynamic_cast<MiniGameConfirmWin*>(w.get()) && !w->isClosing) return false;
            return true;
        };
        // A tap while the window still grows in may miss the button: the player taps again.
        for (int attempt = 0; attempt < 3 && !gone(); ++attempt) {
            a.tapOn(*okBut);
            a.runUntil(gone, 1.5);
        }
        ASSERT_TRUE(gone());
        ASSERT_TRUE(a.runUntil(
            [&] {
                for (const auto& w : a.game().windows())
                    if (dynamic_cast<MiniGameConfirmWin*>(w.get())) return false;
                return true;
            },
            5));
    }
    // Plays the open screen to its end; `paidSoFar` is the money after the price, before the win.
    void playScreen(App& a, int type, std::int32_t paidSoFar) {
        const std::int32_t reward = a.model().moneyReward;
        int gained = 0;
        auto token =
            a.container()->eventBus()->on(AppEvent::MONEY_GAINED, [&gained](di::Event&) { ++gained; });
        if (type == 1) {
            auto* view = a.overlay<ScratchGameView>();
            ASSERT_TRUE(view);
            a.run(3.5);  // the cards fly in
            for (const auto& card : view->cards()) {
                const float u = card->symbol()->texture()->width();
                std::vector<display::Point> path;
                for (auto [px, py] :
                     {std::pair{0.3f, 0.3f}, {0.7f, 0.3f}, {0.7f, 0.7f}, {0.3f, 0.7f}, {0.5f, 0.5f}})
                    path.push_back(card->localToGlobal({px * u, py * u}));
                a.stroke(path);
                EXPECT_TRUE(card->isOpen()) << "card " << card->cardId();
            }
        } else if (type == 2) {
            auto* view = a.overlay<SlotGameView>();
            ASSERT_TRUE(view);
            a.run(0.5);
            a.tapOn(*view->spinButton());
            ASSERT_TRUE(a.runUntil([&] { return !view->spinButton()->armed(); }, 2));
        } else {
            auto* view = a.overlay<WheelGameView>();
            ASSERT_TRUE(view);
            a.run(0.5);
            ASSERT_TRUE(a.runUntil([&] { return view->wheel()->rotatingPart()->touchable(); }, 5));
            auto& layout = *a.container()->get<LayoutController>();
            const double cx = layout.relX(50), cy = layout.relY(100), r = layout.relHeight(40);
            std::vector<display::Point> path;
            for (double t = -1.0; t >= -2.0 - 1e-9; t -= 0.12)
                path.push_back(
                    {static_cast<float>(cx - r * std::cos(t)), static_cast<float>(cy + r * std::sin(t))});
            a.stroke(path);
            ASSERT_NE(view->wheel()->finalAngle(), 0) << "the flick spins the wheel";
        }
        auto* screen = a.game().overlayView().get();
        ASSERT_TRUE(a.runUntil(
            [&] {
                auto* b = a.button(*screen, "lobbyBut");
                return b && b->touchable() && b->alpha() >= 1;
            },
            40))
            << "the game ends with its buttons" << describeScreen(a);
        EXPECT_EQ(gained, reward > 0 ? 1 : 0);
        EXPECT_EQ(a.player().money, paidSoFar + reward) << "the win credited when shown";
        EXPECT_EQ(stored(a), a.player().money) << "the app's coins are the server's";
        a.container()->eventBus()->off(AppEvent::MONEY_GAINED, token);
    }

    // What the screen holds, for a failure message.
    std::string describeScreen(App& a) {
        std::string out;
        if (auto* v = a.overlay<ScratchGameView>()) out += " opened " + std::to_string(v->cardsOpened());
        auto* s = dynamic_cast<display::Sprite*>(a.game().overlayView().get());
        if (s)
            for (int i = 0; i < s->numChildren(); ++i) {
                auto c = s->getChildAt(i);
                out += " " + c->name() + "(" + std::to_string(c->alpha()) + "," +
                       std::to_string(c->touchable()) + ")";
            }
        return out;
    }
    fs::path dir_;
    std::unique_ptr<apptest::KingServer> server_;
    std::unique_ptr<e2e::ServerSettings> settings_;
};

TEST_F(MiniGamesE2E, EachGameFreeAfterItsCooldownThenPaidReplayedAndLeft) {
    App a;
    ASSERT_TRUE(a.runUntil([&] { return a.inLobby(); }, 60));
    a.run(2);
    std::set<int> playedFree, playedPaid;
    for (int round = 0; round < 12 && (playedFree.size() < 3 || playedPaid.size() < 3); ++round) {
        // The free one, once the cooldown has run out on both clocks.
        a.waitReal(kCooldown + 0.3);
        ASSERT_TRUE(a.runUntil([&] { return a.player().minigameCountdown->isComplete(); }, 5));
        const int freeType = a.player().miniGameType;
        ASSERT_TRUE(freeType >= 1 && freeType <= 3);
        play(a, freeType, false);
        playedFree.insert(freeType);
        // A paid one of every game not yet paid for, each replayed. Never the one that is free
        // next: its cooldown may run out between this look and the server's reply (the app's
        // count is in whole seconds and trails the server's), which would make it free.
        for (int type = 1; type <= 3; ++type) {
            if (playedPaid.count(type) || a.player().miniGameType == type) continue;
            play(a, type, true);
            playedPaid.insert(type);
        }
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(playedFree.size(), 3u);
    EXPECT_EQ(playedPaid.size(), 3u);

    // Too few coins for a paid game: the player is told, and nothing goes to the server.
    const std::int64_t storedBefore = stored(a);
    a.player().money = kPrice - 1;
    bool insufficient = false;
    a.container()->eventBus()->on(AppEvent::INSUFFICIENT_FUNDS,
                                  [&insufficient](di::Event&) { insufficient = true; });
    const int paidType = a.player().miniGameType % 3 + 1;
    a.tapOn(*dynamic_cast<BaseLobby&>(*a.game().mainView()).miniGameButton(paidType));
    ASSERT_TRUE(a.runUntil([&] { return insufficient; }, 5));
    EXPECT_FALSE(a.game().windows().empty()) << "the shop or the insufficient-funds alert";
    a.run(1);
    EXPECT_EQ(a.game().overlayView(), nullptr);
    EXPECT_EQ(stored(a), storedBefore);
}

}  // namespace
