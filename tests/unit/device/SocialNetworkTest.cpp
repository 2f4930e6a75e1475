/*
 * Runs the social network's logins, dialogs and graph requests over real HTTP against a graph
 * served in the same process. Client and server share one thread, so neither moves unless pump()
 * gives both a turn; a test starts an action, pumps until a result shows and then checks events,
 * stage, file and stored posts. Networks made by one test share a login file, so making another
 * one stands for an app restart. The trace sink collects lines both to count failures and to prove
 * that no test token is written to the log.
 */
#include <gtest/gtest.h>

#include <asio.hpp>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "device/SocialNetwork.h"
#include "display/Stage.h"
#include "runtime/Log.h"
#include "server/Graph.h"
#include "server/HttpFront.h"
#include "tween/Manager.h"

namespace fs = std::filesystem;

namespace {

using device::SocialNetwork;

// The network against the real graph of an in-process front, both driven from this thread.
struct SocialNetworkTest : ::testing::Test {
    SocialNetworkTest() {
        previousSink = runtime::setTraceSink([this](std::string_view l) { traces.emplace_back(l); });
        fs::remove_all(dir);
        // Port 0 lets the system choose; the returned number goes into the default graph address.
        port = front.listen("127.0.0.1", 0);
        graph.attach(front);
    }
    ~SocialNetworkTest() override {
        runtime::setTraceSink(previousSink);
        front.stop();
        // The error code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Without arguments it offers two users: index 0 has a token the graph accepts, index 1 one it
    // does not know. All four outcome events are recorded by type only.
    std::unique_ptr<SocialNetwork> network(std::vector<SocialNetwork::TestUser> users = {},
                                           const std::string& host = "") {
        SocialNetwork::Options o;
        o.graphHost = host.empty() ? "http://127.0.0.1:" + std::to_string(port) + "/graph" : host;
        o.file = dir / SocialNetwork::FILE_NAME;
        o.users = users.empty() ? std::vector<SocialNetwork::TestUser>{{"Ayse Yilmaz", "test-token-ayse"},
                                                                       {"Nobody", "not-a-token"}}
                                : users;
        auto n = std::make_unique<SocialNetwork>(o);
        for (const char* type : {SocialNetwork::LOGGED_IN, SocialNetwork::LOGGED_OUT,
                                 SocialNetwork::CANCELLED, SocialNetwork::FAILED})
            n->on(type, [this](di::Event& e) { events.push_back(e.type); });
        return n;
    }
    // Runs the front and the network's loader until `done` or about two seconds.
    template <class F>
    void pump(SocialNetwork& n, F done) {
        // Gives up silently after 400 rounds of up to 5 ms, so the caller must check the outcome
        // itself.
        for (int i = 0; i < 400 && !done(); ++i) {
            io.poll();
            // A context that ran out of work stays stopped, and later polls would run nothing
            // without this.
            io.restart();
            n.loader().poll();
            n.loader().wait(5);
            tweens->advance(0.01);
        }
    }
    // Looks for the common start of the test tokens, so a partly printed token is found too.
    bool tokenTraced() const {
        for (const auto& t : traces)
            if (t.find("test-token") != std::string::npos) return true;
        return false;
    }

    tween::ScopedManager tweens;
    runtime::TraceSink previousSink;
    std::vector<std::string> traces, events;
    fs::path dir = fs::temp_directory_path() / ("king-social-" + std::to_string(::getpid()));
    display::Stage stage{1280, 720};
    // The front takes the context and the storage, and the graph the settings and the storage, so
    // these are declared before them and destroyed after them.
    asio::io_context io;
    server::Settings settings = server::Settings::defaults();
    // Kept in memory, so each test starts without posts and leaves none behind.
    server::Storage storage{":memory:"};
    server::HttpFront front{io, storage, [] { return std::int64_t{1}; }};
    server::Graph graph{settings, storage, [] { return std::int64_t{1}; }};
    unsigned short port = 0;
};

TEST_F(SocialNetworkTest, TheChosenUserIsConfirmedKeptAndLoggedInAgainWithoutTheDialog) {
    auto n = network();
    n->login(stage);
    ASSERT_NE(stage.findByName("fbLoginDialog"), nullptr);
    // The buttons are numbered like the users: fbLoginUser1 is the second one.
    EXPECT_NE(stage.findByName("fbLoginUser1"), nullptr);
    EXPECT_NE(stage.findByName("fbLoginCancel"), nullptr);
    n->login(stage);  // one dialog at a time
    n->chooseUser(0);
    // Choosing is not enough: the login counts once the graph has confirmed the token, which needs
    // both sides pumped.
    pump(*n, [&] { return !events.empty(); });
    EXPECT_EQ(events, std::vector<std::string>{SocialNetwork::LOGGED_IN});
    EXPECT_EQ(stage.findByName("fbLoginDialog"), nullptr);
    EXPECT_EQ(n->accessToken(), "test-token-ayse");
    // The file holds the access token, so group and others must have no permission at all on it.
    const auto perms = fs::status(dir / SocialNetwork::FILE_NAME).permissions();
    EXPECT_EQ(perms & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);

    auto again = network();
    // True without any pumping: the kept login is taken from the file when the network is made.
    EXPECT_TRUE(again->isLoggedIn());
    EXPECT_EQ(again->accessToken(), "test-token-ayse");
    again->logout();
    EXPECT_FALSE(again->isLoggedIn());
    // Logging out deletes the file; otherwise the next start would log the player in again.
    EXPECT_FALSE(fs::exists(dir / SocialNetwork::FILE_NAME));
    EXPECT_FALSE(network()->isLoggedIn());
    EXPECT_FALSE(tokenTraced());
}

TEST_F(SocialNetworkTest, CancelledUnknownAndUnreachableLoginsLeaveItLoggedOut) {
    // A choice of -1 stands for the cancel button; down points the network at a port where no
    // graph listens.
    struct Case {
        const char* name;
        int choice;
        bool down;
        const char* event;
    } cases[] = {
        {"cancel", -1, false, SocialNetwork::CANCELLED},
        {"unknown token", 1, false, SocialNetwork::FAILED},
        {"graph down", 0, true, SocialNetwork::FAILED},
    };
    for (const auto& c : cases) {
        events.clear();
        traces.clear();
        auto n = network({}, c.down ? "http://127.0.0.1:1/graph" : "");
        n->login(stage);
        n->chooseUser(c.choice);
        pump(*n, [&] { return !events.empty(); });
        EXPECT_EQ(events, std::vector<std::string>{c.event}) << c.name;
        EXPECT_FALSE(n->isLoggedIn()) << c.name;
        EXPECT_EQ(stage.findByName("fbLoginDialog"), nullptr) << c.name;
        // Each way of not logging in leaves exactly one trace line, a cancel included.
        EXPECT_EQ(traces.size(), 1u) << c.name;
        EXPECT_FALSE(fs::exists(dir / SocialNetwork::FILE_NAME)) << c.name;
    }
    EXPECT_FALSE(tokenTraced());
}

TEST_F(SocialNetworkTest, ADamagedLoginFileIsALogout) {
    // The constructor removed the folder, so it must exist before the file can be written.
    fs::create_directories(dir);
    // Broken syntax, a wrong top-level type and a token that is not a string each count as no
    // login and are traced once.
    for (const char* text : {"{not json", "[]", R"({"accessToken": 5})"}) {
        std::ofstream(dir / SocialNetwork::FILE_NAME) << text;
        traces.clear();
        EXPECT_FALSE(network()->isLoggedIn()) << text;
        EXPECT_EQ(traces.size(), 1u) << text;
    }
}

TEST_F(SocialNetworkTest, DialogsPostOnlyWhatThePlayerConfirms) {
    auto n = network();
    // Starts as true so that false proves the callback ran, and ran inside the call, as nothing is
    // pumped before the check.
    bool shown = true;
    n->showShare(stage, "n", "d", "l", "p", [&](bool sent) { shown = sent; });
    EXPECT_FALSE(shown) << "no dialog without a login";
    EXPECT_EQ(stage.findByName("fbDialog"), nullptr);

    n->login(stage);
    n->chooseUser(0);
    pump(*n, [&] { return n->isLoggedIn(); });
    // pump() also returns when time runs out, and without a login the dialogs below would not
    // open.
    ASSERT_TRUE(n->isLoggedIn());

    std::vector<bool> results;
    auto done = [&](bool sent) { results.push_back(sent); };
    n->showShare(stage, "I reached level 3", "King", "https://x/", "https://x/p.png", done);
    ASSERT_NE(stage.findByName("fbDialog"), nullptr);
    // Declining closes the dialog and reports false; the share must not appear among the stored
    // posts.
    n->confirmDialog(false);
    EXPECT_EQ(stage.findByName("fbDialog"), nullptr);
    n->showGameRequest(stage, "Challenge Ayse", "Challenge", "100001", "turn", done);
    n->confirmDialog(true);
    n->showAppInvite(stage, "https://fb.me/1", done);
    n->confirmDialog(true);
    // The confirmed dialogs report only after the graph has answered, so all three results are
    // awaited together.
    pump(*n, [&] { return results.size() == 3; });
    EXPECT_EQ(results, (std::vector<bool>{false, true, true}));
    auto posts = storage.graphPosts();
    // Three dialogs but two posts: only the confirmed request and invite reached the graph.
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].kind, "request");
    EXPECT_NE(posts[0].body.find("\"to\":\"100001\""), std::string::npos);
    EXPECT_EQ(posts[1].kind, "invite");

    // Empty means no answer yet. A failure stores "x", which ends the pumping at once and then
    // fails the search below.
    std::string friends;
    n->graphRequest("/me/invitable_friends",
                    [&](bool ok, const std::string& body) { friends = ok ? body : "x"; });
    pump(*n, [&] { return !friends.empty(); });
    EXPECT_NE(friends.find("invite-100004"), std::string::npos);
}

}  // namespace
