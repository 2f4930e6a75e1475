// The whole app headless against a real king-server whose socket it cannot reach: it connects
// through the HTTP tunnel alone, logs in as a new guest, reaches the lobby, sits at a table and
// plays a few tricks, choosing and playing as the player would through the table's own events.
#include <gtest/gtest.h>
#include <unistd.h>

#include <asio.hpp>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "../HeadlessApp.h"
#include "KingServer.h"
#include "controllers/BaseGameController.h"
#include "di/ServiceContainer.h"
#include "events/AppEvent.h"
#include "king/ai/KingBot.h"
#include "king/constants/C_King.h"
#include "king/controllers/KingController.h"
#include "king/events/CardEvent.h"
#include "king/events/KingEvent.h"
#include "king/models/KingModel.h"
#include "king/views/KingView.h"
#include "models/AppModel.h"
#include "net/ServerClient.h"
#include "runtime/Settings.h"

namespace fs = std::filesystem;

namespace {

constexpr double kFrame = 1.0 / 60;

// A loopback port where nothing listens.
std::uint16_t refusedPort() {
    asio::io_context io;
    asio::ip::tcp::acceptor a(io, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    return a.local_endpoint().port();
}

class TunnelE2E : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("king-e2e-tunnel-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        server_ = std::make_unique<apptest::KingServer>(dir_, R"({"roomTimeScale": 0.2})");
        ASSERT_NE(server_->httpPort(), 0);
        // The socket port is refused; only the HTTP front is there, which the packaged configuration
        // allows as a fallback.
        settings_ = std::make_unique<e2e::ServerSettings>(refusedPort(), dir_ / "data", server_->httpPort());
    }
    void TearDown() override {
        app_.reset();
        server_.reset();
        settings_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    KingController& game() { return *app_->container()->get<KingController>("gameController"); }
    AppModel& model() { return *app_->container()->get<AppModel>(); }
    template <class F>
    bool runUntil(F done, double seconds) {
        for (double t = 0; t < seconds; t += kFrame) {
            app_->loop.step(kFrame);
            if (done()) return true;
            // The server answers in real time; app time runs on by frames.
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return false;
    }

    // The local player's choice or card, when it is the player's turn and not a delegated move.
    bool actIfMyTurn(KingModel& m) {
        const KingPlayerModel* me = m.me();
        if (!m.playAllowed() || m.calcBotMove() || !me || !me->isActive || !m.kingBot) return false;
        auto& bus = *app_->container()->eventBus();
        if (m.isState(C_King::SELECT_CONTRACT) && m.kingBot->selectContract()) {
            if (m.kingBot->contractToSelect == C_King::TRUMP) {
                KingEvent e(KingEvent::TRUMP_SELECTED, m.kingBot->trumpToSelect.value_or(""));
                bus.dispatchEvent(e);
            } else {
                KingEvent e(KingEvent::NEGATIVE_CONTRACT_SELECTED, m.kingBot->contractToSelect);
                bus.dispatchEvent(e);
            }
            return true;
        }
        if (m.isState(C_King::GAME_RUNNING)) {
            if (CardModel* card = m.kingBot->getPlayCard()) {
                CardEvent e(CardEvent::PLAY_CARD_REQ, card->shared_from_this());
                bus.dispatchEvent(e);
                return true;
            }
        }
        return false;
    }

    fs::path dir_;
    std::unique_ptr<e2e::ServerSettings> settings_;
    std::unique_ptr<apptest::KingServer> server_;
    std::unique_ptr<e2e::HeadlessApp> app_;
};

TEST_F(TunnelE2E, TheAppLogsInReachesTheLobbyAndPlaysTricksThroughTheTunnelAlone) {
    app_ = std::make_unique<e2e::HeadlessApp>();
    ASSERT_TRUE(runUntil([&] { return app_->container() && model().localPlayer && game().isInLobby(); }, 120))
        << "no lobby with a player\n"
        << server_->log();
    auto server = app_->container()->get<net::ServerClient>();
    EXPECT_TRUE(server->tunnelled());
    EXPECT_TRUE(model().localPlayer->isGuest);
    EXPECT_TRUE(game().windows().empty()) << "connected: no offer to connect";

    AppEvent start(AppEvent::START_GAME_REQ, 0);
    app_->container()->eventBus()->dispatchEvent(start);
    ASSERT_TRUE(runUntil(
        [&] {
            auto m = game().kingModel();
            return m && dynamic_cast<KingView*>(game().mainView().get()) && !m->state.empty();
        },
        30))
        << "no table\n"
        << server_->log();

    // Tricks end when the four cards of the play zone are taken away.
    int tricks = 0, actions = 0;
    bool fullTrick = false;
    double waitAct = 0;
    ASSERT_TRUE(runUntil(
        [&] {
            auto m = game().kingModel();
            if (!m) return false;
            const std::size_t onTable = m->play ? m->play->cards.size() : 0;
            if (onTable == 4) fullTrick = true;
            if (fullTrick && onTable == 0) {
                fullTrick = false;
                ++tricks;
            }
            waitAct -= kFrame;
            if (waitAct <= 0 && actIfMyTurn(*m)) {
                ++actions;
                waitAct = 0.5;
            }
            return tricks >= 3;
        },
        240))
        << "tricks " << tricks << ", own moves " << actions << "\n"
        << server_->log();
    EXPECT_GT(actions, 0);
    EXPECT_TRUE(server->isConnected());
    EXPECT_TRUE(server->tunnelled());
}

}  // namespace
