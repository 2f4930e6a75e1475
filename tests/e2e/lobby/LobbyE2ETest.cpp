// The whole app started headless against a real king-server on a free loopback port: the loading
// screen, the connection, the login as a new guest, the lobby, quick play into a joined room and
// the table, back to the lobby, then the server stopped (the reconnect offer) and started again
// on the same port (reconnection, the same account, the lobby). Touches go to the on-screen
// objects found by name; every step is saved as a screenshot and checked not to be blank.
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <thread>

#include "../HeadlessApp.h"
#include "Orlenta.h"
#include "components/AlertWindow.h"
#include "components/BaseButton.h"
#include "controllers/BaseGameController.h"
#include "controllers/LocalDataController.h"
#include "di/ServiceContainer.h"
#include "display/Window.h"
#include "events/AppEvent.h"
#include "king/views/KingView.h"
#include "models/AppModel.h"
#include "runtime/AppFolder.h"
#include "runtime/FrameLoop.h"
#include "runtime/Lifecycle.h"
#include "runtime/Settings.h"
#include "tween/Manager.h"
#include "views/BaseMain.h"
#include "views/KingLobby.h"

namespace fs = std::filesystem;

namespace {

constexpr double kFrame = 1.0 / 60;

// king-server on loopback with a database in `folder`; port 0 lets it choose one.
class ServerProcess {
public:
    ServerProcess(fs::path folder, std::uint16_t port) : folder_(std::move(folder)) { start(port); }
    ~ServerProcess() { stop(); }

    std::uint16_t port() const { return port_; }

    void start(std::uint16_t port) {
        int out[2];
        ASSERT_EQ(::pipe(out), 0);
        std::vector<std::string> args = {KING_SERVER_EXE,
                                         "--port",
                                         std::to_string(port),
                                         "--http-port",
                                         "0",
                                         "--db",
                                         (folder_ / "king.db").string()};
        const std::string errPath = (folder_ / "server.log").string();
        pid_ = ::fork();
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::close(out[1]);
            if (FILE* err = std::fopen(errPath.c_str(), "a")) ::dup2(fileno(err), 2);
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        // The first line names the port the server listens on.
        std::string line;
        char c;
        while (::read(out[0], &c, 1) == 1 && c != '\n') line.push_back(c);
        ::close(out[0]);
        std::smatch m;
        ASSERT_TRUE(std::regex_search(line, m, std::regex(R"(listening on 127\.0\.0\.1:(\d+))")))
            << "king-server did not start: '" << line << "'";
        port_ = static_cast<std::uint16_t>(std::stoi(m[1]));
    }

    void stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    fs::path folder_;
    pid_t pid_ = -1;
    std::uint16_t port_ = 0;
};

struct App : e2e::HeadlessApp {
    BaseGameController& game() { return *container()->get<BaseGameController>("gameController"); }
    AppModel& model() { return *container()->get<AppModel>(); }
    display::DisplayObject* find(const char* name) {
        return app->gpuDisplay().root ? root().findByName(name) : nullptr;
    }
    // Frames of app time; the server answers in real time, so each frame lets a little pass too.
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
    void tap(display::DisplayObject* obj, const char* what) {
        ASSERT_NE(obj, nullptr) << what;
        tapOn(*obj);
    }
    // Saves the screen and checks that it is not blank.
    void shot(const std::string& name) {
        const std::string path = std::string(KING_SHOT_DIR) + "/" + name + ".png";
        ASSERT_TRUE(window.renderToPng(path));
        EXPECT_GT(e2e::colourCount(path), 20u) << name << " looks blank";
    }
};

class LobbyE2E : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("king-e2e-lobby-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "data");
        auto& settings = runtime::Settings::global();
        // The player's store in the test's folder, and the client pointed at the test's server.
        settings.set(runtime::Settings::DATA_FOLDER, (dir_ / "data").string());
        // The device answered the Facebook prompt before: it would cover the guest's lobby.
        LocalDataController().saveValue("SHOW_FB_PROMPT", "");
        server_ = std::make_unique<ServerProcess>(dir_, 0);
        settings.set("gameServerPort", std::to_string(server_->port()));
    }
    void TearDown() override {
        server_.reset();
        runtime::Settings::global().unset("gameServerPort");
        runtime::Settings::global().unset(runtime::Settings::DATA_FOLDER);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path dir_;
    std::unique_ptr<ServerProcess> server_;
};

TEST_F(LobbyE2E, ConnectsLogsInPlaysQuickAndComesBackAfterTheServerWentAway) {
    App a;
    ASSERT_TRUE(a.runUntil([&] { return a.find("loadingLogo") != nullptr; }, 5));
    ASSERT_TRUE(a.runUntil([&] { return a.root().loadingProgress() >= 0.3; }, 60));
    a.shot("01-loading");

    // Connected while loading; the lobby once the assets are there, and the new guest in it.
    ASSERT_TRUE(a.runUntil([&] { return a.game().isInLobby(); }, 60)) << "no lobby";
    EXPECT_TRUE(a.game().windows().empty()) << "connected: no offer to connect";
    ASSERT_TRUE(a.runUntil([&] { return a.model().localPlayer != nullptr; }, 20)) << "no login reply";
    auto player = a.model().localPlayer;
    EXPECT_TRUE(player->isGuest);
    const auto accountId = player->userDbId;
    a.run(3);
    a.shot("02-lobby");

    // Quick play: the server puts the player in a room, the table's screen follows.
    a.tap(a.find("quickPlayBut"), "quick-play button");
    ASSERT_TRUE(a.runUntil(
        [&] { return a.game().viewClass().is<KingView>() && !a.game().navigationInProgress(); }, 20))
        << "no room joined";
    EXPECT_TRUE(a.game().gameRoom());
    EXPECT_TRUE(a.model().gameModel);
    a.run(1);
    a.shot("03-table");

    // Leaving the room brings the lobby back.
    a.container()->eventBus()->dispatchEventWith(AppEvent::GIVE_UP_CONFIRMED);
    ASSERT_TRUE(a.runUntil([&] { return a.game().isInLobby() && !a.game().navigationInProgress(); }, 10));
    EXPECT_FALSE(a.model().gameModel);
    a.run(1);
    a.shot("04-lobby-again");

    // The server goes away: the windows close and the offer to reconnect comes.
    const std::uint16_t port = server_->port();
    server_->stop();
    auto lostAlert = [&]() -> BaseWindow* {
        for (const auto& w : a.game().windows())
            if (w->name() == "connectionLostAlert") return w.get();
        return nullptr;
    };
    ASSERT_TRUE(a.runUntil([&] { return lostAlert() != nullptr; }, 30)) << "no reconnect offer";
    EXPECT_TRUE(a.game().isInLobby());
    a.run(1);
    a.shot("05-connection-lost");

    // Started again on the same port: the offer's button reconnects, the same guest logs in.
    server_->start(port);
    const auto* before = a.model().localPlayer.get();
    a.tap(dynamic_cast<AlertWindow*>(lostAlert())->okButton().get(), "reconnect button");
    ASSERT_TRUE(
        a.runUntil([&] { return a.model().localPlayer && a.model().localPlayer.get() != before; }, 30))
        << "no login after reconnecting";
    EXPECT_EQ(a.model().localPlayer->userDbId, accountId);
    EXPECT_TRUE(a.game().isInLobby());
    EXPECT_TRUE(a.root().touchable());
    a.run(3);
    EXPECT_EQ(lostAlert(), nullptr);
    a.shot("06-reconnected");
}

}  // namespace
