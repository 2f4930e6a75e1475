// The analytics-server client against a small scripted HTTP peer: batches of at most BATCH_SIZE
// events as JSON, kept when the network fails them, dropped when the server refuses them; and the
// analytics log that stays within its size.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "device/AnalyticsLog.h"
#include "device/AnalyticsServerClient.h"
#include "runtime/Log.h"

namespace {

namespace fs = std::filesystem;
using device::AnalyticsServerClient;
using json = nlohmann::json;

// Answers each request with the next status of its script (the last one repeats) and keeps the
// bodies it got.
class ScriptedPeer {
public:
    // The port is left at 0, so the system picks a free one and test runs cannot collide on a
    // fixed number. Binding and listening finish before the constructor returns, so a client may
    // connect at once, even if serve() has not reached accept yet. The script must hold at least
    // one status.
    explicit ScriptedPeer(std::vector<int> statuses) : statuses_(std::move(statuses)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 8);
        // Reads back the port the system picked; host() is built from it.
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        // Started last, in the body, when every member is constructed, including the mutex and the
        // bodies declared after the thread.
        thread_ = std::thread([this] { serve(); });
    }
    // Sets the flag first, then shuts the listening socket down so that an accept blocked in
    // serve() fails and the thread can end. The join must come before the members go, since the
    // thread uses them and destroying a joinable thread ends the program.
    ~ScriptedPeer() {
        stop_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }
    std::string host() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // Returns a copy made under the lock, because the serving thread may still be appending.
    std::vector<json> bodies() {
        std::lock_guard<std::mutex> l(m_);
        return bodies_;
    }

private:
    // Handles one request per connection, so n counts both. A failed accept ends the thread, which
    // is how the destructor gets it out.
    void serve() {
        for (std::size_t n = 0; !stop_; ++n) {
            int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            std::string in;
            char buf[4096];
            // A request may arrive in several pieces, so reading goes on until the blank line
            // after the headers and then the announced number of body bytes are in.
            for (ssize_t r; (r = ::read(c, buf, sizeof buf)) > 0;) {
                in.append(buf, static_cast<std::size_t>(r));
                auto end = in.find("\r\n\r\n");
                if (end == std::string::npos) continue;
                auto cl = in.find("Content-Length: ");
                // 16 is the length of "Content-Length: "; stoul stops at the line end after the
                // digits. Without the header the body counts as empty.
                std::size_t length = cl == std::string::npos ? 0 : std::stoul(in.substr(cl + 16));
                // With the blank line found at 100 and a length of 20, the request is complete at
                // 124 bytes.
                if (in.size() >= end + 4 + length) {
                    // The body is stored before the answer is written, so a test that has seen its
                    // post answered finds it in bodies().
                    std::lock_guard<std::mutex> l(m_);
                    // Parsing without exceptions turns a malformed body into a discarded value; an
                    // exception on this thread would end the whole test program.
                    bodies_.push_back(json::parse(in.substr(end + 4, length), nullptr, false));
                    break;
                }
            }
            // With {503, 200} request 0 gets 503, request 1 gets 200, and so does each one after
            // it.
            const int status = statuses_[std::min(n, statuses_.size() - 1)];
            const std::string answer =
                "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            (void)!::write(c, answer.data(), answer.size());
            ::close(c);
        }
    }
    std::vector<int> statuses_;
    int fd_ = -1;
    unsigned short port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex m_;
    std::vector<json> bodies_;
};

// Gives each test its own folder for the id file and collects trace lines, so a test can count
// what the client reported.
class AnalyticsServerClientTest : public ::testing::Test {
protected:
    // The process id and the test name keep parallel runs and neighbouring tests out of each
    // other's folder; leftovers of an earlier run are removed first.
    void SetUp() override {
        dir = fs::temp_directory_path() / ("king-asc-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        previous = runtime::setTraceSink([this](std::string_view l) { traces.emplace_back(l); });
    }
    // The sink captures this fixture, so the previous one must be back before the fixture is
    // destroyed.
    void TearDown() override {
        runtime::setTraceSink(previous);
        fs::remove_all(dir);
    }
    // Moves the client's posts on until none is in flight.
    void settle(AnalyticsServerClient& c) {
        for (int i = 0; i < 500 && c.posting(); ++i) {
            c.loader().wait(10);
            c.loader().poll();
        }
        // A fatal assertion in a helper leaves only the helper: the calling test goes on after a
        // failure here.
        ASSERT_FALSE(c.posting());
    }
    fs::path dir;
    runtime::TraceSink previous;
    std::vector<std::string> traces;
    const std::string key = std::string(40, 'a');
};

TEST_F(AnalyticsServerClientTest, EventsGoInBatchesWithTheirPropertiesAndTheDeviceIdStays) {
    ScriptedPeer peer({200});
    std::string firstId;
    {
        AnalyticsServerClient c(dir / "id");
        c.setMobileMode(true);
        // The trailing slash here and its absence for the second client below cover both spellings
        // of the host.
        c.start(key, "1.0.0", peer.host() + "/");
        firstId = c.deviceId();
        // Reaching BATCH_SIZE triggers a post without a flush; the three events after it stay
        // queued. Only e0 has properties, to compare both forms in one batch.
        for (std::size_t i = 0; i < AnalyticsServerClient::BATCH_SIZE + 3; ++i)
            c.recordEvent("e" + std::to_string(i), 1,
                          i == 0 ? std::map<std::string, std::string>{{"action", "x"}}
                                 : std::map<std::string, std::string>{});
        settle(c);
        EXPECT_EQ(c.queued(), 3u) << "a full batch goes at once, the rest waits for its time";
        c.flush();
        settle(c);
        EXPECT_EQ(c.queued(), 0u);
    }
    auto bodies = peer.bodies();
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[0]["app_key"], key);
    EXPECT_EQ(bodies[0]["app_version"], "1.0.0");
    EXPECT_EQ(bodies[0]["sdk"], "mobile");
    EXPECT_EQ(bodies[0]["device_id"], firstId);
    ASSERT_EQ(bodies[0]["events"].size(), AnalyticsServerClient::BATCH_SIZE);
    EXPECT_EQ(bodies[0]["events"][0],
              json({{"key", "e0"}, {"count", 1}, {"segmentation", {{"action", "x"}}}}));
    // An event without properties leaves the field out instead of sending an empty object.
    EXPECT_FALSE(bodies[0]["events"][1].contains("segmentation"));
    EXPECT_EQ(bodies[1]["events"].size(), 3u);

    // A second client on the same id file stands for the next launch of the app.
    AnalyticsServerClient again(dir / "id");
    again.start(key, "1.0.0", peer.host());
    EXPECT_EQ(again.deviceId(), firstId) << "one id per install";
    EXPECT_EQ(firstId.size(), 32u);
}

TEST_F(AnalyticsServerClientTest, AFailedPostKeepsItsEventsAndARefusedOneDropsThem) {
    // keptAfterFirst is how many of the two events recorded first are still queued once the first
    // answer is in.
    struct Case {
        const char* name;
        std::vector<int> statuses;
        std::size_t keptAfterFirst;
    } cases[] = {
        {"server error, then fine", {503, 200}, 2},
        {"rate limited, then fine", {429, 200}, 2},
        {"refused as malformed", {400, 200}, 0},
    };
    for (const auto& k : cases) {
        ScriptedPeer peer(k.statuses);
        AnalyticsServerClient c(dir / "id");
        c.start(key, "1.0.0", peer.host());
        c.recordEvent("a", 1);
        c.recordEvent("b", 1);
        c.flush();
        settle(c);
        EXPECT_EQ(c.queued(), k.keptAfterFirst) << k.name;
        if (k.keptAfterFirst) {
            EXPECT_EQ(c.pending().front().key, "a") << k.name << ": the order stays";
        }
        // The second post carries what was kept plus this event: 2 + 1 = 3 after a 503 or 429, 0 +
        // 1 = 1 after a 400.
        c.recordEvent("c", 1);
        c.flush();
        settle(c);
        EXPECT_EQ(c.queued(), 0u) << k.name;
        auto bodies = peer.bodies();
        ASSERT_EQ(bodies.size(), 2u) << k.name;
        EXPECT_EQ(bodies[1]["events"].size(), k.keptAfterFirst + 1) << k.name;
    }

    // Nobody listening: the events wait, at most MAX_QUEUED of them, newest kept.
    traces.clear();
    AnalyticsServerClient c(dir / "id");
    c.start(key, "1.0.0", "http://127.0.0.1:1");
    for (std::size_t i = 0; i < AnalyticsServerClient::MAX_QUEUED + 50; ++i) {
        c.recordEvent("e" + std::to_string(i), 1);
        // Settling after each event lets an attempt fail before the next event arrives, so the
        // queue limit is tested across many failed posts.
        settle(c);
    }
    EXPECT_EQ(c.queued(), AnalyticsServerClient::MAX_QUEUED);
    // Numbering starts at 0, so the last of MAX_QUEUED + 50 events is e(MAX_QUEUED + 49); finding
    // it at the back shows that the overflow was taken from the old end.
    EXPECT_EQ(c.pending().back().key, "e" + std::to_string(AnalyticsServerClient::MAX_QUEUED + 49));
    const auto failures = std::count_if(traces.begin(), traces.end(), [](const std::string& t) {
        return t.find("did not go through") != t.npos;
    });
    EXPECT_EQ(failures, 1) << "one trace for a run of failures";
}

TEST_F(AnalyticsServerClientTest, AHostThatIsNotHttpSendsNothing) {
    for (const char* host : {"", "file:///etc/passwd", "ftp://127.0.0.1"}) {
        AnalyticsServerClient c(dir / "id");
        c.start(key, "1.0.0", host);
        EXPECT_FALSE(c.started()) << host;
        // A client that did not start ignores events, so nothing piles up for a host it will not
        // post to.
        c.recordEvent("a", 1);
        EXPECT_EQ(c.queued(), 0u) << host;
    }
}

// Writes far more than 1000 bytes, so the log has to move its file to a.log.1 and begin anew.
// file_size throws for a missing file, so the checks also prove that both files exist.
TEST(AnalyticsLogTest, TheLogStaysWithinItsSizeAndKeepsThePreviousFile) {
    const fs::path dir = fs::temp_directory_path() / ("king-alog-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    device::AnalyticsLog log(dir / "a.log", 1000);
    for (int i = 0; i < 100; ++i) log.write("event", {{"n", std::to_string(i)}});
    EXPECT_LE(fs::file_size(dir / "a.log"), 1000u);
    EXPECT_LE(fs::file_size(dir / "a.log.1"), 1000u);
    std::ifstream in(dir / "a.log");
    std::string last;
    // Ends with the last line of the current file, which must be the newest entry, whole and
    // parseable.
    for (std::string line; std::getline(in, line);) last = line;
    EXPECT_EQ(json::parse(last)["n"], "99");
    EXPECT_EQ(json::parse(last)["what"], "event");
    fs::remove_all(dir);
}

}  // namespace
