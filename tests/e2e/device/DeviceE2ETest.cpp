// The whole app on the "android" phone against a real king-server on loopback: a rewarded advert
// watched to its end raises the coins stored by the server by the server's reward, one closed
// early pays nothing; after a login the notification centre holds the two reminders, and a
// second login leaves each once. On the desktop profile ("none") none of it appears.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "../HeadlessApp.h"
#include "../ServerDatabase.h"
#include "components/BaseButton.h"
#include "components/BaseWindow.h"
#include "components/DeedNotif.h"
#include "components/DeedsWindow.h"
#include "components/FbLinkRewardWindow.h"
#include "components/MoneyWin.h"
#include "controllers/AdvertiseController.h"
#include "controllers/BaseGameController.h"
#include "controllers/LocaleController.h"
#include "controllers/MobileAdvertiseController.h"
#include "controllers/MobileFBController.h"
#include "controllers/MobileLocalNotificationController.h"
#include "events/AppEvent.h"
#include "mediators/DeedMediator.h"
#include "models/AppModel.h"
#include "models/FriendModel.h"
#include "models/ShortPlayer.h"
#include "runtime/Log.h"
#include "runtime/Settings.h"
#include "server/Settings.h"
#include "ui/Label.h"
#include "ui/List.h"

namespace fs = std::filesystem;

namespace {

// Each test steps the app frame by frame on simulated time while a child server process runs in
// real time, and compares three places: what the stage shows, what the app's model holds and what
// the server's database stores. The fixture must start the server before an app is built, because
// the port it puts into the global settings is known only then. From there a test waits on
// conditions with a time limit, taps objects found by name, and queries the database again.
// Settings are global to the process, so whatever a test sets has to be unset before the next one.
constexpr double kFrame = 1.0 / 60;

// king-server on loopback with its database in `folder`.
class ServerProcess {
public:
    // Port 0 leaves the choice of a free port to the system, so runs side by side do not collide;
    // start() reads the chosen number back from the server's output.
    explicit ServerProcess(fs::path folder) : folder_(std::move(folder)) { start(0); }
    ~ServerProcess() { stop(); }
    std::uint16_t port() const { return port_; }
    fs::path db() const { return folder_ / "king.db"; }

    // Returns once the child has printed its first line, so the port is known to the caller. A
    // restart passes the earlier port, which lets an app that already holds that number reconnect.
    // The checks here end this method only, not the test that called it.
    void start(std::uint16_t port) {
        int out[2];
        ASSERT_EQ(::pipe(out), 0);
        // The HTTP and HTTPS ports are 0 at every start, restarts included, so httpPort() and
        // httpsPort() have to be read again after a restart.
        std::vector<std::string> args = {
            KING_SERVER_EXE, "--port",     std::to_string(port), "--http-port", "0", "--https-port", "0",
            "--db",          db().string()};
        // Worked out before the fork, so the child has the finished path at hand.
        const std::string errPath = (folder_ / "server.log").string();
        pid_ = ::fork();
        ASSERT_GE(pid_, 0);
        // In the child: standard output becomes the pipe's write end. Once duplicated, the two
        // original descriptors are closed, so the server does not inherit them.
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::close(out[1]);
            // Append mode keeps what an earlier start wrote, so after a restart the log holds both
            // runs. If the file cannot be opened, errors go where the test's own go.
            if (FILE* err = std::fopen(errPath.c_str(), "a")) ::dup2(fileno(err), 2);
            // execv wants writable char pointers closed by a null one. They point into args, which
            // stays alive until the process image is replaced. If execv fails, _exit ends the
            // child without running the exit handlers and buffers copied from the test; the parent
            // then sees an empty line and fails the port check.
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        // The parent has just closed its own write end. Without that, a server that died before
        // printing would leave read() waiting for ever instead of returning 0 at the end of the
        // pipe.
        std::string line;
        char c;
        while (::read(out[0], &c, 1) == 1 && c != '\n') line.push_back(c);
        ::close(out[0]);
        std::smatch m;
        ASSERT_TRUE(std::regex_search(line, m, std::regex(R"(listening on 127\.0\.0\.1:(\d+))"))) << line;
        port_ = static_cast<std::uint16_t>(std::stoi(m[1]));
        // The blank after "http" keeps this pattern from matching the https part. When a part is
        // missing from the line, its field keeps the value it had, 0 after the first start.
        if (std::regex_search(line, m, std::regex(R"(\(http (\d+)\))")))
            httpPort_ = static_cast<std::uint16_t>(std::stoi(m[1]));
        if (std::regex_search(line, m, std::regex(R"(\(https (\d+)\))")))
            httpsPort_ = static_cast<std::uint16_t>(std::stoi(m[1]));
    }
    std::uint16_t httpPort() const { return httpPort_; }
    std::uint16_t httpsPort() const { return httpsPort_; }
    // Waits for the child to end, so no zombie is left, and the server has let go of its port and
    // database before a restart or the removal of the folder.
    void stop() {
        // kill() with 0 or -1 addresses many processes rather than one child, so the method must
        // leave here when no server runs. This also makes a second stop, such as the destructor's,
        // do nothing.
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    fs::path folder_;
    pid_t pid_ = -1;
    std::uint16_t port_ = 0;
    std::uint16_t httpPort_ = 0;
    std::uint16_t httpsPort_ = 0;
};

using e2e::sql;

// The app as HeadlessApp starts it, on the given device.
struct PhoneApp {
    // Members are destroyed in reverse order: app is last here and so goes first, while the
    // window, loop and lifecycle it was built from still exist. Keep it below them.
    tween::ScopedManager tweens;
    runtime::FrameLoop loop;
    runtime::Lifecycle lifecycle;
    display::Window window;
    runtime::StepHandle steps[2];
    std::unique_ptr<Orlenta> app;

    explicit PhoneApp(runtime::DeviceProfile device, display::WindowOptions options = e2e::headlessWindow())
        : window(options) {
        // Both steps capture this, so a PhoneApp must stay at the address where it was built.
        steps[0] = loop.add(runtime::FramePhase::Tweens, [this](double dt) { tweens.advance(dt); });
        steps[1] = loop.add(runtime::FramePhase::EnterFrame, [this](double dt) {
            // The steps are registered before app exists, hence the null check; the stage also
            // stands still until the display reports that it runs.
            if (app && app->gpuDisplay().running) window.stage().advanceFrame(dt);
        });
        app = std::make_unique<Orlenta>(
            NativeStage{window, loop, lifecycle, std::move(device), runtime::AppFolder::get().root()});
        // Comes after the construction, so the app is already there when the lifecycle turns
        // active.
        lifecycle.activate();
    }
    di::ServiceContainer& container() { return *app->gpuDisplay().root->serviceContainer(); }
    BaseGameController& game() { return *container().get<BaseGameController>("gameController"); }
    AppModel& model() { return *container().get<AppModel>(); }
    template <class F>
    bool runUntil(F done, double seconds) {
        // The limit counts simulated time: 10 seconds are about 600 frames. The pause of a
        // millisecond per frame gives the server and the sockets real time to answer; without it
        // the limit could run out before a reply arrives. The condition is tested after a step, so
        // one frame passes even if it held at the start, and it may act as well as test, since it
        // runs once per frame.
        for (double t = 0; t < seconds; t += kFrame) {
            loop.step(kFrame);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    void run(double seconds) {
        // The condition never holds, so the full time passes; the result carries no news and is
        // dropped.
        runUntil([] { return false; }, seconds);
    }
    bool loggedIn() {
        // The order matters: game() and model() go through root and the container, which are
        // tested for null first. The result is also true for a player from an earlier login, so
        // tests of a new login compare the player's pointer as well.
        return app->gpuDisplay().root && app->gpuDisplay().root->serviceContainer() && game().isInLobby() &&
               model().localPlayer != nullptr;
    }
    // An advert is a picture of few colours of its own; the lobby has many.
    void shot(const std::string& name, std::size_t minColours = 20) {
        const std::string path = std::string(KING_SHOT_DIR) + "/" + name + ".png";
        ASSERT_TRUE(window.renderToPng(path));
        // The count must exceed the limit: with the default of 20 a picture needs at least 21
        // colours, with 4 at least five.
        EXPECT_GT(e2e::colourCount(path), minColours) << name << " looks blank";
    }
};

class DeviceE2E : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at once apart. The same name can return in a
        // later run or the next test, so leftovers are removed before use.
        dir_ = fs::temp_directory_path() / ("king-e2e-device-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "data");
        // The app's data goes into a subfolder, while the server's database and log lie in dir_
        // itself.
        runtime::Settings::global().set(runtime::Settings::DATA_FOLDER, (dir_ / "data").string());
        server_ = std::make_unique<ServerProcess>(dir_);
        runtime::Settings::global().set("gameServerPort", std::to_string(server_->port()));
    }
    void TearDown() override {
        // The server must be gone before its folder is removed.
        server_.reset();
        runtime::Settings::global().unset("gameServerPort");
        runtime::Settings::global().unset(runtime::Settings::DATA_FOLDER);
        std::error_code ec;
        // The error_code form does not throw when something cannot be removed, so cleaning up
        // cannot fail a test.
        fs::remove_all(dir_, ec);
    }
    // The android phone, with a short advert so the test stays fast.
    static runtime::DeviceProfile android() {
        // The two seconds of play are what the waits in the advert test are measured against: one
        // second in, the advert still plays; four seconds after the start it would be over.
        auto p = runtime::DeviceProfile::parse(
            R"({"preset": "android", "options": {"videoAds.loadSeconds": 0.5, "videoAds.seconds": 2}})");
        return p;
    }
    std::int64_t storedMoney(int accountId) {
        // Gives -1 while the row cannot be read, so a wait for an expected sum simply tries again
        // on the next frame.
        return sql(server_->db(), "SELECT money FROM accounts WHERE id = " + std::to_string(accountId));
    }
    // The server goes away and comes back; the player reconnects and logs in again.
    void loginAgain(PhoneApp& a) {
        const auto port = server_->port();
        // Kept only to be compared with the later player's address; it must not be dereferenced
        // once the new login has replaced the player.
        const auto* before = a.model().localPlayer.get();
        server_->stop();
        ASSERT_TRUE(a.runUntil([&] { return !a.game().windows().empty(); }, 30)) << "no reconnect offer";
        // Runs while the server is down, so the changed rows are in place when it opens the
        // database again. An empty std::function must not be called: it would throw.
        if (between) between();
        // The same port as before, since that is the one the app was given in the settings.
        server_->start(port);
        ASSERT_TRUE(a.runUntil(
            [&] {
                // Done when a different player object stands in the lobby. Until then, OK is
                // tapped in a connectionLostAlert on every frame that shows one, so an attempt
                // that fails and brings the alert back is repeated.
                if (a.model().localPlayer.get() != before && a.loggedIn()) return true;
                for (const auto& w : a.game().windows())
                    if (w->name() == "connectionLostAlert")
                        if (auto* ok = w->findByName("okBut")) e2eTap(a, *ok);
                return false;
            },
            30))
            << "no second login";
    }
    static void e2eTap(PhoneApp& a, const display::DisplayObject& obj) {
        // Taps the middle of the bounds: an object at x 100 with a width of 40 is touched at 120.
        const auto b = obj.getBounds(nullptr);
        a.window.stage().touchProcessor().tap(b.x + b.width / 2, b.y + b.height / 2);
    }

    // Optional hook of loginAgain. A test's lambda may refer to that test's locals, so it is valid
    // only while the test body runs.
    std::function<void()> between;
    fs::path dir_;
    std::unique_ptr<ServerProcess> server_;
};

TEST_F(DeviceE2E, AnAdvertWatchedToItsEndIsPaidByTheServerAndOneClosedEarlyIsNot) {
    PhoneApp a(android());
    ASSERT_TRUE(a.runUntil([&] { return a.loggedIn(); }, 90)) << "no lobby with a player";
    a.run(3);  // the free gift of a new player settles first
    // The container knows the controller by its base type; the cast yields null unless the phone's
    // own kind stands behind it.
    auto ads = std::dynamic_pointer_cast<MobileAdvertiseController>(
        a.container().get<AdvertiseController>("advertise"));
    ASSERT_TRUE(ads) << "the phone has no advert network";
    const int account = a.model().localPlayer->userDbId;
    // The server is started without an option for the reward, so the expected sum is taken from
    // its defaults instead of a number written here.
    const int reward = server::Settings::defaults().adReward;
    auto locale = a.container().get<LocaleController>();

    for (int lang = 0; lang < 3; ++lang) {
        const std::string code = LocaleController::LOCALES[static_cast<std::size_t>(lang)];
        if (lang > 0) {
            locale->setLocale(lang);
            // Changing the language can set a navigation going; the advert starts only once the
            // lobby stands still again.
            ASSERT_TRUE(a.runUntil([&] { return a.loggedIn() && !a.game().navigationInProgress(); }, 10));
        }
        ASSERT_TRUE(a.runUntil([&] { return ads->adForCoinsIsAvailable(); }, 5)) << "no advert ready";
        // Read anew in each round, because every advert paid raises the sum: with a reward of 50
        // and 1000 coins, the rounds expect 1050, 1100 and 1150.
        const auto before = storedMoney(account);
        ads->playVideoAd(nullptr, true);
        // Halfway through the two seconds, so the picture shows the advert playing.
        a.run(1);
        ASSERT_NE(a.window.stage().findByName("videoAd"), nullptr);
        a.shot("advert-playing-" + code, 4);
        // First the stored sum, then the player's own copy: the app must end up with what the
        // server recorded, not merely with a sum of its own.
        ASSERT_TRUE(a.runUntil([&] { return storedMoney(account) == before + reward; }, 10))
            << "stored coins " << storedMoney(account) << ", expected " << before + reward;
        ASSERT_TRUE(a.runUntil([&] { return a.model().localPlayer->money == before + reward; }, 5));
        EXPECT_EQ(a.window.stage().findByName("videoAd"), nullptr);
        a.run(1);
        a.shot("advert-rewarded-" + code);
        // The reward in the coin window; OK sends the coins flying and closes it.
        MoneyWin* coins = nullptr;
        for (const auto& w : a.game().windows())
            if (auto* m = dynamic_cast<MoneyWin*>(w.get())) coins = m;
        ASSERT_NE(coins, nullptr) << "no coin window";
        EXPECT_EQ(coins->amount(), reward);
        e2eTap(a, *coins->okButton());
        ASSERT_TRUE(a.runUntil(
            [&] {
                // The old window has to be gone before the next round, whose search would
                // otherwise find it.
                for (const auto& w : a.game().windows())
                    if (dynamic_cast<MoneyWin*>(w.get())) return false;
                return true;
            },
            5));
    }

    // Closed before its end: no reward is asked for.
    ASSERT_TRUE(a.runUntil([&] { return ads->adForCoinsIsAvailable(); }, 5));
    const auto before = storedMoney(account);
    ads->playVideoAd(nullptr, true);
    // A quarter of the way through, so the close button is used well before the end.
    a.run(0.5);
    auto* close = a.window.stage().findByName("videoAdClose");
    ASSERT_NE(close, nullptr);
    e2eTap(a, *close);
    // Longer than the whole advert, so a reward paid in spite of the closing would have time to
    // show in the checks below.
    a.run(4);
    EXPECT_EQ(a.window.stage().findByName("videoAd"), nullptr);
    EXPECT_EQ(storedMoney(account), before);
    EXPECT_EQ(a.model().localPlayer->money, before);
}

TEST_F(DeviceE2E, EachLoginLeavesTheTwoRemindersOnceWithTheirTimesTitlesAndBadges) {
    PhoneApp a(android());
    ASSERT_TRUE(a.runUntil([&] { return a.loggedIn(); }, 90)) << "no lobby with a player";
    a.run(2);
    const int account = a.model().localPlayer->userDbId;
    // The reminders follow the player's countdowns: set them on the server while it is down.
    between = [&] {
        // An UPDATE yields no row, so sql() returns -1 even when it worked; one step still carries
        // the statement out, and the result is ignored. The times count from the moment of the
        // update: one hour for the gift, two for the mini-game.
        sql(server_->db(),
            "UPDATE accounts SET next_gift_at = strftime('%s','now') + 3600, "
            "next_minigame_at = strftime('%s','now') + 7200 WHERE id = " +
                std::to_string(account));
    };
    auto notif = std::dynamic_pointer_cast<MobileLocalNotificationController>(
        a.container().get<LocalNotificationController>("localNotif"));
    ASSERT_TRUE(notif && notif->centre());
    auto locale = a.container().get<LocaleController>();

    // Counts from 2 because the start of the app was the first login. The number of reminders must
    // stay at two however often the player returns.
    for (int login = 2; login <= 3; ++login) {
        loginAgain(a);
        a.run(1);
        // Read after the reconnect, some seconds later than the update. If four have passed, the
        // first reminder lies 3596 seconds ahead, which the tolerance of 10 below allows.
        const auto now = runtime::WallClock::system()->nowMs();
        const auto& scheduled = notif->centre()->scheduled();
        ASSERT_EQ(scheduled.size(), 2u) << "login " << login;
        struct Expect {
            int id;
            std::int64_t seconds;
            int badge;
        };
        for (const Expect& e : {Expect{0, 3600, 1}, Expect{1, 7200, 2}}) {
            // The list's order is checked too: badge 1 must be the first entry and badge 2 the
            // second.
            const auto& n = scheduled[static_cast<std::size_t>(e.badge - 1)];
            const std::string id = std::to_string(e.id);
            EXPECT_EQ(n.id, e.id);
            EXPECT_NEAR(static_cast<double>(n.fireAtMs - now) / 1000, static_cast<double>(e.seconds), 10.0);
            EXPECT_EQ(n.title, locale->getTranslation("T_NotifTitle_" + id));
            // The comparison above would also hold if both sides were the bare key; this one
            // demands a real text.
            EXPECT_NE(n.title, "T_NotifTitle_" + id);
            EXPECT_EQ(n.text, locale->getTranslation("T_NotifText_" + id));
            EXPECT_EQ(n.badge, e.badge);
        }
        EXPECT_EQ(notif->badge(), 2);
    }
    // Kept in the data folder for the phone's notification centre.
    std::ifstream file(dir_ / "data" / device::NotificationCenter::FILE_NAME);
    // The inner parentheses keep this from being read as a function declaration. If the file is
    // missing, the text is empty and the search below fails.
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(locale->getTranslation("T_NotifTitle_1")), std::string::npos);
}

TEST_F(DeviceE2E, OnTheDesktopProfileThereAreNoAdvertsNoRemindersAndNothingFails) {
    e2e::HeadlessApp h;  // the profile "none"
    auto step = [&] {
        h.loop.step(kFrame);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    // The container is missing during the first frames, so the loop steps until it appears or five
    // simulated seconds are over.
    for (double t = 0; t < 5 && !h.container(); t += kFrame) step();
    ASSERT_TRUE(h.container());
    auto& c = *h.container();
    auto bc = [&] { return c.get<BaseGameController>("gameController"); };
    for (double t = 0; t < 90 && !(bc()->isInLobby() && c.get<AppModel>()->localPlayer); t += kFrame) step();
    ASSERT_TRUE(c.get<AppModel>()->localPlayer) << "no login";
    auto ads = c.get<AdvertiseController>("advertise");
    // typeid of the object gives its exact class, so a derived phone controller would fail here
    // where a dynamic_cast to the base would pass.
    EXPECT_EQ(typeid(*ads), typeid(AdvertiseController));
    EXPECT_FALSE(ads->adForCoinsIsAvailable());
    // Asking for an advert must do no harm on a device without one; the two simulated seconds
    // after it give a wrongly opened one time to appear.
    ads->playVideoAd(nullptr, true);
    for (int i = 0; i < 120; ++i) h.loop.step(kFrame);
    EXPECT_EQ(h.window.stage().findByName("videoAd"), nullptr);
    auto notif = c.get<LocalNotificationController>("localNotif");
    EXPECT_EQ(typeid(*notif), typeid(LocalNotificationController));
    EXPECT_FALSE(notif->isSupported());
    EXPECT_FALSE(fs::exists(dir_ / "data" / device::NotificationCenter::FILE_NAME));
    auto fb = c.get<FBController>("fbController");
    EXPECT_EQ(typeid(*fb), typeid(FBController));
    // The requests that open dialogs on the phone are raised here too and must pass without
    // effect.
    for (const char* type : {AppEvent::FB_LOGIN_REQ, AppEvent::SHOW_INVITE_DIALOG, AppEvent::FB_LOGOUT_REQ}) {
        AppEvent e(type);
        c.get<BaseGameController>("gameController")->dispatcher->dispatchEvent(e);
    }
    for (int i = 0; i < 60; ++i) h.loop.step(kFrame);
    EXPECT_EQ(h.window.stage().findByName("fbLoginDialog"), nullptr);
    EXPECT_FALSE(fb->getToken());
    EXPECT_FALSE(fs::exists(dir_ / "data" / device::SocialNetwork::FILE_NAME));
}

// The social network: a guest logs in through the login dialog as a test user, the server links
// the guest and pays the link reward once; a re-login and a restart use the kept token without
// the dialog; the invitable friends reach the friend model; an invite and a share reach the
// server's store. No token is ever traced.
TEST_F(DeviceE2E, AGuestLinksToTheSocialNetworkOnceAndItsInvitesAndSharesReachTheServer) {
    // The graph over the front's HTTPS, as the build's default graph host: the token never
    // travels in the clear.
    ASSERT_NE(server_->httpsPort(), 0) << "king-server runs without https";
    // Set before the first app is built; the port is known only from the running server.
    runtime::Settings::global().set("graphHost",
                                    "https://127.0.0.1:" + std::to_string(server_->httpsPort()) + "/graph");
    std::vector<std::string> traces;
    auto previousSink = runtime::setTraceSink([&](std::string_view l) { traces.emplace_back(l); });
    // Restores the sink and the setting even when a failed ASSERT leaves the test early. It is
    // declared after traces, so the sink that writes into that vector is removed before the vector
    // is destroyed.
    struct Restore {
        runtime::TraceSink sink;
        ~Restore() {
            runtime::setTraceSink(sink);
            runtime::Settings::global().unset("graphHost");
        }
    } restore{previousSink};
    auto raise = [](PhoneApp& a, const char* type) {
        AppEvent e(type);
        a.game().dispatcher->dispatchEvent(e);
    };
    auto tapNamed = [&](PhoneApp& a, const char* name) {
        auto* obj = a.window.stage().findByName(name);
        ASSERT_NE(obj, nullptr) << name;
        e2eTap(a, *obj);
    };
    const int linkReward = server::Settings::defaults().fbLinkReward;
    int account = 0;
    std::int64_t linked = 0;
    {
        // The block is the app's first run: it ends at the closing brace, and the next app starts
        // over the same data folder, where the login must have been kept.
        PhoneApp a(android());
        ASSERT_TRUE(a.runUntil([&] { return a.loggedIn(); }, 90)) << "no lobby with a player";
        a.run(3);  // the free gift of a new player settles first
        ASSERT_TRUE(a.model().localPlayer->isGuest);
        account = a.model().localPlayer->userDbId;
        // Taken after the gift has settled, so the link reward is the only change expected between
        // this sum and the next.
        const auto guestMoney = storedMoney(account);
        auto fb =
            std::dynamic_pointer_cast<MobileFBController>(a.container().get<FBController>("fbController"));
        ASSERT_TRUE(fb && fb->network());
        EXPECT_FALSE(fb->getToken());

        // Cancelled: nothing changes.
        raise(a, AppEvent::FB_LOGIN_REQ);
        ASSERT_TRUE(a.runUntil([&] { return a.window.stage().findByName("fbLoginDialog"); }, 5));
        a.run(0.5);
        tapNamed(a, "fbLoginCancel");
        ASSERT_TRUE(a.runUntil([&] { return !a.window.stage().findByName("fbLoginDialog"); }, 5));
        a.run(1);
        EXPECT_TRUE(a.model().localPlayer->isGuest);
        EXPECT_FALSE(fb->getToken());

        // Chosen: the first test user.
        const auto* guest = a.model().localPlayer.get();
        raise(a, AppEvent::FB_LOGIN_REQ);
        ASSERT_TRUE(a.runUntil([&] { return a.window.stage().findByName("fbLoginDialog"); }, 5));
        a.run(0.5);
        tapNamed(a, "fbLoginUser0");
        ASSERT_TRUE(a.runUntil([&] { return a.model().localPlayer.get() != guest && a.loggedIn(); }, 30))
            << "no login with the token";
        EXPECT_FALSE(a.model().localPlayer->isGuest);
        EXPECT_EQ(a.model().localPlayer->fbName, std::optional<std::string>("Ayse Yilmaz"));
        // The picture's address carries the plain HTTP port, although the graph calls of this test
        // go to the HTTPS one.
        EXPECT_EQ(a.model().localPlayer->fbAvatar,
                  std::optional<std::string>("http://127.0.0.1:" + std::to_string(server_->httpPort()) +
                                             "/graph/100001/picture?width=100&height=100"));
        EXPECT_EQ(a.model().localPlayer->userDbId, account) << "the guest is linked, not replaced";
        linked = storedMoney(account);
        EXPECT_EQ(linked, guestMoney + linkReward);
        EXPECT_EQ(sql(server_->db(), "SELECT fb_id FROM accounts WHERE id = " + std::to_string(account)),
                  100001);

        // Logged in already: straight to a re-login, no dialog, no second reward.
        const auto* first = a.model().localPlayer.get();
        raise(a, AppEvent::FB_LOGIN_REQ);
        // Looked for at once and again after the login, so a dialog opened directly by the request
        // is noticed as well as one left standing at the end.
        EXPECT_FALSE(a.window.stage().findByName("fbLoginDialog"));
        ASSERT_TRUE(a.runUntil([&] { return a.model().localPlayer.get() != first && a.loggedIn(); }, 30));
        EXPECT_FALSE(a.window.stage().findByName("fbLoginDialog"));
        EXPECT_EQ(storedMoney(account), linked);
    }
    // Started again: the kept token logs in without the dialog.
    PhoneApp b(android());
    ASSERT_TRUE(b.runUntil([&] { return b.loggedIn(); }, 90));
    EXPECT_EQ(b.model().localPlayer->userDbId, account);
    EXPECT_FALSE(b.model().localPlayer->isGuest);
    EXPECT_FALSE(b.window.stage().findByName("fbLoginDialog"));
    EXPECT_EQ(storedMoney(account), linked);

    // Ayse's invitable people: those who are not her friends on the network.
    auto friends = b.container().get<FriendModel>();
    raise(b, AppEvent::SHOW_INVITE_DIALOG);
    ASSERT_TRUE(b.runUntil([&] { return !friends->invitableFriends.empty(); }, 10));
    ASSERT_EQ(friends->invitableFriends.size(), 1u);
    EXPECT_EQ(friends->invitableFriends[0]->fbName, "Layla Haddad");

    // Marked in the model directly, in place of a tap in the invite window; the event that follows
    // acts on the selection.
    friends->invitableFriends[0]->isSelected = true;
    raise(b, AppEvent::INVITE_SELECTED_FRIENDS);
    ASSERT_TRUE(b.runUntil([&] { return b.window.stage().findByName("fbDialog"); }, 5));
    b.run(0.5);
    tapNamed(b, "fbDialogConfirm");
    // Before the table of posts exists the query fails and gives -1, which only prolongs the wait.
    ASSERT_TRUE(b.runUntil(
        [&] { return sql(server_->db(), "SELECT COUNT(*) FROM graph_posts WHERE kind = 'invite'") == 1; },
        10));

    auto fb = b.container().get<FBController>("fbController");
    fb->shareEvent({{"name", "I reached level 7"}, {"desc", "King"}});
    ASSERT_TRUE(b.runUntil([&] { return b.window.stage().findByName("fbDialog"); }, 5));
    b.run(0.5);
    b.shot("fb-share", 4);
    tapNamed(b, "fbDialogConfirm");
    ASSERT_TRUE(b.runUntil(
        [&] {
            // Besides the kind, the sender and the text are matched, so the count is 1 only if
            // this very share was stored under the linked user.
            return sql(server_->db(),
                       "SELECT COUNT(*) FROM graph_posts WHERE kind = 'share' AND fb_id = '100001' "
                       "AND body LIKE '%I reached level 7%'") == 1;
        },
        10));

    // Covers both runs of the app, since the sink was in place before the first one started.
    for (const auto& line : traces) EXPECT_EQ(line.find("test-token"), std::string::npos) << line;
    std::ifstream log(dir_ / "server.log");
    const std::string serverLog((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_EQ(serverLog.find("test-token"), std::string::npos);
}


// Share on a collected deed opens the network's share dialog with the deed's name and description;
// a cancelled dialog earns nothing, a confirmed one reaches the network, and the server completes
// the share deed (18) from the stored share and says so.
TEST_F(DeviceE2E, ADeedSharedInTheDialogEarnsTheShareDeedAndACancelledOneDoesNot) {
    runtime::Settings::global().set("graphHost",
                                    "http://127.0.0.1:" + std::to_string(server_->httpPort()) + "/graph");
    // TearDown does not unset this key, so the test does it itself, also when an ASSERT ends it
    // early.
    struct Restore {
        ~Restore() { runtime::Settings::global().unset("graphHost"); }
    } restore;
    PhoneApp a(android());
    auto tapNamed = [&](const char* name) {
        auto* obj = a.window.stage().findByName(name);
        ASSERT_NE(obj, nullptr) << name;
        e2eTap(a, *obj);
    };
    auto raise = [&](const char* type) { a.container().eventBus()->dispatchEventWith(type); };
    ASSERT_TRUE(a.runUntil([&] { return a.loggedIn(); }, 90)) << "no lobby with a player";
    a.run(3);
    // Windows open at the start would lie in the way of the taps.
    a.game().closeAllWindows();
    const auto* guest = a.model().localPlayer.get();
    raise(AppEvent::FB_LOGIN_REQ);
    ASSERT_TRUE(a.runUntil([&] { return a.window.stage().findByName("fbLoginDialog"); }, 5));
    a.run(0.5);
    tapNamed("fbLoginUser0");
    ASSERT_TRUE(a.runUntil([&] { return a.model().localPlayer.get() != guest && a.loggedIn(); }, 30));
    // The link's reward window opens when the linking login's reply comes back: it is gone before
    // the mini-game's window opens in its place.
    ASSERT_TRUE(a.runUntil(
        [&] {
            // Waiting for this very window matters: closing too early would let it open later, in
            // the middle of the steps that follow.
            const auto& open = a.game().windows();
            return std::any_of(open.begin(), open.end(), [](const auto& w) {
                return dynamic_cast<const FbLinkRewardWindow*>(w.get()) != nullptr;
            });
        },
        30))
        << "no link reward";
    a.run(1);
    a.game().closeAllWindows();
    ASSERT_TRUE(a.runUntil([&] { return a.game().windows().empty(); }, 3));
    const int account = a.model().localPlayer->userDbId;
    // The column name is put into the statement as it stands. A missing row gives -1, which tells
    // it apart from a deed stored with 0.
    const auto shareDeed = [&](const char* column) {
        return sql(server_->db(),
                   std::string("SELECT ") + column +
                       " FROM deeds WHERE deed_id = 18 AND account_id = " + std::to_string(account));
    };

    // A mini-game played completes "Play 1 minigame" (15), whose gift is collected.
    raise(AppEvent::SLOT_GAME_REQ);
    // The confirmation is optional: if it does not show within two seconds, the test goes on, and
    // the stored deed below decides whether the game was played.
    if (a.runUntil([&] { return a.window.stage().findByName("miniGameConfirmWin") != nullptr; }, 2)) {
        a.run(0.5);
        tapNamed("okBut");
    }
    ASSERT_TRUE(a.runUntil(
        [&] {
            return sql(server_->db(), "SELECT complete FROM deeds WHERE deed_id = 15 AND account_id = " +
                                          std::to_string(account)) == 1;
        },
        10));
    raise(AppEvent::LOAD_DEEDS_REQ);
    std::shared_ptr<DeedsWindow> win;
    ASSERT_TRUE(a.runUntil(
        [&] {
            // The assignment is part of the test: win is null after each window of another kind
            // and holds the deeds window when the search succeeds, which also keeps it alive for
            // the steps below.
            for (const auto& w : a.game().windows())
                if ((win = std::dynamic_pointer_cast<DeedsWindow>(w))) return true;
            return false;
        },
        10))
        << "no deeds window";
    a.run(1);
    win->list()->scrollToDisplayIndex(15, 0);
    a.run(1);
    win->list()->validate();  // this phone's loop draws nothing
    auto* reward = e2e::shownByName(*win, "rewardBut");
    ASSERT_NE(reward, nullptr);
    e2eTap(a, *reward);
    a.run(1);
    // Looked up only after the reward was tapped, because sharing is offered on a collected deed.
    auto* share = e2e::shownByName(*win, "shareBut");
    ASSERT_NE(share, nullptr);
    auto locale = a.container().get<LocaleController>();

    // Cancelled in the dialog: nothing reaches the network, no deed.
    e2eTap(a, *share);
    ASSERT_TRUE(a.runUntil([&] { return a.window.stage().findByName("fbDialog"); }, 5)) << "no share dialog";
    a.run(0.5);
    auto* text = dynamic_cast<ui::Label*>(a.window.stage().findByName("fbDialogText"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), locale->getTranslation("T_KingDeedName_15") + "\n" +
                                locale->getTranslation("T_KingDeedDesc_15"));
    a.shot("deed-share", 4);
    tapNamed("fbDialogCancel");
    a.run(2);
    // The network makes its table of posts with the first one.
    EXPECT_LE(sql(server_->db(), "SELECT COUNT(*) FROM graph_posts WHERE kind = 'share'"), 0);
    // Demands exactly 0, so the deed's row must be there and still open; a missing row would give
    // -1 and fail.
    EXPECT_EQ(shareDeed("complete"), 0);

    // Confirmed: the share is stored and the server completes the share deed; its banner slides in.
    auto banner = a.container().get<DeedMediator>()->banner();
    ASSERT_TRUE(banner);
    e2eTap(a, *share);
    ASSERT_TRUE(a.runUntil([&] { return a.window.stage().findByName("fbDialog"); }, 5));
    a.run(0.5);
    tapNamed("fbDialogConfirm");
    ASSERT_TRUE(a.runUntil([&] { return shareDeed("complete") == 1; }, 10)) << "no share deed";
    EXPECT_EQ(sql(server_->db(), "SELECT COUNT(*) FROM graph_posts WHERE kind = 'share' AND body LIKE '%" +
                                     locale->getTranslation("T_KingDeedName_15") + "%'"),
              1);
    EXPECT_EQ(shareDeed("progress"), 1);
    // The limit below 1 accepts a fade that is nearly complete instead of asking for an exact
    // float.
    EXPECT_TRUE(a.runUntil([&] { return banner->visible() && banner->alpha() > 0.9f; }, 5))
        << "no deed banner";
}

// The login dialog at 16:9 and 19.5:9 in the three languages.
TEST_F(DeviceE2E, TheLoginDialogIsDrawnOverTheLobby) {
    // 1280 by 720 is 16:9 and 1560 by 720 is 19.5:9, since 1560 / 720 = 19.5 / 9. The size is
    // fixed when the window is built, so each one gets an app of its own.
    for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{1560, 720}}) {
        display::WindowOptions o = e2e::headlessWindow();
        o.width = w;
        o.height = h;
        PhoneApp a(android(), o);
        ASSERT_TRUE(a.runUntil([&] { return a.loggedIn(); }, 90));
        auto locale = a.container().get<LocaleController>();
        for (int lang = 0; lang < 3; ++lang) {
            locale->setLocale(lang);
            ASSERT_TRUE(a.runUntil([&] { return a.loggedIn() && !a.game().navigationInProgress(); }, 10));
            a.run(2);  // the lobby's top bar settles
            AppEvent e(AppEvent::FB_LOGIN_REQ);
            a.game().dispatcher->dispatchEvent(e);
            a.run(0.5);
            ASSERT_TRUE(a.window.stage().findByName("fbLoginDialog"));
            // Language and size are both part of the name, so the six pictures do not overwrite
            // one another.
            a.shot("fb-login-" + std::string(LocaleController::LOCALES[static_cast<std::size_t>(lang)]) +
                       "-" + std::to_string(w) + "x" + std::to_string(h),
                   4);
            // The dialog is closed again without a login, so the next language starts from the
            // plain lobby and the player stays a guest.
            auto* cancel = a.window.stage().findByName("fbLoginCancel");
            ASSERT_NE(cancel, nullptr);
            e2eTap(a, *cancel);
            a.run(0.5);
        }
    }
}

}  // namespace
