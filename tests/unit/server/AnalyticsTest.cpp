// The analytics endpoint and the HTTPS side of the front: batches are stored whole or not at all,
// the store keeps only its newest events, and the front answers over TLS with the local
// certificate while plain HTTP stays on its own port.
#include <gtest/gtest.h>

#include <asio/ssl.hpp>
#include <nlohmann/json.hpp>
#include <thread>

#include "server/Analytics.h"
#include "server/HttpFront.h"

namespace {

using server::Analytics;
using server::HttpRequest;
using server::Storage;

// Forty hex digits, the form the endpoint expects of an app key. The tests configure the server
// side with this same key.
const std::string kKey = "0123456789abcdef0123456789abcdef01234567";

// Puts `events` into the body as raw JSON, without quotes, so a case can pass an empty list, an
// object in place of a list, or a broken event.
std::string batch(const std::string& events, const std::string& key = kKey) {
    return R"({"app_key":")" + key + R"(","device_id":"dev-1","app_version":"1.0.0","events":)" + events +
           "}";
}

HttpRequest post(std::string body) {
    return {"POST", Analytics::kPath, std::move(body)};
}

TEST(AnalyticsTest, ABatchIsStoredWholeWithItsPropertiesOrNotAtAll) {
    // `stored` is the number of events expected afterwards, which is 0 for every refusal, even
    // where the first event of the batch was good. A body of the wrong form gives 400. Forty times
    // 'a' is a well-formed key that belongs to no app here, so it gives 403, while forty times 'Z'
    // is not hex and gives 400.
    struct Case {
        const char* name;
        std::string body;
        int status;
        std::size_t stored;
    } cases[] = {
        {"two events",
         batch(R"([{"key":"purchase","count":1,"segmentation":{"action":"purchaseSuccess","coins":"5000"}},
                                  {"key":"general","count":2}])"),
         200, 2},
        {"numbers and flags kept as given", batch(R"([{"key":"x","segmentation":{"n":3,"b":true}}])"), 200,
         1},
        {"not JSON", "{\"app_key\":", 400, 0},
        {"not an object", "[1,2]", 400, 0},
        {"no events", batch("[]"), 400, 0},
        {"events not a list", batch(R"({"key":"x"})"), 400, 0},
        {"one bad event spoils the batch", batch(R"([{"key":"ok"},{"count":1}])"), 400, 0},
        {"empty name", batch(R"([{"key":""}])"), 400, 0},
        {"zero count", batch(R"([{"key":"x","count":0}])"), 400, 0},
        {"nested property", batch(R"([{"key":"x","segmentation":{"a":{"b":1}}}])"), 400, 0},
        {"property too long",
         batch(R"([{"key":"x","segmentation":{"a":")" + std::string(600, 'v') + R"("}}])"), 400, 0},
        {"key not hex", batch(R"([{"key":"x"}])", std::string(40, 'Z')), 400, 0},
        {"another app's key", batch(R"([{"key":"x"}])", std::string(40, 'a')), 403, 0},
        {"no device", R"({"app_key":")" + kKey + R"(","events":[{"key":"x"}]})", 400, 0},
    };
    for (const auto& c : cases) {
        // A new store for each case, so that events from an earlier one cannot add to the count.
        Storage storage(":memory:");
        Analytics analytics(
            storage, [] { return std::int64_t{1700000000}; }, kKey);
        EXPECT_EQ(analytics.handle(post(c.body)).first, c.status) << c.name;
        EXPECT_EQ(storage.analyticsEvents().size(), c.stored) << c.name;
    }

    Storage storage(":memory:");
    Analytics analytics(
        storage, [] { return std::int64_t{1700000000}; }, kKey);
    // The path is right and only the method is wrong, hence 405 and not 400.
    EXPECT_EQ(analytics.handle({"GET", Analytics::kPath, ""}).first, 405);
    ASSERT_EQ(analytics.handle(post(cases[0].body)).first, 200);
    auto events = storage.analyticsEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].event, "purchase");
    EXPECT_EQ(events[0].deviceId, "dev-1");
    EXPECT_EQ(events[0].appVersion, "1.0.0");
    // Compares parsed values, so neither the order of the properties nor the spacing of the stored
    // text matters.
    EXPECT_EQ(nlohmann::json::parse(events[0].segmentation),
              nlohmann::json({{"action", "purchaseSuccess"}, {"coins", "5000"}}));
    EXPECT_EQ(events[1].count, 2);
    // The second event came without properties; it is stored with an empty object, so a reader can
    // parse the field in either case.
    EXPECT_EQ(events[1].segmentation, "{}");
    EXPECT_EQ(events[1].receivedAt, 1700000000);
}

// 25 batches of 10 make events e0 to e249. With a limit of 100 the oldest 150 have to go, which
// leaves e150 to e249, returned oldest first.
TEST(AnalyticsTest, TheStoreKeepsOnlyItsNewestEvents) {
    Storage storage(":memory:");
    storage.setAnalyticsEventLimit(100);
    for (int b = 0; b < 25; ++b) {
        std::vector<server::AnalyticsEvent> events(10);
        for (int i = 0; i < 10; ++i) events[i].event = "e" + std::to_string(b * 10 + i);
        storage.addAnalyticsEvents(b, events);
    }
    auto kept = storage.analyticsEvents();
    ASSERT_EQ(kept.size(), 100u);
    EXPECT_EQ(kept.front().event, "e150");
    EXPECT_EQ(kept.back().event, "e249");
}

// A front on loopback, its io running on a thread of its own while the test talks to it.
class HttpsFrontTest : public ::testing::Test {
protected:
    void SetUp() override {
        front.setAnalyticsAppKey(kKey);
        // Port 0 lets the system choose a free port, and the call returns the one chosen, so
        // parallel test runs do not collide. Both listeners are set up before the thread starts,
        // while nothing else uses the front.
        plainPort = front.listen("127.0.0.1", 0);
        tlsPort = front.listenTls("127.0.0.1", 0, KING_TLS_DIR "/server.pem", KING_TLS_DIR "/server.key");
        thread = std::thread([this] { io.run(); });
    }
    void TearDown() override { stopServer(); }
    void stopServer() {
        // A test may stop the server itself and TearDown calls this again, so a thread that was
        // already joined is left alone.
        if (!thread.joinable()) return;
        // The front is stopped on the io thread, where its handlers run, so the two cannot
        // overlap. Releasing the work guard then lets run() return; without that, join() would
        // wait forever.
        asio::post(io, [this] {
            front.stop();
            work.reset();
        });
        thread.join();
    }

    static std::string request(const std::string& method, const std::string& path, const std::string& body) {
        return method + " " + path +
               " HTTP/1.1\r\nHost: localhost\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
               body;
    }
    // The whole answer over TLS, the server checked against the local CA under `host`.
    std::string overTls(const std::string& text, const std::string& host = "localhost") {
        // All calls on this client are blocking, so its io_context never needs to run.
        asio::io_context client;
        asio::ssl::context ctx(asio::ssl::context::tls_client);
        ctx.load_verify_file(KING_TLS_DIR "/ca.pem");
        ctx.set_verify_mode(asio::ssl::verify_peer);
        asio::ssl::stream<asio::ip::tcp::socket> s(client, ctx);
        s.set_verify_callback(asio::ssl::host_name_verification(host));
        s.next_layer().connect({asio::ip::make_address("127.0.0.1"), tlsPort});
        s.handshake(asio::ssl::stream_base::client);
        return exchange(s, text);
    }
    std::string plain(unsigned short port, const std::string& text) {
        asio::io_context client;
        asio::ip::tcp::socket s(client);
        s.connect({asio::ip::make_address("127.0.0.1"), port});
        return exchange(s, text);
    }
    // Sends the request and reads until the server closes.
    template <class Stream>
    static std::string exchange(Stream& s, const std::string& text) {
        asio::write(s, asio::buffer(text));
        std::string out;
        asio::error_code ec;
        std::array<char, 4096> buf{};
        // read_some reports the closed connection through `ec` instead of throwing. The loop goes
        // on while bytes arrive or no error is set, so data that came before the close is kept.
        for (std::size_t n; (n = s.read_some(asio::buffer(buf), ec)) > 0 || !ec;) out.append(buf.data(), n);
        return out;
    }

    // io and storage are declared before the front, which refers to them, and so outlive it. The
    // work guard keeps run() from returning while no connection is active.
    asio::io_context io;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work{io.get_executor()};
    Storage storage{":memory:"};
    server::HttpFront front{io, storage, [] { return std::int64_t{1700000000}; }};
    unsigned short plainPort = 0, tlsPort = 0;
    std::thread thread;
};

TEST_F(HttpsFrontTest, TheFrontAnswersOverTlsAndPlainHttpStaysOnItsOwnPort) {
    // rfind with position 0 looks only at the start of the text, so a result of 0 means the answer
    // begins with this status line.
    EXPECT_EQ(overTls(request("GET", "/health", "")).rfind("HTTP/1.1 200", 0), 0u);
    EXPECT_EQ(overTls(request("POST", Analytics::kPath, batch(R"([{"key":"general"}])")), "127.0.0.1")
                  .rfind("HTTP/1.1 200", 0),
              0u);
    EXPECT_EQ(overTls(request("POST", Analytics::kPath, "{oops")).rfind("HTTP/1.1 400", 0), 0u);
    EXPECT_EQ(overTls(request("POST", "/errors/errorLogger.php", "boom")).rfind("HTTP/1.1 200", 0), 0u);
    EXPECT_THROW(overTls(request("GET", "/health", ""), "example.org"), std::system_error)
        << "the certificate names only this machine";

    EXPECT_EQ(plain(plainPort, request("GET", "/health", "")).rfind("HTTP/1.1 200", 0), 0u);
    EXPECT_EQ(plain(tlsPort, request("GET", "/health", "")), "") << "no plain answer on the TLS port";

    // Joins the server thread first, so the storage is read with no other thread using it. Of the
    // two analytics posts only the well-formed one left an event.
    stopServer();
    EXPECT_EQ(storage.analyticsEvents().size(), 1u);
    EXPECT_EQ(storage.errorReportCount(), 1);
}

TEST(HttpsFrontFilesTest, CertificateFilesThatDoNotDoAreRefusedByName) {
    asio::io_context io;
    Storage storage(":memory:");
    server::HttpFront front(io, storage, [] { return std::int64_t{0}; });
    // The first three cases have a file that is missing or of the wrong kind. In the last one both
    // files are valid by themselves but do not belong together, so loading each alone would not
    // reveal it.
    struct Case {
        const char* name;
        std::string cert, key;
    } cases[] = {
        {"missing certificate", "/nonexistent/server.pem", KING_TLS_DIR "/server.key"},
        {"key in place of the certificate", KING_TLS_DIR "/server.key", KING_TLS_DIR "/server.key"},
        {"certificate in place of the key", KING_TLS_DIR "/server.pem", KING_TLS_DIR "/server.pem"},
        {"the CA's certificate with the server's key", KING_TLS_DIR "/ca.pem", KING_TLS_DIR "/server.key"},
    };
    for (const auto& c : cases) {
        try {
            // The io_context is never run here, so the refusal has to come from this call itself
            // and not from a later handshake.
            front.listenTls("127.0.0.1", 0, c.cert, c.key);
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const std::runtime_error& e) {
            std::string what = e.what();
            // The message must name one of the two files, so that whoever sets up the server can
            // tell which to look at, and the next check makes sure it quotes nothing from the key
            // file.
            EXPECT_TRUE(what.find(c.cert) != std::string::npos || what.find(c.key) != std::string::npos)
                << c.name << ": " << what;
            EXPECT_EQ(what.find("PRIVATE KEY"), std::string::npos) << c.name << ": " << what;
        }
    }
}

}  // namespace
